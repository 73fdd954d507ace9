/*
 * Builds a dialog whose category list switches a stack of pages, with widgets filled from the pane
 * options and the login values. Edits to the pane options stay in the widgets and in color_ until
 * apply() compares them with options_ and writes back what differs. OK merely closes the dialog as
 * accepted, so the caller has to run apply() afterwards. The password takes a separate path: its
 * own button calls applyPassword() while the dialog stays open, so Cancel does not undo it.
 */
#include "shell/COptionsDlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/Prompt.h"

namespace {

// Red sits in the lowest byte and blue in the third: 0xFF8040 gives red 64, green 128 and blue
// 255. Bits above the third byte are ignored.
QColor colorOf(uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

}  // namespace

// options is kept by reference and read again in apply(), so it must outlive the dialog.
COptionsDlg::COptionsDlg(model::LoginValues& values, model::PaneOptions& options, QWidget* parent)
    : QDialog(parent), admin_(values), options_(options) {
    setWindowTitle(QStringLiteral("Options"));
    setAccessibleName(QStringLiteral("Options"));
    categories_ = new QTreeWidget(this);
    categories_->setAccessibleName(QStringLiteral("Categories"));
    categories_->setHeaderHidden(true);
    categories_->setRootIsDecorated(false);
    categories_->setMaximumWidth(140);
    categories_->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Account")}));
    categories_->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Screen")}));
    categories_->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Events")}));
    // The pages must be added in the order of the category items above, because the position of an
    // item is used directly as the page index.
    pages_ = new QStackedWidget(this);
    pages_->addWidget(makeAccountPage());
    pages_->addWidget(makeScreenPage());
    pages_->addWidget(makeEventsPage());
    // When no item is current the position is -1, which showPage() ignores, so the last page stays
    // up.
    connect(categories_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { showPage(categories_->indexOfTopLevelItem(item)); });
    // Made current only after the connection and the pages exist, so that the handler runs and the
    // first page and the highlighted category agree from the start.
    categories_->setCurrentItem(categories_->topLevelItem(0));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    // Nothing is written here; accept() only ends the dialog with the Accepted result.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* body = new QHBoxLayout;
    body->addWidget(categories_);
    body->addWidget(pages_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons);
}

// An index outside the stack leaves the current page as it is.
void COptionsDlg::showPage(int index) {
    if (index >= 0 && index < pages_->count()) pages_->setCurrentIndex(index);
}

QWidget* COptionsDlg::makeAccountPage() {
    auto* page = new QWidget(this);
    page->setAccessibleName(QStringLiteral("Account"));
    auto* group = new QGroupBox(QStringLiteral(" Administrator Password "), page);
    current_ = new QLineEdit(group);
    current_->setEchoMode(QLineEdit::Password);
    current_->setAccessibleName(QStringLiteral("Current password"));
    password_ = new QLineEdit(group);
    password_->setEchoMode(QLineEdit::Password);
    password_->setAccessibleName(QStringLiteral("Password"));
    confirm_ = new QLineEdit(group);
    confirm_->setEchoMode(QLineEdit::Password);
    confirm_->setAccessibleName(QStringLiteral("Confirm"));
    auto* apply = new QPushButton(QStringLiteral("Apply"), group);
    apply->setAccessibleName(QStringLiteral("Apply"));
    // Independent of OK: a click changes the password right away and leaves the dialog open.
    connect(apply, &QPushButton::clicked, this, &COptionsDlg::applyPassword);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Current password"), current_);
    form->addRow(QStringLiteral("Password"), password_);
    form->addRow(QStringLiteral("Confirm"), confirm_);
    form->addRow(QString(), apply);
    autoLogin_ = new QCheckBox(QStringLiteral("Automatic Login"), page);
    autoLogin_->setAccessibleName(QStringLiteral("Automatic Login"));
    // Unlike the password, this box takes effect only when apply() reads it.
    autoLogin_->setChecked(admin_.autoLogin());
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addWidget(autoLogin_);
    layout->addStretch();
    return page;
}

QWidget* COptionsDlg::makeScreenPage() {
    auto* page = new QWidget(this);
    page->setAccessibleName(QStringLiteral("Screen"));
    auto* typeGroup = new QGroupBox(QStringLiteral("Screen Type"), page);
    // Both buttons share typeGroup as parent, which makes them exclusive: checking one unchecks
    // the other. That is why apply() needs to look at directDraw_ alone.
    directDraw_ = new QRadioButton(QStringLiteral("DirectDraw"), typeGroup);
    directDraw_->setAccessibleName(QStringLiteral("DirectDraw"));
    gdi_ = new QRadioButton(QStringLiteral("GDI"), typeGroup);
    gdi_->setAccessibleName(QStringLiteral("GDI"));
    (options_.useDirectDraw ? directDraw_ : gdi_)->setChecked(true);
    auto* typeLayout = new QHBoxLayout(typeGroup);
    typeLayout->addWidget(directDraw_);
    typeLayout->addWidget(gdi_);

    colorButton_ = new QPushButton(page);
    colorButton_->setAccessibleName(QStringLiteral("Camera Name Color"));
    // Must follow the creation of colorButton_, which setColor() writes to. It also loads color_,
    // the working copy that apply() later compares with the option.
    setColor(options_.cameraNameColor);
    connect(colorButton_, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(colorOf(color_), this,
                                                     QStringLiteral("Camera Name Color"));
        // A cancelled colour dialog returns an invalid colour, and the old one is kept. Otherwise
        // the parts are packed as colorOf() unpacks them: red 255, green 128, blue 0 becomes
        // 0x0080FF.
        if (chosen.isValid())
            setColor(static_cast<uint32_t>(chosen.red()) | (static_cast<uint32_t>(chosen.green()) << 8) |
                     (static_cast<uint32_t>(chosen.blue()) << 16));
    });
    auto* colorRow = new QHBoxLayout;
    auto* colorLabel = new QLabel(QStringLiteral("Camera Name Color"), page);
    colorLabel->setBuddy(colorButton_);
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(colorButton_);
    colorRow->addStretch();

