/*
 * Edits one recorder configuration document in a dialog. The constructor reads the document, makes
 * the model profile, and builds the pages and the section tree. Selecting a tree item leads to
 * showItem, which picks a page by the number stored on the item, has it present an index or a
 * section name, and raises it in the stack. The pages are built on the one config_ held here, and
 * accept is where it is written back. For an unreadable document no pages or tree items are made.
 */
#include "setup/CSetupDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

#include "setup/AlarmPage.h"
#include "setup/CameraPage.h"
#include "setup/ImagePage.h"
#include "setup/MotionPage.h"
#include "setup/NetworkPage.h"
#include "setup/RecordPage.h"
#include "setup/RecordTable.h"
#include "setup/SchedulePage.h"
#include "setup/SystemPage.h"
#include "setup/UserPage.h"

namespace setup {

namespace {

// What showItem needs from a tree item: a page number from the Page enum, or -1 for a pure group;
// an index counted from 0, such as the camera; and a section name, set for record items alone.
constexpr int kPageRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;
constexpr int kSectionRole = Qt::UserRole + 2;

}  // namespace

CSetupDialog::CSetupDialog(const Arguments& arguments, QWidget* parent)
    : QDialog(parent), arguments_(arguments) {
    setObjectName(QStringLiteral("setupDialog"));
    const QString title = QStringLiteral("Setup - %1").arg(arguments.host);
    setWindowTitle(title);
    setAccessibleName(title);
    resize(980, 660);

    // Loading comes before the profile, because the profile takes the video type from the loaded
    // document.
    loaded_ = config_.load(arguments.path) == DVR::Config::kLoaded;
    profile_ = ModelProfile::make(arguments.group, arguments.model, arguments.variant,
                                  arguments.deviceWord, config_.system.videoType);

    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(this);
    tree_ = new QTreeWidget(split);
    tree_->setObjectName(QStringLiteral("sectionTree"));
    tree_->setAccessibleName(QStringLiteral("Sections"));
    tree_->setHeaderHidden(true);
    tree_->setMinimumWidth(220);
    stack_ = new QStackedWidget(split);
    stack_->setObjectName(QStringLiteral("pageStack"));
    stack_->setAccessibleName(QStringLiteral("Page"));
    split->addWidget(tree_);
    split->addWidget(stack_);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    // The pages come before the buttons, so that Tab goes from the tree
    // into the page and then to OK and Cancel.
    if (loaded_) {
        // The order must match the Page enum, since showItem uses the enum value as an index here:
        // RecordPage sits at 9, which is kRecord. The stack owns the pages; pages_ only refers to
        // them.
        pages_ = {new SystemPage(config_, profile_, stack_),
                  new NetworkPage(config_, profile_, stack_),
                  new CameraPage(config_, profile_, stack_),
                  new ImagePage(config_, profile_, stack_),
                  new SchedulePage(config_, profile_, stack_),
                  new MotionPage(config_, profile_, stack_),
                  new AlarmPage(config_, profile_, true, stack_),
                  new AlarmPage(config_, profile_, false, stack_),
                  new UserPage(config_, profile_, stack_),
                  new RecordPage(config_, profile_, stack_)};
        for (SetupPage* page : pages_)
            stack_->addWidget(page);
        buildTree();
        // Connected before the first item is made current, so that this selection itself brings up
        // the System page. status_ and buttons_ are still null then, so showItem must not use
        // them.
        connect(tree_, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem* item, QTreeWidgetItem*) { showItem(item); });
        tree_->setCurrentItem(tree_->topLevelItem(0));
        tree_->setFocus();
    }

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("setupStatus"));
    status_->setWordWrap(true);
    layout->addWidget(status_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    buttons_->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &CSetupDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &CSetupDialog::reject);

    if (!loaded_) {
        status_->setText(QStringLiteral("The configuration document '%1' cannot be read.")
                             .arg(QString::fromStdString(arguments.path)));
        status_->setAccessibleName(status_->text());
        buttons_->button(QDialogButtonBox::Ok)->setEnabled(false);
        tree_->setEnabled(false);
    }
}

// The QDialog base deletes the child widgets after config_ and profile_ are destroyed, so a page's
// destructor must not use either.
CSetupDialog::~CSetupDialog() = default;

QTreeWidgetItem* CSetupDialog::addItem(QTreeWidgetItem* parent, const QString& text, int page,
                                       int index, const QString& section) {
    auto* item = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(tree_, {text});
    item->setData(0, kPageRole, page);
    item->setData(0, kIndexRole, index);
    item->setData(0, kSectionRole, section);
    return item;
}

