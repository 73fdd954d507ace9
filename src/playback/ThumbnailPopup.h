#pragma once

#include <QImage>
#include <QWidget>

// The picture of the hovered camera and minute beside the pointer over the
// time bar: the thumbnail with its camera and time under it, or the text
// alone ("No recording", "Loading…", the reason it could not be fetched).
// A tool-tip window: it takes no focus and closes when the pointer leaves.
class ThumbnailPopup : public QWidget {
    Q_OBJECT

  public:
    explicit ThumbnailPopup(QWidget* parent = nullptr);

    // `picture` null: the caption alone.
    void setContent(const QImage& picture, const QString& caption);
    // Beside the global point (below and right of it, kept on its screen).
    void showNear(const QPoint& global);
    const QImage& picture() const { return picture_; }
    const QString& caption() const { return caption_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QImage picture_;
    QString caption_;
};
