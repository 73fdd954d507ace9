#pragma once

#include <QDialog>
#include <QImage>

class CMapGroup;
class CMapInfo;
class QLineEdit;

// The map dialog: "New" or "Modify", with the map's name, its picture file
// (typed or chosen with "..."), and a preview of the picture. OK checks the
// values against the group and stays open with a message when they fail.
class CMapAttributeDlg : public QDialog {
    Q_OBJECT

  public:
    // `editing`: the map being modified, null for a new one.
    CMapAttributeDlg(const CMapGroup& group, const CMapInfo* editing, QWidget* parent = nullptr);

    QString name() const;
    QString picturePath() const;
    void setValues(const QString& name, const QString& picturePath);
    // Whether the preview holds a picture.
    bool hasPreview() const { return !preview_.isNull(); }

    void accept() override;

  private:
    void browse();
    void loadPreview();

    const CMapGroup& group_;
    const CMapInfo* editing_;
    QLineEdit* name_ = nullptr;
    QLineEdit* path_ = nullptr;
    QWidget* previewArea_ = nullptr;
    QImage preview_;
};
