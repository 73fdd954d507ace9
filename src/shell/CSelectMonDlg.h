#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;

// "Select Monitor": where a new search view or map frame goes. The list
// holds "Monitor[1]" (the main window) and then the captions of the open
// monitor frames; it starts on the first entry.
class CSelectMonDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CSelectMonDlg(const QStringList& entries, QWidget* parent = nullptr);

    QComboBox* list() const { return list_; }
    // The chosen position: 0 the main window, k the k-th listed frame.
    int chosen() const;

    // Runs the dialog: the chosen position, or -1 when it was cancelled.
    static int choose(QWidget* parent, const QStringList& entries);

  private:
    QComboBox* list_ = nullptr;
};
