#pragma once

#include <QWidget>

#include "events/PropertySheet.h"

class QTreeWidget;

namespace events {

// The properties dock's content: the properties of whatever the user selected
// last (a server, a camera, an alarm input or output, an e-map, a pane), as a
// read-only two-column tree of categories and rows, every category expanded.
// Build the sheet with the functions of PropertySheet.h.
//
// The user-interface thread only.
class PropertiesPane : public QWidget {
    Q_OBJECT

  public:
    explicit PropertiesPane(QWidget* parent = nullptr);

    // Shows `sheet` in place of what was shown. A request that arrives while
    // the tree is being refilled (from a handler the refill set off) is
    // dropped: false.
    bool showSheet(const PropertySheet& sheet);
    void clear();

    QTreeWidget* tree() const { return tree_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The key column as wide as its texts, at most half the pane.
    void fitKeyColumn();

    QTreeWidget* tree_ = nullptr;
    bool updating_ = false;
};

}  // namespace events
