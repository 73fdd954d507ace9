// The backup and upgrade dialogs offscreen: what the user sees and can do,
// with the recorder played through a fake port or channel and every message
// box answered by the prompt.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "FakeBackupPort.h"
#include "maintenance/CNetworkBackupDlg.h"
#include "maintenance/CUpgradeDlg.h"
#include "support/TempDir.h"

// fontconfig keeps a cache for the life of the process, which LeakSanitizer
// would report at exit.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this hook by its plain C name, hence the C linkage outside the
    // namespace. The pattern is matched against the frames of a leak's stack.
    return "leak:libfontconfig.so\n";
}

namespace {

using maintenance_test::FakeBackupPort;
using veyra_test::TempDir;

// Makes the one QApplication on first use and keeps it until the process ends. The arguments are
// static because QApplication holds a reference to argc and needs argv for its whole life.
QApplication& app() {
    static int argc = 1;
    static char name[] = "maintenance_dialog_tests";
    static char* argv[] = {name, nullptr};
    // Must come before the constructor, which picks the platform plugin.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// Runs the event loop until `done` or a time limit.
template <class Condition>
bool spinUntil(Condition done, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Calls queued to this thread by other threads run inside processEvents, so a plain sleep here
    // would never let the condition come true. The condition is tested before the clock, so one
    // that already holds succeeds without handling events.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Finds a control by the name a screen reader would announce, so the tests need no access to the
// dialog's members. Gives the first match, or null if no W has that name.
template <class W>
W* find(QWidget& dialog, const QString& accessibleName) {
    for (W* w : dialog.findChildren<W*>())
        if (w->accessibleName() == accessibleName) return w;
    return nullptr;
}

// Message boxes and choosers answered without windows.
struct Answers {
    QStringList messages;
    QStringList questions;
    bool yes = true;
    QString folder;
    // The functions keep a pointer to this object, so it must outlive the dialog and must not be
    // moved. They read `yes` and `folder` when called, which lets a test change the answers after
    // the dialog was built.
    MaintenancePrompt prompt() {
        MaintenancePrompt p;
        p.message = [this](const QString& t) { messages << t; };
        p.question = [this](const QString& t) {
            questions << t;
            return yes;
        };
        // The chooser's title is noted among the questions. An empty folder, the default, stands
        // for a cancelled chooser.
        p.chooseFolder = [this](const QString& title, const QString&) {
            questions << title;
            return folder;
        };
        // Always cancelled: the upgrade tests pass their paths with setFiles.
        p.chooseFile = [](const QString&, const QString&) { return QString(); };
        return p;
    }
};

// Shows a backup dialog bound to a fake port. A test clicks real buttons, reads the requests from
// the port and plays the recorder's answers into the object the dialog has bound there.
class BackupDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        // No widget may be created before the application object exists.
        app();
        dialog = std::make_unique<CNetworkBackupDlg>(port, "Gate", answers.prompt());
        dialog->show();
        search = find<QPushButton>(*dialog, "Search");
        start = find<QPushButton>(*dialog, "Start");
        list = find<QTreeWidget>(*dialog, "Files");
        total = find<QLineEdit>(*dialog, "Total");
        ASSERT_TRUE(search && start && list && total);
        ASSERT_TRUE(dialog->isAttached());
    }
    void TearDown() override { dialog.reset(); }

    // Lists the files as the backup connection would, from another thread.
    void listFiles(const std::vector<protocol::BackupEntry>& files, const std::string& end) {
        // The click sends the request at once, so it can be read back on the next line without
        // running the event loop.
        search->click();
        // rfind with position 0 is a "starts with" check: the request is number 139, and its
        // arguments do not matter here.
        ASSERT_EQ(port.sent().back().rfind("139 ", 0), 0u);
        EXPECT_FALSE(search->isEnabled()) << "controls wait for the answer";
        std::thread link([&] {
            // Each entry comes with the number of files and its own place counted from 1, so the
            // last of two files arrives as 2, 2.
            for (size_t i = 0; i < files.size(); ++i)
                port.bound()->onBackupEntry(files[i], uint32_t(files.size()), uint32_t(i + 1));
            port.bound()->onBackupReport(end);
        });
        link.join();
        // The calls above came from another thread, so their effects are awaited in the event
        // loop. The box with the closing text shows that the report has been handled, and with it
        // the rows sent before.
        ASSERT_TRUE(spinUntil([&] { return answers.messages.contains(QString(end.c_str())); }));
    }

    TempDir dir;
    FakeBackupPort port;
    Answers answers;
    // Declared after the port and the answers it uses, so it would be destroyed before them even
    // without the reset in TearDown.
    std::unique_ptr<CNetworkBackupDlg> dialog;
    QPushButton* search = nullptr;
    QPushButton* start = nullptr;
    QTreeWidget* list = nullptr;
    QLineEdit* total = nullptr;
};

TEST_F(BackupDialog, TickingRowsSumsTheirSizesAndEnablesStart) {
    EXPECT_EQ(dialog->windowTitle(), "Gate Backup");
    listFiles({{3, 12, 1700000000, 1700000599, 1 << 20}, {3, 13, 1700000600, 1700001199, 3 << 20}},
              "Done.");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->headerItem()->text(1), "StartTime");
    EXPECT_EQ(list->headerItem()->text(2), "EndTime");
    EXPECT_TRUE(search->isEnabled()) << "a report enables the controls";
    EXPECT_FALSE(start->isEnabled());
    struct Step {
        int row;
        Qt::CheckState state;
        QString total;
        bool start;
    };
    const Step steps[] = {{0, Qt::Checked, "1", true},
                          {1, Qt::Checked, "4", true},
                          {0, Qt::Unchecked, "3", true},
                          {1, Qt::Unchecked, "0", false}};
    for (const Step& s : steps) {
        // Changing the state from code takes the same path as a click on the box: the total and
        // Start follow at once.
        list->topLevelItem(s.row)->setCheckState(0, s.state);
        EXPECT_EQ(total->text(), s.total);
        EXPECT_EQ(start->isEnabled(), s.start);
    }
    // The keyboard ticks a row too.
    list->setFocus();
    // The steps above left row 1 unticked, so one press of Space ticks it and the total is its 3
    // MiB.
    list->setCurrentItem(list->topLevelItem(1));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(total->text(), "3");
    EXPECT_TRUE(start->isEnabled());
}

