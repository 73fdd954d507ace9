// The alarm output, PTZ and properties panes as the user meets them: mouse and
// keyboard, what reaches the hooks, and what the panes look like.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "QtApp.h"
#include "config/Config.h"
#include "events/AlarmOutputPane.h"
#include "events/PropertiesPane.h"
#include "events/PtzPane.h"
#include "protocol/ServerModel.h"

namespace {

using events::PtzControl;
using events::PtzPad;

// The colour at the centre of a widget as drawn.
QColor centreColour(QWidget* w) {
    // The sample lies at half the width but only a quarter of the height, so that a button's fill
    // is read above its caption. A 40 x 40 image is read at (20, 10).
    const QImage image = w->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 4);
}

// The pane's send hook writes to sent_ and reads sendResult_ through `this`. Both are declared
// before pane_, so they are constructed before it and outlive it.
class AlarmOutputPaneTest : public testing::Test {
  protected:
    // Takes the counts from the model code, so a test names a model and the pane gets the numbers
    // that the protocol code derives from it.
    void select(const QString& server, uint32_t model) {
        const protocol::ModelCounts counts = protocol::modelCounts(model, 0);
        pane_.selectServer(server, true, counts.alarmOutputs, counts.alarmInputs);
    }
    // isVisibleTo() asks whether the button would show if the pane did, so the count also holds
    // while the pane itself is not on the screen.
    int visibleOutputs() const {
        int n = 0;
        for (int i = 0; i < 4; ++i)
            n += pane_.outputButton(i)->isVisibleTo(&pane_);
        return n;
    }
    int visibleInputs() const {
        int n = 0;
        // All 16 indicators exist whatever the model; those beyond its input count are hidden, not
        // missing.
        for (int i = 0; i < 16; ++i)
            n += pane_.inputIndicator(i)->isVisibleTo(&pane_);
        return n;
    }

    std::vector<std::string> sent_;
    bool sendResult_ = true;
    events::AlarmOutputPane pane_{
        [this](const std::string& server, int index, bool on) {
            // The index is recorded from zero, while captions count from one: the button that
            // reads "2" sends "a 1 on". Recording comes before the result is returned, so failed
            // sends are listed too.
            sent_.push_back(server + " " + std::to_string(index) + (on ? " on" : " off"));
            return sendResult_;
        },
        [](const std::string&) {}};
};

TEST_F(AlarmOutputPaneTest, AModelTwoShowsFourOutputsAndEightInputsAModelSevenOneAndFour) {
    pane_.resize(260, 260);
    pane_.show();
    EXPECT_EQ(visibleOutputs(), 0);
    select("a", 2);
    EXPECT_EQ(visibleOutputs(), 4);
    EXPECT_EQ(visibleInputs(), 8);
    EXPECT_EQ(pane_.outputButton(1)->accessibleName(), "2");
    // Lit states are set for "a" so that the picture shows them and the switch to "b" has
    // something to clear.
    pane_.setInputState("a", 2, true);
    pane_.setOutputState("a", 3, true);
    events_test::snapshot(pane_, "alarm-output-pane");
    select("b", 7);
    EXPECT_EQ(visibleOutputs(), 1);
    EXPECT_EQ(visibleInputs(), 4);
    EXPECT_FALSE(pane_.inputIndicator(4)->isVisibleTo(&pane_));
    // Input 2 is the one lit for "a", and "b" has four inputs, so the same indicator stays visible
    // and would show a state left over. The text "224" in its style sheet serves as the mark of a
    // lit input.
    EXPECT_FALSE(pane_.inputIndicator(2)->styleSheet().contains("224"))
        << "a's input state is gone";
    // The counts are passed as 4 and 16 on purpose: only the false flag can be what empties the
    // pane.
    pane_.selectServer("c", false, 4, 16);
    EXPECT_EQ(visibleOutputs(), 0) << "no command connection: an empty pane";
}

