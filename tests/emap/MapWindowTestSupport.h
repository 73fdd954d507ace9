#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <string>

#include "emap/CMapFrame.h"
#include "emap/MapWindows.h"
#include "shell/AppSettings.h"
#include "shell/CMainFrame.h"
#include "support/qt/QtTestSupport.h"

// A main window over a data folder of the test's own, with its e-maps, and
// pictures made for the test.
class MapWindowFixture {
  public:
    // `serverList`: the text of serverList.ini.
    void open(const std::string& serverList);
    CMainFrame& main() { return *main_; }
    MapWindows& maps() { return *maps_; }
    // A new map frame whose picture area is `width` x `height`.
    CMapFrame* newFrame(int width = 600, int height = 500);
    // A PNG of one colour with a darker grid, in the data folder.
    QString picture(const std::string& name, int width, int height,
                    QColor color = QColor(230, 226, 210));
    int idOf(const std::string& server) const;

    veyra_qt_test::Folders folders;
    veyra_qt_test::ScriptedPrompt prompt;
    AppSettings settings;

  private:
    std::unique_ptr<CMainFrame> main_;
    MapWindows* maps_ = nullptr;
};

// Pixels of two pictures of one size whose colours differ noticeably.
int differentPixels(const QImage& a, const QImage& b);
// An item icon of the resources drawn over one colour.
QImage iconOver(const std::string& name, QColor background);

// serverList.ini text for one recorder (on 127.0.0.1 unless told).
std::string serverSection(const std::string& name, int port, bool autoConnect = false,
                          const std::string& host = "127.0.0.1");