    auto* layoutGroup = new QGroupBox(QStringLiteral("Default Pane Layout"), page);
    auto* form = new QFormLayout(layoutGroup);
    // Labels count from 1 while the options count from 0, so "Monitor1" edits
    // defaultPaneLayoutFile[0].
    for (int i = 0; i < model::PaneOptions::kLayoutFiles; ++i) {
        const QString label = QStringLiteral("Monitor%1").arg(i + 1);
        auto* edit = new QLineEdit(QString::fromStdString(options_.defaultPaneLayoutFile[i]), layoutGroup);
        edit->setAccessibleName(label);
        auto* browse = new QPushButton(QStringLiteral("..."), layoutGroup);
        browse->setAccessibleName(QStringLiteral("Browse for %1").arg(label));
        browse->setMaximumWidth(32);
        // edit and label are captured by value because they are locals of this loop pass and the
        // click comes long after it has ended.
        connect(browse, &QPushButton::clicked, this, [this, edit, label] {
            const QString path = QFileDialog::getOpenFileName(this, label, edit->text(),
                                                              QStringLiteral("Layout Files(*.txt)"));
            // An empty path means the file dialog was cancelled; the typed text then stays.
            if (!path.isEmpty()) edit->setText(path);
        });
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(browse);
        form->addRow(label, row);
        // Stored under the same index as the option it shows, since apply() pairs the two by
        // position.
        layoutFiles_[i] = edit;
    }
    // How a pane's recording is written.
    auto* recordingRow = new QHBoxLayout;
    auto* recordingLabel = new QLabel(QStringLiteral("Recording Format"), page);
    recordingFormat_ = new QComboBox(page);
    recordingFormat_->addItem(QStringLiteral("AVI"));
    recordingFormat_->addItem(QStringLiteral("MP4 (fragmented: playable after a crash)"));
    recordingFormat_->setAccessibleName(QStringLiteral("Recording Format"));
    // The index carries the meaning: 0 is AVI and 1 is MP4. Reordering the items above requires
    // changing this line and the test in apply().
    recordingFormat_->setCurrentIndex(options_.recordMp4 ? 1 : 0);
    recordingLabel->setBuddy(recordingFormat_);
    recordingRow->addWidget(recordingLabel);
    recordingRow->addWidget(recordingFormat_);
    recordingRow->addStretch();

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(typeGroup);
    layout->addLayout(colorRow);
    layout->addLayout(recordingRow);
    layout->addWidget(layoutGroup);
    layout->addStretch();
    return page;
}