TEST_F(BackupDialog, ASearchModeAnswerShowsItsTextAndNoRows) {
    // A recorder that cannot list sends a report without entries; its text must still reach the
    // user and free the controls.
    listFiles({}, "Server Search Mode");
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(answers.messages, QStringList{"Server Search Mode"});
    EXPECT_TRUE(search->isEnabled());
}

TEST_F(BackupDialog, StartAsksForAFolderAndBacksTheTickedFilesUp) {
    listFiles({{3, 12, 1, 2, 5000}, {3, 13, 3, 4, 100}, {3, 14, 5, 6, 7}}, "Done.");
    // A list copies nothing: the bars stay empty, the status line says what came.
    EXPECT_EQ(find<QProgressBar>(*dialog, "Overall progress")->value(), 0);
    EXPECT_EQ(find<QProgressBar>(*dialog, "File progress")->value(), 0);
    EXPECT_EQ(find<QLabel>(*dialog, "Status")->text(), "Done.");
    // Rows 0 and 2 are ticked and row 1 is left out, so file 13 must not be asked for.
    list->topLevelItem(0)->setCheckState(0, Qt::Checked);
    list->topLevelItem(2)->setCheckState(0, Qt::Checked);
    // Attached before the click, as the signal is sent while the click is being handled.
    QSignalSpy folderChanged(dialog.get(), &CNetworkBackupDlg::backupFolderChanged);
    answers.folder = QString::fromStdString(dir.path());
    start->click();
    EXPECT_TRUE(answers.questions.contains("Select a folder to save the backup files."));
    EXPECT_EQ(folderChanged.count(), 1);
    EXPECT_EQ(dialog->backupFolder(), answers.folder);
    EXPECT_FALSE(search->isEnabled());
    // The files are fetched one after the other: only the first has been requested so far, and the
    // request for file 14 follows once file 12 is through.
    EXPECT_EQ(port.sent().back(), "141 3 12");
    std::thread link([&] {
        port.playFile(3, 12, std::vector<uint8_t>(5000, 1), {2});
        port.playFile(3, 14, std::vector<uint8_t>(7, 3), {4});
    });
    link.join();
    ASSERT_TRUE(spinUntil([&] { return answers.messages.contains("Backup done."); }));
    EXPECT_EQ(port.sent().back(), "141 3 14");
    // Each recording gives two files, the first block of bytes as .dat and the second as .idx.
    // File 12 is checked by its data, file 14 by its index.
    EXPECT_EQ(veyra_test::readFile(dir.file("Gate-0003-00000012.dat")), std::string(5000, '\1'));
    EXPECT_EQ(veyra_test::readFile(dir.file("Gate-0003-00000014.idx")), "\4");
    // Done: both bars full beside the report, which stays readable.
    EXPECT_EQ(find<QProgressBar>(*dialog, "Overall progress")->value(), 100);
    EXPECT_EQ(find<QProgressBar>(*dialog, "File progress")->value(), 100);
    EXPECT_EQ(find<QLabel>(*dialog, "Status")->text(), "Backup done.");
    EXPECT_TRUE(search->isEnabled());
}

