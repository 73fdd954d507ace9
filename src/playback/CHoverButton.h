#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A bitmap button with a hover look: the bitmap holds the normal picture in
// its left half and the highlighted one in its right half, and the button
// takes the size of one half. Without a bitmap it draws its caption. It is a
// push button: clicks, Space and Enter emit clicked(); it takes the keyboard
// focus by Tab.
class CHoverButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit CHoverButton(const QString& caption, QWidget* parent = nullptr);

    void setBitmap(const QPixmap& bitmap);
    // The tooltip; `activate` false hides it. The accessible name is the
    // tooltip when there is one, else the caption.
    void setToolTipText(const QString& text, bool activate = true);
    bool hovered() const { return hover_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

  private:
    QPixmap bitmap_;
    bool hover_ = false;
};