void CSetupDialog::buildTree() {
    addItem(nullptr, QStringLiteral("System"), kSystem);
    addItem(nullptr, QStringLiteral("Network"), kNetwork);
    const int cameras = std::min(profile_.cameras, int(DVR::Config::kChannels));
    struct PerCamera {
        const char* title;
        Page page;
    };
    for (const PerCamera& group :
         {PerCamera{"Cameras", kCamera}, PerCamera{"Recording schedule", kSchedule},
          PerCamera{"Motion detection", kMotion}}) {
        // The group item carries index 0, so choosing "Cameras" presents the same page as "Camera
        // 1".
        QTreeWidgetItem* top = addItem(nullptr, QString::fromLatin1(group.title), group.page, 0);
        for (int ch = 0; ch < cameras; ++ch)
            addItem(top, QStringLiteral("Camera %1").arg(ch + 1), group.page, ch);
        if (group.page == kCamera) addItem(nullptr, QStringLiteral("Image adjustment"), kImage);
    }
    addItem(nullptr, QStringLiteral("Alarm inputs"), kAlarmIn);
    addItem(nullptr, QStringLiteral("Alarm outputs"), kAlarmOut);
    addItem(nullptr, QStringLiteral("Users"), kUsers);

    // Every record of the document, grouped as the recorder has them.
    QTreeWidgetItem* records = addItem(nullptr, QStringLiteral("All records"), -1);
    QTreeWidgetItem* recorder = addItem(records, QStringLiteral("Recorder"), -1);
    std::map<int, QTreeWidgetItem*> channels;
    QTreeWidgetItem* alarms = nullptr;
    for (const std::string& name : RecordTable::sections(config_)) {
        const QString section = QString::fromStdString(name);
        const int plus = section.indexOf(QLatin1Char('+'));
        QTreeWidgetItem* parent = recorder;
        // MOTION+3 splits into the prefix MOTION and the number 3 and goes under "Channel 3", the
        // number being kept as the document has it; ALARMIN+3 goes under Alarms. A name without a
        // plus stays under Recorder. A suffix that is not a number counts as 0.
        if (plus > 0) {
            const QString prefix = section.left(plus);
            const int n = section.mid(plus + 1).toInt();
            if (prefix == QLatin1String("ALARMIN") || prefix == QLatin1String("ALARMOUT")) {
                if (!alarms) alarms = addItem(records, QStringLiteral("Alarms"), -1);
                parent = alarms;
            } else {
                // The reference reaches into the map, where a new key starts as null, so the group
                // made here serves the channel's later sections too.
                QTreeWidgetItem*& channel = channels[n];
                if (!channel) channel = addItem(records, QStringLiteral("Channel %1").arg(n), -1);
                parent = channel;
            }
        }
        addItem(parent, section, kRecord, -1, section);
    }
    // Channels in number order after the recorder's own records.
    for (auto& [n, item] : channels) {
        // removeChild detaches the item without deleting it and addChild appends it. The map runs
        // in key order, so the channels end up sorted behind Recorder, and the alarms, moved last,
        // behind them.
        records->removeChild(item);
        records->addChild(item);
    }
    if (alarms) {
        records->removeChild(alarms);
        records->addChild(alarms);
    }
}

void CSetupDialog::showItem(QTreeWidgetItem* item) {
    // A group shows its first record.
    while (item && item->data(0, kPageRole).toInt() < 0 && item->childCount() > 0)
        item = item->child(0);
    if (!item) return;
    const int page = item->data(0, kPageRole).toInt();
    // A group without children still has page -1 here, and the page shown before stays up. The
    // upper bound also covers an empty pages_.
    if (page < 0 || page >= int(pages_.size())) return;
    pages_[size_t(page)]->present(item->data(0, kIndexRole).toInt(),
                                  item->data(0, kSectionRole).toString());
    stack_->setCurrentWidget(pages_[size_t(page)]);
}

// Goes down one tree level per path part and takes the first item whose whole text matches, case
// included. An unknown part returns false and leaves the selection as it was.
bool CSetupDialog::choose(const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'));
    QTreeWidgetItem* item = nullptr;
    for (const QString& part : parts) {
        QTreeWidgetItem* found = nullptr;
        const int count = item ? item->childCount() : tree_->topLevelItemCount();
        for (int i = 0; i < count && !found; ++i) {
            QTreeWidgetItem* child = item ? item->child(i) : tree_->topLevelItem(i);
            if (child->text(0) == part) found = child;
        }
        if (!found) return false;
        item = found;
    }
    tree_->setCurrentItem(item);
    // setCurrentItem signals only a change, so this call presents the page afresh even when the
    // item was already current.
    showItem(item);
    return true;
}

void CSetupDialog::accept() {
    // accept is public and can be reached without the OK button; this test keeps a document that
    // did not load from being written over the file.
    if (!loaded_) return;
    switch (config_.save(arguments_.path)) {
        case DVR::Config::kSaved:
            QDialog::accept();
            return;
        case DVR::Config::kInvalidUserId:
            status_->setText(
                QStringLiteral("A user ID is empty or holds blanks; nothing was saved."));
            break;
        case DVR::Config::kPasswordFailed:
            status_->setText(QStringLiteral("A password cannot be enciphered; nothing was saved."));
            break;
        default:
            status_->setText(QStringLiteral("The configuration document '%1' cannot be written.")
                                 .arg(QString::fromStdString(arguments_.path)));
            break;
    }
    status_->setAccessibleName(status_->text());
}

}  // namespace setup
