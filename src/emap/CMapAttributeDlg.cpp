/*
 * Lets the user edit a map's name and picture path and shows the picture as a preview. Each way of
 * setting the path ends in loadPreview, which refills preview_ and repaints the preview area that
 * refers to it. The values are checked in accept, and the caller reads them through name and
 * picturePath.
 */
#include "emap/CMapAttributeDlg.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "emap/CMapGroup.h"
#include "emap/MapGeometry.h"
#include "emap/MapText.h"
#include "ui/Prompt.h"

namespace {

// Draws the picture scaled into its area, or "No Image".
class PreviewArea : public QWidget {
  public:
    PreviewArea(const QImage& picture, QWidget* parent) : QWidget(parent), picture_(picture) {
        setMinimumSize(240, 180);
        setAccessibleName(QStringLiteral("Preview"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(44, 70, 112));
        if (picture_.isNull()) {
            p.setPen(Qt::white);
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("No Image"));
            return;
        }
        // The largest size of the same shape that fits: a 1000 x 500 picture in a 240 x 180 area
        // becomes 240 x 120, drawn 30 pixels down.
        const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                           fitted);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, picture_);
    }

  private:
    // Refers to the dialog's preview_, so a newly loaded image shows after update() without being
    // passed on. The image must exist whenever this widget paints.
    const QImage& picture_;
};

}  // namespace

CMapAttributeDlg::CMapAttributeDlg(const CMapGroup& group, const CMapInfo* editing, QWidget* parent)
    : QDialog(parent), group_(group), editing_(editing) {
    setWindowTitle(editing ? QStringLiteral("Modify") : QStringLiteral("New"));
    setAccessibleName(windowTitle());
    name_ = new QLineEdit(this);
    name_->setAccessibleName(QStringLiteral("Name"));
    path_ = new QLineEdit(this);
    path_->setAccessibleName(QStringLiteral("Path"));
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setAccessibleName(QStringLiteral("Browse"));
    browse->setToolTip(QStringLiteral("Choose the picture file"));
    browse->setFixedWidth(32);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path_, 1);
    pathRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name"), name_);
    form->addRow(QStringLiteral("&Path"), pathRow);
    previewArea_ = new PreviewArea(preview_, this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(previewArea_, 1);
    layout->addWidget(buttons);
    connect(browse, &QPushButton::clicked, this, &CMapAttributeDlg::browse);
    // Sent on Enter or when the field loses focus, so the file is not read at every keystroke.
    // setText does not send it, which is why setValues and browse call loadPreview themselves.
    connect(path_, &QLineEdit::editingFinished, this, &CMapAttributeDlg::loadPreview);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMapAttributeDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMapAttributeDlg::reject);
    // Comes last because setValues needs both fields and the preview area to exist.
    if (editing)
        setValues(QString::fromStdString(editing->name),
                  QString::fromStdString(editing->picturePath));
}

QString CMapAttributeDlg::name() const {
    return name_->text();
}
QString CMapAttributeDlg::picturePath() const {
    return path_->text();
}

void CMapAttributeDlg::setValues(const QString& name, const QString& picturePath) {
    name_->setText(name);
    path_->setText(picturePath);
    loadPreview();
}

void CMapAttributeDlg::browse() {
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Loading image file..."), path_->text(),
                                     QStringLiteral("Image Files(*.bmp *.jpg *.png)"));
    // Cancelling the file dialog gives an empty name; the path and preview then stay as they were.
    if (file.isEmpty()) return;
    path_->setText(file);
    loadPreview();
    // A chosen file that is no picture is not taken.
    if (preview_.isNull()) path_->clear();
}

void CMapAttributeDlg::loadPreview() {
    // Cleared first, so an empty path leaves no old picture on show. A failed read also gives a
    // null image, which is painted as "No Image".
    preview_ = QImage();
    if (!path_->text().isEmpty()) {
        QImageReader reader(path_->text());
        // Applies the orientation stored in the picture, so a photo taken sideways is shown
        // upright.
        reader.setAutoTransform(true);
        preview_ = reader.read();
    }
    previewArea_->update();
}

void CMapAttributeDlg::accept() {
    // editing_ is passed along with the group, and null there means a new map.
    const std::string error = MapText::checkMapDialog(
        editing_ != nullptr, name().toStdString(), picturePath().toStdString(), group_, editing_);
    if (!error.empty()) {
        Prompt::current().warn(this, QString::fromStdString(error));
        // Returning without QDialog::accept keeps the dialog open with the typed values in place.
        return;
    }
    QDialog::accept();
}
