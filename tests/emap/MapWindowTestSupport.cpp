/*
 * Puts a real main window over a data folder for the e-map tests, and makes the pictures and
 * server list text they use. open() has to come first: it builds the window and looks up the map
 * windows, and newFrame() and idOf() go through those pointers. The free functions at the end
 * share no state with the fixture and work without it.
 */
#include "MapWindowTestSupport.h"

#include <QPainter>

#include "emap/CMapView.h"
#include "foundation/PasswordCipher.h"
#include "support/TempDir.h"
#include "ui/Style.h"

void MapWindowFixture::open(const std::string& serverList) {
    // The list is written before the window is constructed, so it is already in the data folder
    // when the window is given that folder.
    veyra_test::writeFile(folders.dataFile("serverList.ini"), serverList);
    main_ = std::make_unique<CMainFrame>(settings, folders.data());
    main_->resize(1400, 900);
    main_->show();
    maps_ = MapWindows::of(*main_);
}

CMapFrame* MapWindowFixture::newFrame(int width, int height) {
    CMapFrame* frame = maps_->newMapFrame();
    if (frame) frame->view().setFixedSize(width, height);
    veyra_qt_test::spin(std::chrono::milliseconds(20));
    return frame;
}

QString MapWindowFixture::picture(const std::string& name, int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QPainter p(&image);
    p.setPen(color.darker(130));
    // Lines start at 50, not 0: a 120 x 80 picture gets vertical lines at 50 and 100 and one
    // horizontal line at 50.
    for (int x = 50; x < width; x += 50)
        p.drawLine(x, 0, x, height);
    for (int y = 50; y < height; y += 50)
        p.drawLine(0, y, width, y);
    p.end();
    const QString path = QString::fromStdString(folders.dataFile(name));
    image.save(path, "PNG");
    return path;
}

int MapWindowFixture::idOf(const std::string& server) const {
    const model::ServerEntry* e = main_->controller().entryByName(server);
    // An unknown name gives -1 instead of an entry's id.
    return e ? e->id() : -1;
}

std::string serverSection(const std::string& name, int port, bool autoConnect,
                          const std::string& host) {
    std::string hex;
    Zu::PasswordCipher::encode("00000000", &hex);
    return "[" + name + "]\nip = " + host + "\nport = " + std::to_string(port) +
           "\nusername = Admin\npassword = " + hex +
           "\nauto_connect = " + (autoConnect ? "Yes" : "No") + "\n";
}

int differentPixels(const QImage& a, const QImage& b) {
    int n = 0;
    // Only the area both pictures cover is compared, so a difference in size adds nothing to the
    // count.
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            // The three channel differences are summed and must exceed 48: 16 + 16 + 16 does not
            // count, 17 + 16 + 16 does. Alpha is ignored.
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                    std::abs(p.blue() - q.blue()) >
                48)
                ++n;
        }
    return n;
}

QImage iconOver(const std::string& name, QColor background) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter p(&image);
    ui::icon(QString::fromStdString(name)).paint(&p, QRect(0, 0, 32, 32));
    return image;
}
