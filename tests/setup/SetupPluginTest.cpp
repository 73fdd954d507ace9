// The real setup libraries (setup/kelp.so and setup/kelp2.so) loaded as the
// program loads them and driven offscreen on the simulator's document: the
// editor's pages, its ranges, what OK writes and what Cancel leaves, and
// disconnect from another thread.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QValidator>
#include <chrono>
#include <functional>
#include <thread>

#include "SimulatorProcess.h"
#include "config/Config.h"
#include "protocol/SocketClient.h"
#include "model/SetupLibrary.h"
#include "support/qt/QtTestSupport.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using veyra_qt_test::waitUntil;

// The recorder's document as its command connection received it.
std::string fetchDocument(int port) {
    SocketClient client;
    // A failed start gives an empty document, as does a wait that times out below; SetUp asserts
    // that the text is not empty, so either one fails the test there.
    if (client.start("127.0.0.1", port, "Admin", "00000000") != 0) return {};
    waitUntil([&] { return !client.configurationText().empty(); }, 15s);
    // The text is copied while the client still runs; then the client is stopped and waited for,
    // so that it has finished before it goes out of scope.
    std::string text = client.configurationText();
    client.stop();
    client.wait();
    return text;
}

// The search goes through all descendants and gives null when none has both the type and the
// object name.
template <typename W>
W* named(QWidget* root, const QString& objectName) {
    return root->findChild<W*>(objectName);
}

// Goes down one level per part of the path, comparing the text of column 0 and taking the first
// match. {"Cameras", "Camera 1"} looks among the top-level items and then among the children of
// the one found. A missing part or an empty path gives null.
QTreeWidgetItem* treeItem(QTreeWidget* tree, const QStringList& path) {
    QTreeWidgetItem* item = nullptr;
    for (const QString& part : path) {
        QTreeWidgetItem* found = nullptr;
        const int n = item ? item->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < n && !found; ++i) {
            QTreeWidgetItem* child = item ? item->child(i) : tree->topLevelItem(i);
            if (child->text(0) == part) found = child;
        }
        if (!found) return nullptr;
        item = found;
    }
    return item;
}

// Runs `script` on the setup dialog once `show` has opened it.
void whenOpen(const std::function<void(QDialog*)>& script) {
    // Call this before show, which blocks until the dialog closes: the timer fires inside the
    // dialog's own event loop. It lives on the heap because this function returns long before
    // that.
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, script] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        // The timer is stopped before the script runs, since a script that enters an event loop
        // would otherwise be started a second time. deleteLater puts off the deletion because the
        // timer is still emitting its signal here.
        poll->stop();
        poll->deleteLater();
        script(dialog);
    });
    poll->start();
}

// The parameter is the model number, which decides both the simulator's document and the library
// to load.
class SetupPluginTest : public ::testing::TestWithParam<int> {
  protected:
    // Each step needs the one before: the running simulator gives the document, the document fills
    // the file show will edit, and its parsed form is the baseline for later comparisons. A fatal
    // failure here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(sim_.start({"--model", std::to_string(GetParam())}));
        document_ = fetchDocument(sim_.port());
        ASSERT_FALSE(document_.empty()) << sim_.output();
        path_ = dir_.file("dvr_config_test");
        ASSERT_TRUE(veyra_test::writeFile(path_, document_));
        ASSERT_EQ(original_.loadText(document_), DVR::Config::kLoaded);
        // Models up to 3 use kelp.so and the others kelp2.so, so 2 and 5 load one library each.
        const std::string file = GetParam() <= 3 ? "/kelp.so" : "/kelp2.so";
        std::string error;
        ASSERT_TRUE(library_.load(VEYRA_SETUP_FOLDER + file, &error)) << error;
        ASSERT_TRUE(library_.hasName() && library_.hasShow() && library_.hasDisconnect());
    }
    // Blocks until the editor closes and gives 1 for OK and 0 for Cancel or a disconnect. The file
    // at path_ is both input and output, so a second call in a test starts from what the first one
    // left.
    int show() {
        return library_.show({"127.0.0.1", "Admin", "00000000", path_, GetParam(), 0, 0x1234});
    }

    // Shows the page of a tree item; the stack's current page.
    QWidget* choose(QDialog* dialog, const QStringList& path) {
        auto* tree = named<QTreeWidget>(dialog, QStringLiteral("sectionTree"));
        QTreeWidgetItem* item = tree ? treeItem(tree, path) : nullptr;
        if (!item) {
            ADD_FAILURE() << "no tree item " << path.join(QLatin1Char('/')).toStdString();
            return nullptr;
        }
        // Selecting the item is what switches the stack, so the current page is read only
        // afterwards.
        tree->setCurrentItem(item);
        return dialog->findChild<QStackedWidget*>(QStringLiteral("pageStack"))->currentWidget();
    }

    SimulatorProcess sim_;
    veyra_test::TempDir dir_;
    std::string document_;
    std::string path_;
    DVR::Config original_;
    model::SetupLibrary library_;
};