TEST_F(BackupDialog, CancellingTheFolderChooserStartsNothing) {
    listFiles({{3, 12, 1, 2, 5000}}, "Done.");
    list->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // The search has already sent something, so the count is compared before and after instead of
    // expecting none.
    const size_t before = port.sent().size();
    start->click();  // the chooser answers with no folder
    EXPECT_EQ(port.sent().size(), before);
    EXPECT_TRUE(search->isEnabled());
}

TEST_F(BackupDialog, ClosingUnbindsAndEndsTheBackup) {
    find<QPushButton>(*dialog, "Close")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(port.bound(), nullptr);
    // The end of the backup is the only thing sent, and it is sent once.
    EXPECT_EQ(port.sent(), std::vector<std::string>{"143"});
}

TEST_F(BackupDialog, TheRecordersEndOfBackupClosesItWithoutAskingAgain) {
    // The recorder's message arrives on another thread, so the dialog is closed only when this
    // thread runs its events.
    std::thread command([&] { port.bound()->onBackupClosed(); });
    command.join();
    ASSERT_TRUE(spinUntil([&] { return !dialog->isVisible(); }));
    EXPECT_EQ(port.bound(), nullptr);
    EXPECT_TRUE(port.sent().empty()) << "no second end of backup";
}

TEST_F(BackupDialog, ASecondDialogForTheSameServerStaysDisabled) {
    // The dialog made in SetUp already holds the port, which takes one user at a time. The second
    // one can be built, but its controls stay off.
    CNetworkBackupDlg second(port, "Gate", answers.prompt());
    EXPECT_FALSE(second.isAttached());
    EXPECT_FALSE(find<QPushButton>(second, "Search")->isEnabled());
}

// What the dialog's channels saw; the test owns it, the dialog drops its
// channel after each transfer.
struct Sent {
    int channels = 0;
    std::string announced;
    size_t bytes = 0;
};

// Accepts everything and writes what it saw into the test's own record, which is still there when
// the channel itself has been deleted.
class CountingChannel : public maintenance::UpgradeChannel {
  public:
    explicit CountingChannel(Sent& sent) : sent_(sent) {}
    bool begin() override { return true; }
    // The three numbers are joined in the order given, so the check below also notices swapped
    // arguments.
    bool announce(uint32_t f, uint32_t k, uint32_t t) override {
        sent_.announced = std::to_string(f) + " " + std::to_string(k) + " " + std::to_string(t);
        return true;
    }
    bool send(const uint8_t*, size_t size) override {
        sent_.bytes += size;
        return true;
    }
    void abandon() override {}
    void end() override {}

