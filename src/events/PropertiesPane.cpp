/*
 * Fills a two-column tree from a property sheet, replacing the whole content on each call. The
 * updating_ flag is raised for the length of a refill and turns away nested showSheet and clear
 * calls. The key column is fitted again after a refill and whenever the tree's viewport changes
 * its width or height.
 */
#include "events/PropertiesPane.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "events/EventText.h"

namespace events {

PropertiesPane::PropertiesPane(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree_ = new QTreeWidget(this);
    tree_->setAccessibleName(QStringLiteral("Properties"));
    tree_->setColumnCount(2);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    tree_->setAlternatingRowColors(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setUniformRowHeights(true);
    tree_->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    tree_->header()->setStretchLastSection(true);
    tree_->setColumnWidth(0, 130);
    tree_->setIndentation(12);
    // The viewport is watched rather than the tree, because its width is the room the columns
    // really have.
    tree_->viewport()->installEventFilter(this);
    layout->addWidget(tree_);
    setFocusProxy(tree_);
}

bool PropertiesPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_->viewport() && event->type() == QEvent::Resize) fitKeyColumn();
    // The event is passed on, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void PropertiesPane::fitKeyColumn() {
    // The keys as wide as they need, but never more than half of a narrow
    // dock: the values are what is read.
    tree_->resizeColumnToContents(0);
    const int wanted = tree_->columnWidth(0);
    // A wanted width of 130 in a viewport of 200 gives 100; in a viewport of 100 the floor of 60
    // applies. Keys that need only 40 get 40.
    tree_->setColumnWidth(0, std::min(wanted, std::max(tree_->viewport()->width() / 2, 60)));
}

bool PropertiesPane::showSheet(const PropertySheet& sheet) {
    if (updating_) return false;
    updating_ = true;
    tree_->setUpdatesEnabled(false);
    // This deletes the old items, so item pointers kept from an earlier sheet are invalid from
    // here on.
    tree_->clear();
    for (const PropertyCategory& category : sheet) {
        auto* top = new QTreeWidgetItem(tree_);
        const QString name = QString::fromStdString(singleLine(category.name));
        top->setText(0, name);
        top->setFirstColumnSpanned(true);
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setFont(0, bold);
        // Without the selectable flag, a category heading cannot become the selected row.
        top->setFlags(Qt::ItemIsEnabled);
        for (const PropertyRow& row : category.rows) {
            auto* item = new QTreeWidgetItem(top);
            item->setText(0, QString::fromStdString(singleLine(row.caption)));
            item->setText(1, QString::fromStdString(singleLine(row.text)));
            item->setToolTip(1, item->text(1));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
        top->setExpanded(true);
    }
    fitKeyColumn();
    tree_->setUpdatesEnabled(true);
    updating_ = false;
    return true;
}

void PropertiesPane::clear() {
    // Clearing in the middle of a refill would delete the category item that showSheet is still
    // adding rows to.
    if (!updating_) tree_->clear();
}

}  // namespace events