TEST_P(SetupPluginTest, ACameraNameAndAUsersRightsChangedWithOkAreWrittenThroughTheLibrary) {
    // Shows that the script really ran; without it, a show that returned early could pass
    // unnoticed.
    bool ran = false;
    whenOpen([&](QDialog* dialog) {
        ran = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Setup - 127.0.0.1"));

        choose(dialog, {QStringLiteral("Cameras"), QStringLiteral("Camera 1")});
        auto* name = named<QLineEdit>(dialog, QStringLiteral("cameraName"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QStringLiteral("CAM01"));
        EXPECT_EQ(name->accessibleName(), QStringLiteral("Name"));
        name->setText(QStringLiteral("Lobby door"));
        auto* resolution = named<QComboBox>(dialog, QStringLiteral("cameraResolution"));
        ASSERT_NE(resolution, nullptr);
        EXPECT_EQ(resolution->currentText(), QStringLiteral("704x480")) << "the document's size";
        EXPECT_GE(resolution->findText(QStringLiteral("352x240")), 0);

        choose(dialog, {QStringLiteral("Users")});
        auto* users = named<QListWidget>(dialog, QStringLiteral("userList"));
        ASSERT_NE(users, nullptr);
        ASSERT_GE(users->count(), 3);
        users->setCurrentRow(2);
        EXPECT_EQ(named<QLineEdit>(dialog, QStringLiteral("userId"))->text(),
                  QStringLiteral("User1"));
        auto* setupRight = named<QCheckBox>(dialog, QStringLiteral("userSetup"));
        // click() toggles, so the box must start unchecked for the right to end up granted.
        ASSERT_FALSE(setupRight->isChecked());
        setupRight->click();
        named<QCheckBox>(dialog, QStringLiteral("hidden2"))->click();
        EXPECT_EQ(users->item(2)->text(), QStringLiteral("User1 (Setup)"));

        // Ranges: the typed page and the record table hold maxConnect to 0..10.
        choose(dialog, {QStringLiteral("Network")});
        auto* maxConnect = named<QSpinBox>(dialog, QStringLiteral("maxConnect"));
        ASSERT_NE(maxConnect, nullptr);
        // The spin box clamps 11 to its maximum of 10, and that 10 is what the record table must
        // show further down.
        maxConnect->setValue(11);
        EXPECT_EQ(maxConnect->value(), 10);
        QWidget* records =
            choose(dialog, {QStringLiteral("All records"), QStringLiteral("Recorder"),
                            QStringLiteral("NETSERVER")});
        auto* table = records->findChild<QTableWidget*>(QStringLiteral("recordTable"));
        ASSERT_NE(table, nullptr);
        int row = -1;
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0)->text() == QLatin1String("maxConnect")) row = r;
        ASSERT_GE(row, 0);
        EXPECT_EQ(table->item(row, 1)->text(), QStringLiteral("10"))
            << "the typed page's change shows here";
        // A persistent editor is created at once as a child of the table, so findChild can get
        // hold of it without any mouse or keyboard events.
        table->openPersistentEditor(table->item(row, 1));
        auto* editor = table->findChild<QSpinBox*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->maximum(), 10);
        editor->setValue(9);
        // The delegate is asked directly to store the editor's value, since no Enter key or loss
        // of focus happens here to commit it.
        table->itemDelegateForColumn(1)->setModelData(editor, table->model(),
                                                      table->model()->index(row, 1));
        table->closePersistentEditor(table->item(row, 1));
        EXPECT_EQ(table->item(row, 1)->text(), QStringLiteral("9"));

        // A list value outside its elements' range cannot be typed.
        records = choose(dialog, {QStringLiteral("All records"), QStringLiteral("Channel 1"),
                                  QStringLiteral("MOTION+1")});
        table = records->findChild<QTableWidget*>(QStringLiteral("recordTable"));
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0)->text() == QLatin1String("alarm")) row = r;
        table->openPersistentEditor(table->item(row, 1));
        auto* line = table->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        // validate takes the text and the position by reference, so both must be variables.
        // Invalid, unlike Intermediate, makes a line edit refuse the input while it is being
        // typed.
        QString bad = QStringLiteral("1 0 2");
        int pos = 0;
        EXPECT_EQ(line->validator()->validate(bad, pos), QValidator::Invalid);
        table->closePersistentEditor(table->item(row, 1));

        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->accessibleName() == QLatin1String("OK")) b->click();
    });
    EXPECT_EQ(show(), 1) << "closed with OK";
    ASSERT_TRUE(ran);

    DVR::Config written;
    ASSERT_EQ(written.load(path_), DVR::Config::kLoaded);
    // The expected configuration is the original with the same edits applied by hand, so one
    // comparison shows both that each edit was written and that nothing else moved.
    DVR::Config expected = original_;
    // The name is stored once per camera kind, and the single edit on the page must reach each of
    // them for channel 0.
    for (int k = 0; k < DVR::kCameraKinds; ++k)
        expected.camera(DVR::CameraKind(k), 0)->name = "Lobby door";
    const DVR::UserTable& u = original_.users;
    // setUser takes the whole entry, so the id and password are passed back unchanged and the
    // setup bit is added to the rights already there.
    expected.users.setUser(2, u.id(2), u.password(2),
                           u.permission(2) | DVR::UserTable::kPermissionSetup);
    // The box named hidden2 stands for channel index 1, counted from 0.
    expected.users.setHidden(2, 1, true);
    // The typed page left 10 here and the record table then set 9, so the later edit is the one
    // written.
    expected.network.netServer.maxConnect = 9;
    EXPECT_TRUE(written.equals(expected)) << "only the edits changed";
    // The stored id is "User1", so this lookup also shows that case does not matter.
    EXPECT_EQ(written.users.permissionOf("user1") & DVR::UserTable::kPermissionSetup,
              DVR::UserTable::kPermissionSetup);
    // The parsed comparison does not tell where the end marker stands, so the raw text is checked
    // for it.
    const std::string text = veyra_test::readFile(path_);
    EXPECT_TRUE(text.ends_with("\n[ZENDFLAG]\nendFlag = 1\n")) << "the end marker is last";
}