  private:
    Sent& sent_;
};

// Shows an upgrade dialog whose channels count what is sent. The test itself reports the
// recorder's verdict through showUpgradeResult.
class UpgradeDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        firmware = dir.file("fw.bin");
        ASSERT_TRUE(veyra_test::writeFile(firmware, std::string(250000, 'f')));
        dialog = std::make_unique<CUpgradeDlg>(
            [this]() -> std::unique_ptr<maintenance::UpgradeChannel> {
                // The dialog calls this for a transfer, so a count of 0 proves that none was
                // started.
                ++sent.channels;
                return std::make_unique<CountingChannel>(sent);
            },
            "Gate", "10.0.0.5", answers.prompt());
        dialog->show();
        startButton = find<QPushButton>(*dialog, "Start");
        closeButton = find<QPushButton>(*dialog, "Close");
        status = find<QLabel>(*dialog, "Status");
        progress = find<QProgressBar>(*dialog, "Progress");
        ASSERT_TRUE(startButton && closeButton && progress && status);
    }
    // Start with the firmware file, up to the waiting animation.
    void upgradeUntilWaiting() {
        // The firmware is the second path here, yet its size is the first number announced:
        // "250000 0 0".
        dialog->setFiles("", QString::fromStdString(firmware));
        // Must be listening before the click, or a quick transfer could finish unnoticed.
        QSignalSpy finished(dialog.get(), &CUpgradeDlg::transferFinished);
        startButton->click();
        EXPECT_EQ(answers.questions, QStringList{"Do you want to upgrade?"});
        ASSERT_TRUE(spinUntil([&] { return finished.count() == 1; }));
        EXPECT_EQ(sent.announced, "250000 0 0");
        EXPECT_EQ(sent.bytes, 250000u);
        EXPECT_EQ(status->text(), "Upgrading DVR... Please wait.");
        // While waiting the bar has a range of its own; a success puts it back to 100.
        EXPECT_EQ(progress->maximum(), 1500);
        const int before = progress->value();
        // Any change counts, not just a larger value, so the check also holds when the animation
        // starts over.
        ASSERT_TRUE(spinUntil([&] { return progress->value() != before; }, 3000))
            << "the timer animates the bar";
        EXPECT_FALSE(startButton->isEnabled());
    }

    TempDir dir;
    std::string firmware;
    Answers answers;
    Sent sent;
    std::unique_ptr<CUpgradeDlg> dialog;
    QPushButton* startButton = nullptr;
    QPushButton* closeButton = nullptr;
    QLabel* status = nullptr;
    QProgressBar* progress = nullptr;
};

// Before anything is sent the operator sees which recorder this is and what
// it runs now.
TEST_F(UpgradeDialog, NamesTheRecorderAndItsCurrentFirmware) {
    QLabel* recorder = find<QLabel>(*dialog, "Recorder");
    QLabel* current = find<QLabel>(*dialog, "Current firmware");
    ASSERT_TRUE(recorder && current);
    EXPECT_EQ(recorder->text(), "Gate (10.0.0.5)");
    EXPECT_EQ(current->text(), "unknown") << "no session: nothing described";
    dialog->setCurrentFirmware("3.1.4");
    EXPECT_EQ(current->text(), "3.1.4");
    // By default a QLabel guesses whether its text is rich text, so a recorder named "<b>Gate</b>"
    // would lose its tags and show as bold.
    EXPECT_EQ(recorder->textFormat(), Qt::PlainText) << "names are shown as they are";
}

TEST_F(UpgradeDialog, ClosingWhileWaitingHandsTheWaitToTheMainWindow) {
    upgradeUntilWaiting();
    closeButton->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Qt's own result is Rejected here, as for any dismissed dialog. closeResult says more: 2
    // while the upgrade is still awaited, 1 after a success and 0 after a failure.
    EXPECT_EQ(dialog->closeResult(), 2);
}