TEST_F(AlarmOutputPaneTest, InputsAndOutputsShowTheNamesTheConfigurationGivesThem) {
    select("a", 2);
    // The two ways of having no name are both covered: output 1 has an empty string, while input 1
    // lies past the end of a list with one entry.
    pane_.setNames({QStringLiteral("Siren"), QString(), QStringLiteral("Gate Lamp")},
                   {QStringLiteral("Back Door")});
    EXPECT_EQ(pane_.outputButton(0)->text(), QStringLiteral("1 Siren"));
    EXPECT_EQ(pane_.outputButton(0)->accessibleName(), QStringLiteral("1 Siren"));
    EXPECT_EQ(pane_.outputButton(1)->text(), QStringLiteral("2")) << "no name: the number";
    EXPECT_EQ(pane_.inputIndicator(0)->text(), QStringLiteral("1 Back Door"));
    EXPECT_EQ(pane_.inputIndicator(1)->text(), QStringLiteral("2"));
    // Empty lists must take earlier names away, not leave them standing.
    pane_.setNames({}, {});
    EXPECT_EQ(pane_.outputButton(0)->text(), QStringLiteral("1"));
}

TEST_F(AlarmOutputPaneTest, AClickSendsTheToggleAndShowsItPushedAFailedOneSpringsBack) {
    pane_.resize(260, 260);
    pane_.show();
    select("a", 2);
    QPushButton* two = pane_.outputButton(1);
    // Grabbed before the click, as the unpushed colour the pushed one is compared with below.
    const QColor off = centreColour(two);
    QTest::mouseClick(two, Qt::LeftButton);
    EXPECT_EQ(sent_, std::vector<std::string>{"a 1 on"});
    EXPECT_TRUE(two->isChecked());
    const QColor on = centreColour(two);
    EXPECT_GT(on.red(), on.blue()) << "a pushed output is drawn red";
    EXPECT_LT(off.red(), off.blue());
    // The keyboard reaches it too.
    two->setFocus();
    QTest::keyClick(two, Qt::Key_Space);
    EXPECT_EQ(sent_.back(), "a 1 off");
    EXPECT_FALSE(two->isChecked());
    // The output is off at this point, so a toggle that was not undone would leave the button
    // checked.
    sendResult_ = false;
    QTest::mouseClick(two, Qt::LeftButton);
    EXPECT_FALSE(two->isChecked()) << "the send failed: the toggle is undone";
    // A late report of another server changes nothing here.
    pane_.setOutputState("b", 1, true);
    EXPECT_FALSE(two->isChecked());
}

// Each command the pane sends is kept as "command/value/speed", so one list comparison checks
// content, order and number of sends at once.
class PtzPaneTest : public testing::Test {
  protected:
    void SetUp() override {
        pane_.resize(320, 300);
        pane_.show();
        // Keyboard focus needs an active window, and the lost-release cases only mean something if
        // the pane was active before.
        QApplication::setActiveWindow(&pane_);
    }
    QAbstractButton* button(PtzControl c) { return pane_.button(c); }

    std::vector<std::string> sent_;
    std::optional<PtzPad::Target> target_ = PtzPad::Target{"dvr", 0};
    events::PtzPane pane_{
        [this] { return target_; },
        [this](const PtzPad::Target&, uint8_t command, uint8_t value, uint8_t speed) {
            sent_.push_back(std::to_string(command) + "/" + std::to_string(value) + "/" +
                            std::to_string(speed));
            return true;
        }};
};

TEST_F(PtzPaneTest, TheTwoTourButtonsReadTheSameButAreNamedApartAndEveryCaptionFits) {
    EXPECT_EQ(button(PtzControl::TourStart)->text(), QStringLiteral("START"));
    EXPECT_EQ(button(PtzControl::TourStart2)->text(), QStringLiteral("START"));
    EXPECT_EQ(button(PtzControl::TourStart)->accessibleName(), QStringLiteral("Start tour"));
    EXPECT_EQ(button(PtzControl::TourStart2)->accessibleName(), QStringLiteral("Stop tour"));
    // In the dock's column (300 pixels) no caption is cut.
    pane_.resize(pane_.minimumSizeHint().width(), 300);
    EXPECT_LE(pane_.minimumSizeHint().width(), 300);
    // Resizing only schedules some of the layout work; the events are processed so that the widths
    // read below are the final ones.
    QApplication::processEvents();
    for (auto* b : pane_.findChildren<QPushButton*>())
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 4) << b->text().toStdString();
}