TEST_P(SetupPluginTest, CancelLeavesTheFileAndOkWithoutChangesWritesTheSameDocument) {
    whenOpen([&](QDialog* dialog) {
        choose(dialog, {QStringLiteral("Cameras"), QStringLiteral("Camera 1")});
        named<QLineEdit>(dialog, QStringLiteral("cameraName"))->setText(QStringLiteral("Not kept"));
        dialog->reject();
    });
    EXPECT_EQ(show(), 0);
    EXPECT_EQ(veyra_test::readFile(path_), document_) << "Cancel leaves the file as it was";

    whenOpen([&](QDialog* dialog) { dialog->accept(); });
    EXPECT_EQ(show(), 1);
    DVR::Config written;
    ASSERT_EQ(written.load(path_), DVR::Config::kLoaded);
    // The parsed values are compared rather than the bytes, because OK writes the file anew.
    EXPECT_TRUE(written.equals(original_)) << "nothing is asked when nothing changed";
}

TEST_P(SetupPluginTest, EveryControlOfEveryPageHasANameAndTakesTheKeyboard) {
    int pages = 0;
    whenOpen([&](QDialog* dialog) {
        auto* tree = named<QTreeWidget>(dialog, QStringLiteral("sectionTree"));
        EXPECT_EQ(tree->accessibleName(), QStringLiteral("Sections"));
        EXPECT_TRUE(tree->focusPolicy() & Qt::TabFocus);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = tree->topLevelItem(i);
            // A section with children is represented by its first child, so each top-level item
            // adds one page to the count.
            tree->setCurrentItem(top->childCount() ? top->child(0) : top);
            QWidget* page =
                dialog->findChild<QStackedWidget*>(QStringLiteral("pageStack"))->currentWidget();
            ++pages;
            EXPECT_FALSE(page->accessibleName().isEmpty());
            for (QWidget* w : page->findChildren<QWidget*>()) {
                // isVisibleTo asks whether the control would show if the page did, which leaves
                // out hidden controls without depending on the window's own state.
                if (!w->isVisibleTo(page) || !(w->focusPolicy() & Qt::TabFocus)) continue;
                // The line edit inside a spin box or combo box is part of it.
                if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
                    qobject_cast<QComboBox*>(w->parentWidget()))
                    continue;
                EXPECT_FALSE(w->accessibleName().isEmpty())
                    << top->text(0).toStdString() << ": " << w->metaObject()->className() << " "
                    << w->objectName().toStdString();
            }
            // Tab goes from the section tree into the page, before OK and Cancel.
            QWidget* next = tree->nextInFocusChain();
            // The focus chain is a ring that also holds the controls of pages not shown, which are
            // skipped. If nothing else takes Tab the walk ends at the tree itself, which is not
            // inside the page, so the check fails instead of looping forever.
            while (next != tree && !(next->isVisibleTo(dialog) && next->isEnabled() &&
                                     (next->focusPolicy() & Qt::TabFocus)))
                next = next->nextInFocusChain();
            EXPECT_TRUE(page->isAncestorOf(next))
                << top->text(0).toStdString() << ": Tab reaches " << next->metaObject()->className()
                << " '" << next->accessibleName().toStdString() << "' first";
        }
        dialog->reject();
    });
    EXPECT_EQ(show(), 0);
    // Without a minimum, an empty tree would pass because no control was ever looked at.
    EXPECT_GE(pages, 9);
}

TEST_P(SetupPluginTest, DisconnectFromAnotherThreadClosesTheEditorSoon) {
    std::thread other;
    // The script only starts the thread. Joining it here would block the thread that runs the
    // editor's event loop, which has to stay free to close the dialog.
    whenOpen([&](QDialog*) { other = std::thread([this] { library_.callDisconnect(); }); });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(show(), 0) << "as if cancelled";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    // The thread was never started if the script did not run, and joining it then would throw;
    // leaving a started one unjoined would end the process when it is destroyed.
    if (other.joinable()) other.join();
    EXPECT_EQ(veyra_test::readFile(path_), document_);
}

// One model from each side of the split is enough to run each test against both libraries. The
// generated suffixes must be unique, so a second model of the same library would need another
// naming rule.
INSTANTIATE_TEST_SUITE_P(Models, SetupPluginTest, ::testing::Values(2, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param <= 3 ? std::string("kelp") : std::string("kelp2");
                         });

}  // namespace
}  // namespace e2e
