#pragma once

#include <QDateTime>
#include <QWidget>

class QDateTimeEdit;
class QPushButton;

// The clip to export: its "From" and "To" instants (local time, to the
// second), which a Shift drag on the time bar fills in too, and the
// "Export…" button that asks for it. The button is enabled while a search
// view is attached and the range is not empty.
class ClipRangeBar : public QWidget {
    Q_OBJECT

  public:
    explicit ClipRangeBar(QWidget* parent = nullptr);

    QDateTime from() const;
    QDateTime to() const;
    // Sets both fields (no rangeEdited).
    void setRange(const QDateTime& from, const QDateTime& to);
    void setAttached(bool attached);
    QPushButton* exportButton() const { return export_; }

  signals:
    // The user changed a field.
    void rangeEdited(const QDateTime& from, const QDateTime& to);
    void exportRequested(const QDateTime& from, const QDateTime& to);

  private:
    void updateEnabling();

    QDateTimeEdit* from_ = nullptr;
    QDateTimeEdit* to_ = nullptr;
    QPushButton* export_ = nullptr;
    bool attached_ = false;
};