TEST_F(PtzPaneTest, TheMouseHoldsAMoveUntilItsRelease) {
    QTest::mousePress(button(PtzControl::Up), Qt::LeftButton);
    // The press alone sends the move, command 2 at speed 60. The release then sends command 1, the
    // stop, at the same speed.
    EXPECT_EQ(sent_, std::vector<std::string>{"2/0/60"});
    QTest::mouseRelease(button(PtzControl::Up), Qt::LeftButton);
    EXPECT_EQ(sent_, (std::vector<std::string>{"2/0/60", "1/0/60"}));
    sent_.clear();
    // Changing the speed sends nothing by itself. It lowers 60 to 50, shown as "x5", and the
    // commands after it carry 50.
    QTest::mouseClick(button(PtzControl::SpeedDown), Qt::LeftButton);
    EXPECT_EQ(pane_.speedText()->text(), "x5");
    QTest::mouseClick(button(PtzControl::ZoomIn), Qt::LeftButton);
    // The box index is not the value sent: preset index 16 goes out as 17, and tour index 4 as 20.
    // Neither is followed by a stop, unlike the zoom click before them.
    pane_.presetBox()->setCurrentIndex(16);
    QTest::mouseClick(button(PtzControl::PresetGoto), Qt::LeftButton);
    pane_.tourBox()->setCurrentIndex(4);
    QTest::mouseClick(button(PtzControl::TourStart), Qt::LeftButton);
    EXPECT_EQ(sent_,
              (std::vector<std::string>{"1/0/50", "10/0/50", "1/0/50", "22/17/50", "29/20/50"}));
    events_test::snapshot(pane_, "ptz-pane");
}

TEST_F(PtzPaneTest, ArrowKeysMoveWhileHeldAndSpaceHoldsTheFocusedButton) {
    QAbstractButton* zoom = button(PtzControl::ZoomOut);
    // A zoom button gets the focus so that the test shows the arrows steering the camera whichever
    // button is focused.
    zoom->setFocus();
    QTest::keyPress(zoom, Qt::Key_Left);
    QTest::keyPress(zoom, Qt::Key_Left, Qt::NoModifier, -1);  // an ordinary repeat
    // The last argument marks this event as an auto-repeat, which a held key produces. It is sent
    // directly to the button, and neither it nor the second press may send another move: the list
    // below has one move and one stop.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(zoom, &repeat);
    QTest::keyRelease(zoom, Qt::Key_Left);
    EXPECT_EQ(sent_, (std::vector<std::string>{"4/0/60", "1/0/60"}));
    EXPECT_EQ(QApplication::focusWidget(), zoom) << "the arrows do not move the focus";
    sent_.clear();
    QTest::keyPress(zoom, Qt::Key_Space);
    EXPECT_EQ(sent_, std::vector<std::string>{"11/0/60"});
    QTest::keyRelease(zoom, Qt::Key_Space);
    EXPECT_EQ(sent_.back(), "1/0/60");
    // Every control takes the focus by Tab and is named by its visible text
    // (the two tour buttons, both "START", by what they do).
    for (QAbstractButton* b : pane_.findChildren<QAbstractButton*>()) {
        // The policy is a set of flags, so the Tab bit is masked out; a button that also takes
        // focus by click passes.
        EXPECT_EQ(b->focusPolicy() & Qt::TabFocus, Qt::TabFocus) << b->text().toStdString();
        if (b != button(PtzControl::TourStart) && b != button(PtzControl::TourStart2))
            EXPECT_EQ(b->accessibleName(), b->text());
    }
    for (QComboBox* box : pane_.findChildren<QComboBox*>()) {
        EXPECT_EQ(box->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        EXPECT_FALSE(box->accessibleName().isEmpty());
    }
}

TEST_F(PtzPaneTest, ALostReleaseEndsWithAStop) {
    // A second top-level window, there for the first case to activate in place of the pane.
    QLineEdit elsewhere;
    elsewhere.show();
    const struct {
        const char* how;
        std::function<void()> lose;
    } cases[] = {
        {"another window activated",
         [&] {
             QApplication::setActiveWindow(&elsewhere);
             elsewhere.setFocus();
         }},
        {"focus moved within the pane", [&] { pane_.presetBox()->setFocus(); }},
        {"pane hidden", [&] { pane_.hide(); }},
        {"application deactivated",
         [&] { emit qApp->applicationStateChanged(Qt::ApplicationInactive); }},
        {"modal box",
         [&] {
             // The dialog lives only inside this lambda, so it is gone before the next case.
             // Events are processed while it still exists, to let the pane notice it.
             QDialog box(&pane_);
             box.setModal(true);
             box.show();
             QApplication::setActiveWindow(&box);
             box.setFocus();
             QApplication::processEvents();
         }},
    };
    for (const auto& c : cases) {
        // An earlier case may have hidden the pane or made another window active, so each one
        // starts by showing and activating it again.
        pane_.show();
        QApplication::setActiveWindow(&pane_);
        sent_.clear();
        // No release is ever sent in this loop; the stop has to come from the pane itself.
        QTest::mousePress(button(PtzControl::DownRight), Qt::LeftButton);
        ASSERT_EQ(sent_, std::vector<std::string>{"9/0/60"}) << c.how;
        c.lose();
        // Exactly one stop is expected, although one cause can reach the pane as several events,
        // such as a deactivation and a loss of focus.
        EXPECT_EQ(sent_, (std::vector<std::string>{"9/0/60", "1/0/60"})) << c.how;
        EXPECT_FALSE(pane_.pad().isHeld()) << c.how;
        EXPECT_FALSE(button(PtzControl::DownRight)->isDown()) << c.how;
    }
}

TEST(PropertiesPaneTest, ShowsCategoriesExpandedAndReadOnly) {
    events::PropertiesPane pane;
    pane.resize(280, 420);
    pane.show();
    DVR::Config config;
    config.system.name = "Front DVR";
    ASSERT_TRUE(pane.showSheet(events::cameraProperties(0, config, true)));
    QTreeWidget* tree = pane.tree();
    // Stops the test here on a wrong count, because the lines below go through the items'
    // pointers.
    ASSERT_EQ(tree->topLevelItemCount(), 9);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "System");
    // Column 0 holds the key and column 1 the value.
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(1), "Front DVR");
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        EXPECT_TRUE(tree->topLevelItem(i)->isExpanded());
        for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
            EXPECT_FALSE(tree->topLevelItem(i)->child(j)->flags() & Qt::ItemIsEditable);
    }
    // Checked besides the item flags: the view must not open an editor, whatever an item allows.
    EXPECT_EQ(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
    events_test::snapshot(pane, "properties-pane");
}