TEST_F(UpgradeDialog, SuccessFillsTheBarAndEndsTheDialogAsOk) {
    upgradeUntilWaiting();
    dialog->showUpgradeResult(1);
    EXPECT_EQ(answers.messages.back(), "'Gate' upgrade success.");
    EXPECT_EQ(status->text(), "'Gate' upgrade success.");
    EXPECT_EQ(progress->maximum(), 100);
    EXPECT_EQ(progress->value(), 100);
    // What the user sees: a full bar has the highlight colour at its right end.
    const QImage shot = progress->grab().toImage();
    // Taken at half the height and a few pixels in from the right edge, to stay clear of the
    // frame. A bar that is not drawn full shows the base colour there.
    const QColor end = shot.pixelColor(shot.width() - 4, shot.height() / 2);
    EXPECT_NE(end, progress->palette().color(QPalette::Base)) << "the bar is drawn full";
    closeButton->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->closeResult(), 1);
}

TEST_F(UpgradeDialog, AFailedResultOffersRestart) {
    upgradeUntilWaiting();
    dialog->showUpgradeResult(3);
    EXPECT_EQ(answers.messages.back(), "'Gate' is backup mode.");
    EXPECT_EQ(progress->value(), 0);
    EXPECT_EQ(startButton->text(), "Restart");
    // The accessible name changes with the text, so a search for "Start" would no longer find this
    // button; the pointer taken in SetUp still works.
    EXPECT_EQ(startButton->accessibleName(), "Restart");
    EXPECT_TRUE(startButton->isEnabled());
    closeButton->click();
    EXPECT_EQ(dialog->closeResult(), 0);
}

// Walks through the refusals in order: no path at all, a path without a file, and a good file with
// the answer no.
TEST_F(UpgradeDialog, NothingIsSentWithoutFilesOrWithoutTheUsersYes) {
    startButton->click();
    EXPECT_EQ(answers.messages, QStringList{"No files"});
    dialog->setFiles(QString::fromStdString(dir.file("none.bin")), "");
    startButton->click();
    EXPECT_EQ(answers.messages.back(),
              QString::fromStdString("[" + dir.file("none.bin") + "] is not exist."));
    dialog->setFiles("", QString::fromStdString(firmware));
    answers.yes = false;
    startButton->click();
    // One question in all: the two earlier clicks were refused before the user was asked.
    EXPECT_EQ(answers.questions, QStringList{"Do you want to upgrade?"});
    EXPECT_EQ(sent.channels, 0) << "no transfer started";
    EXPECT_EQ(status->text(), "Select upgrade Kernel or Firmware file.");
}

// Every control a person works has a name and takes the keyboard focus.
TEST(DialogAccess, EveryControlHasANameAndTakesTheKeyboard) {
    app();
    FakeBackupPort port;
    Answers answers;
    CNetworkBackupDlg backup(port, "Gate", answers.prompt());
    // A factory that returns null is enough, because no transfer is started here.
    CUpgradeDlg upgrade([] { return std::unique_ptr<maintenance::UpgradeChannel>(); }, "Gate",
                        "10.0.0.5", answers.prompt());
    for (QDialog* d : {static_cast<QDialog*>(&backup), static_cast<QDialog*>(&upgrade)}) {
        int controls = 0;
        for (QWidget* w : d->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                                 qobject_cast<QDateTimeEdit*>(w) || qobject_cast<QTreeWidget*>(w);
            // Only direct children count. Qt builds some controls from others, such as the line
            // edit inside a date field, and those inner parts carry no name of their own.
            if (!control || w->parentWidget() != d) continue;
            ++controls;
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
            // Tests the Tab bit alone; a control that takes focus by click only would fail.
            EXPECT_NE(w->focusPolicy() & Qt::TabFocus, 0) << w->accessibleName().toStdString();
        }
        // Guards against an empty pass: if the filter matched nothing, the checks in the loop
        // would never run.
        EXPECT_GE(controls, 6);
    }
}

}  // namespace