QWidget* COptionsDlg::makeEventsPage() {
    auto* page = new QWidget(this);
    page->setAccessibleName(QStringLiteral("Events"));
    receiveEvents_ = new QCheckBox(QStringLiteral("Receive events at login"), page);
    receiveEvents_->setAccessibleName(receiveEvents_->text());
    receiveEvents_->setToolTip(QStringLiteral(
        "The event list starts receiving when the first recorder has logged in, as Start does."));
    // Starts checked; the caller replaces this through setReceiveEventsAtLogin() and reads it back
    // itself, as apply() does not handle this box.
    receiveEvents_->setChecked(true);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(receiveEvents_);
    layout->addStretch();
    return page;
}

void COptionsDlg::setReceiveEventsAtLogin(bool on) { receiveEvents_->setChecked(on); }

bool COptionsDlg::receiveEventsAtLogin() const { return receiveEvents_->isChecked(); }

// Changes the working colour and the look of the button, not the option. The text on the button is
// drawn in the colour itself; name() yields the "#rrggbb" form a style sheet takes, so 0x0080FF
// becomes "#ff8000".
void COptionsDlg::setColor(uint32_t color) {
    color_ = color;
    const QColor c = colorOf(color);
    colorButton_->setText(QString::fromStdString(model::PaneOptions::colorText(color)));
    colorButton_->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(c.name()));
}

// Leaves the checking of the three entries to admin_ and only turns its outcome into a message and
// a focus change. On failure the typed texts remain, so the user can correct one field without
// retyping the others.
void COptionsDlg::applyPassword() {
    const model::AdminLogin::Outcome outcome = admin_.changePassword(
        current_->text().toStdString(), password_->text().toStdString(), confirm_->text().toStdString());
    if (outcome.ok) {
        // Cleared on success so that the passwords do not linger in the fields of the still open
        // dialog.
        for (QLineEdit* e : {current_, password_, confirm_}) e->clear();
        Prompt::current().inform(this, QStringLiteral("The administrator password was changed."));
        return;
    }
    Prompt::current().warn(this, QString::fromStdString(outcome.message));
    // Whatever is neither the confirmation nor the current password falls to the new password
    // field.
    QLineEdit* field = outcome.focus == model::AdminLogin::Field::kConfirm   ? confirm_
                       : outcome.focus == model::AdminLogin::Field::kCurrent ? current_
                                                                              : password_;
    // With the text selected, the next key typed replaces the refused entry.
    field->selectAll();
    field->setFocus();
}

// Each pane option is written only when it differs, and its flag tells the caller what to refresh.
// A second call without edits in between therefore reports no change.
COptionsDlg::Changes COptionsDlg::apply() {
    Changes changes;
    // Written without a comparison and not reported in Changes, so any() can be false although
    // this setting was switched.
    admin_.setAutoLogin(autoLogin_->isChecked());
    const bool directDraw = directDraw_->isChecked();
    if (directDraw != options_.useDirectDraw) {
        options_.useDirectDraw = directDraw;
        changes.screenType = true;
    }
    const bool mp4 = recordingFormat_->currentIndex() == 1;
    if (mp4 != options_.recordMp4) {
        options_.recordMp4 = mp4;
        changes.recording = true;
    }
    if (color_ != options_.cameraNameColor) {
        options_.cameraNameColor = color_;
        changes.color = true;
    }
    // The paths are compared and stored exactly as typed. An emptied field counts as a change and
    // stores an empty path; whether the file exists is not checked here.
    for (int i = 0; i < model::PaneOptions::kLayoutFiles; ++i) {
        const std::string text = layoutFiles_[i]->text().toStdString();
        if (text != options_.defaultPaneLayoutFile[i]) {
            options_.defaultPaneLayoutFile[i] = text;
            changes.layouts = true;
        }
    }
    return changes;
}