TEST(PropertiesPaneTest, InANarrowDockTheValuesKeepHalfTheWidth) {
    events::PropertiesPane pane;
    pane.resize(190, 420);
    pane.show();
    DVR::Config config;
    config.system.name = "Warehouse";
    ASSERT_TRUE(pane.showSheet(events::cameraProperties(0, config, true)));
    QApplication::processEvents();
    QTreeWidget* tree = pane.tree();
    // The extra pixel allows for rounding when the viewport's width is odd.
    EXPECT_LE(tree->columnWidth(0), tree->viewport()->width() / 2 + 1);
    EXPECT_GE(tree->viewport()->width() - tree->columnWidth(0),
              tree->fontMetrics().horizontalAdvance(QStringLiteral("Warehouse")));
    // A wide dock gives the keys what they need.
    pane.resize(600, 420);
    QApplication::processEvents();
    // Sizes the column to its contents to learn the width the keys need. The later resize to 601
    // makes the pane work out the width itself, and it must arrive at the same figure; the size
    // has to change for a resize event to come.
    tree->resizeColumnToContents(0);
    const int wanted = tree->columnWidth(0);
    pane.resize(601, 420);
    QApplication::processEvents();
    EXPECT_EQ(tree->columnWidth(0), wanted);
}

// Rows are inserted while showSheet() is still filling the tree, so the connected lambda calls it
// again from inside itself. The inner call must return false.
TEST(PropertiesPaneTest, ARequestWhileRefillingIsDropped) {
    events::PropertiesPane pane;
    // Starts as true so that the check below also fails if the signal never fires.
    bool nestedResult = true;
    int nested = 0;
    QObject::connect(pane.tree()->model(), &QAbstractItemModel::rowsInserted, &pane, [&] {
        // The counter limits the attempt to the first insertion, so the lambda cannot keep
        // nesting.
        if (nested++ == 0) nestedResult = pane.showSheet(events::paneProperties(1, 3));
    });
    ASSERT_TRUE(pane.showSheet(events::alarmOutProperties(DVR::AlarmOut())));
    EXPECT_FALSE(nestedResult);
    // The outer sheet must be complete and alone: one category, with its own "Duration" as the
    // first key.
    ASSERT_EQ(pane.tree()->topLevelItemCount(), 1);
    EXPECT_EQ(pane.tree()->topLevelItem(0)->child(0)->text(0), "Duration");
}

}  // namespace
