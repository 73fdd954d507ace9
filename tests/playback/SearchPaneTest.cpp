// The search pane as a widget, offscreen: its calendar and time bar follow
// the attached server's replies and the user's choices, and it asks for what
// the user chose.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>

#include <QComboBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <array>
#include <vector>

#include "playback/CDvrCalendar.h"
#include "playback/CDvrMap.h"
#include "playback/CHoverButton.h"
#include "playback/CSearchPane.h"

namespace {

using playback::SearchCache;

// One channel's minute map: data from `from` to `to` (minutes of the day,
// `to` excluded) with the type bits.
std::vector<uint8_t> minuteMap(int from, int to, int type) {
    std::vector<uint8_t> map(SearchCache::kMapSize, 0);
    for (int m = 0; m < 1440; ++m) {
        uint8_t* r = map.data() + size_t(m) * 12;
        r[2] = uint8_t(m / 60);
        r[3] = uint8_t(m % 60);
        if (m >= from && m < to) {
            r[0] = 1;
            r[11] = uint8_t(type);
        }
    }
    return map;
}

std::array<uint8_t, 31> marksOn(int day) {
    std::array<uint8_t, 31> marks{};
    marks[size_t(day - 1)] = 1;
    return marks;
}

class SearchPaneTest : public ::testing::Test {
  protected:
    SearchPaneTest() {
        pane_.resize(900, 200);
        pane_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&pane_));
    }
    // Attached to "1", showing 2025-03 with day 10 marked and clicked.
    void showDay10() {
        pane_.attach("1", cache1_, 4);
        pane_.showMonth(2025, 3);
        pane_.onMonthData("1", 2025, 3, marksOn(10).data(), cache1_);
        clickDay(10);
    }
    void clickDay(int day) {
        CDvrCalendar* c = pane_.calendar();
        int row = 0, column = 0;
        ASSERT_TRUE(c->model().cellOf(day, &row, &column));
        QTest::mouseClick(c, Qt::LeftButton, {},
                          QPoint(column * (c->width() / 7) + c->width() / 14,
                                 (row + 1) * (c->height() / 7) + c->height() / 14));
    }

    CSearchPane pane_;
    SearchCache cache1_, cache2_;
};

TEST_F(SearchPaneTest, RepliesAreDrawnOnlyForTheAttachedServerAndTheDayOnScreen) {
    QSignalSpy days(&pane_, &CSearchPane::dayRequested);
    showDay10();
    ASSERT_EQ(days.count(), 1);
    EXPECT_EQ(days.takeFirst(), (QList<QVariant>{2025, 3, 10}));
    EXPECT_EQ(pane_.selectionText(), QStringLiteral("2025-03-10 00:00"));

    const std::vector<uint8_t> map = minuteMap(7 * 60 + 30, 8 * 60, 1);
    // Another server's reply, and one of another day, are cached, not drawn.
    pane_.onRecordMap("2", 2025, 3, 10, 1, map.data(), map.size(), 4, cache2_);
    pane_.onRecordMap("1", 2025, 3, 11, 1, map.data(), map.size(), 4, cache1_);
    EXPECT_EQ(pane_.timeBar()->model().cell(0, 7, 30), -1);
    EXPECT_FALSE(cache2_.minuteMap(0).empty());
    // The attached server's reply for the day on screen fills the bar and
    // moves the cursor to its first recorded hour.
    pane_.onRecordMap("1", 2025, 3, 10, 1, map.data(), map.size(), 4, cache1_);
    EXPECT_EQ(pane_.timeBar()->model().cell(0, 7, 30), 1);
    EXPECT_EQ(pane_.timeBar()->model().selectedHour(), 7);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pane_.selectionText() == QStringLiteral("2025-03-10 07:00"); }));

    // A month reply of another month than the one shown is not drawn (an
    // earlier request's late reply; it would overwrite the server's cache).
    SearchCache late;
    pane_.onMonthData("1", 2025, 4, marksOn(3).data(), late);
    EXPECT_FALSE(pane_.calendar()->model().marked(3));
    EXPECT_TRUE(pane_.calendar()->model().marked(10));

    // Switching to server 2 and back: each brings its own marks and rows.
    pane_.attach("2", cache2_, 8);
    EXPECT_FALSE(pane_.calendar()->model().marked(10));
    EXPECT_EQ(pane_.timeBar()->model().channelCount(), 8);
    pane_.attach("1", cache1_, 4);
    EXPECT_TRUE(pane_.calendar()->model().marked(10));
    EXPECT_EQ(pane_.timeBar()->model().cell(0, 7, 30), 1);
    EXPECT_EQ(pane_.selectionText(), QStringLiteral("2025-03-10 07:00"));
}

TEST_F(SearchPaneTest, AYearOrMonthChangeClearsTheDayAndAsksForTheNewMonth) {
    showDay10();
    const std::vector<uint8_t> map = minuteMap(600, 660, 2);
    pane_.onRecordMap("1", 2025, 3, 10, 1, map.data(), map.size(), 4, cache1_);
    ASSERT_EQ(pane_.timeBar()->model().cell(0, 10, 0), 2);

    QSignalSpy months(&pane_, &CSearchPane::monthRequested);
    // The year: the same month of 2024; the day of 2025 is no longer chosen.
    pane_.yearBox()->setValue(2024);
    ASSERT_EQ(months.count(), 1);
    EXPECT_EQ(months.takeFirst(), (QList<QVariant>{2024, 3}));
    EXPECT_EQ(pane_.calendar()->model().year(), 2024);
    EXPECT_FALSE(pane_.calendar()->model().marked(10));
    EXPECT_EQ(pane_.timeBar()->model().cell(0, 10, 0), -1);
    EXPECT_TRUE(pane_.selectionText().isEmpty());
    EXPECT_FALSE(pane_.model().searchStart().has_value());

    // The month combo.
    pane_.monthBox()->setCurrentIndex(6);
    emit pane_.monthBox()->activated(6);
    ASSERT_EQ(months.count(), 1);
    EXPECT_EQ(months.takeFirst(), (QList<QVariant>{2024, 7}));
    EXPECT_EQ(pane_.calendar()->model().month(), 7);

    // Detached, nothing is asked for and an unmarked day does nothing.
    pane_.detach();
    QSignalSpy days(&pane_, &CSearchPane::dayRequested);
    pane_.yearBox()->setValue(2023);
    EXPECT_EQ(months.count(), 0);
    clickDay(5);
    EXPECT_EQ(days.count(), 0);
}

TEST_F(SearchPaneTest, TheButtonsNameTheirCommandsAndTheMinuteViewPicksTheStart) {
    QSignalSpy transport(&pane_, &CSearchPane::transportClicked);
    const char* names[] = {"PREV", "REW", "STOP", "PAUSE", "FF", "NEXT"};
    for (int b = 0; b < CSearchPane::kButtons; ++b) {
        CHoverButton* button = pane_.button(CSearchPane::Button(b));
        EXPECT_EQ(button->accessibleName(), QString::fromLatin1(names[b]));
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    }
    ASSERT_EQ(transport.count(), CSearchPane::kButtons);
    for (int b = 0; b < CSearchPane::kButtons; ++b)
        EXPECT_EQ(transport.at(b).at(0).toInt(), b);

    showDay10();
    const std::vector<uint8_t> map = minuteMap(10 * 60 + 35, 10 * 60 + 40, 1);
    pane_.onRecordMap("1", 2025, 3, 10, 1, map.data(), map.size(), 4, cache1_);
    // Enter on hour 10 opens its minutes at the first recorded one: 10:35.
    CDvrMap* bar = pane_.timeBar();
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Return);
    ASSERT_TRUE(bar->model().minuteView());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pane_.selectionText() == QStringLiteral("2025-03-10 10:35"); }));
    const auto start = pane_.model().searchStart();
    ASSERT_TRUE(start.has_value());
    Zu::DateTime expected;
    expected.setCalendar(2025, 3, 10, 10, 35, 0, 0, false);
    EXPECT_EQ(start->positionMs, int64_t(expected.seconds()) * 1000);
}

// What a screen reader gets: the labels' own texts, the days and hours that
// hold recordings.
TEST_F(SearchPaneTest, ScreenReadersGetTheShownTextsAndWhatIsRecorded) {
    auto nameOf = [](QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(QAccessible::Name) : QString();
    };
    auto descriptionOf = [](QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(QAccessible::Description) : QString();
    };
    showDay10();
    const std::vector<uint8_t> map = minuteMap(2 * 60 + 10, 5 * 60 + 50, 1);
    pane_.onRecordMap("1", 2025, 3, 10, 1, map.data(), map.size(), 4, cache1_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return descriptionOf(pane_.timeBar()).contains(QStringLiteral("CH 1")); }));
    EXPECT_EQ(descriptionOf(pane_.timeBar()), QStringLiteral("Recorded hours: CH 1 02-05"));
    EXPECT_TRUE(descriptionOf(pane_.calendar()).contains(QStringLiteral("Recorded days: ")))
        << descriptionOf(pane_.calendar()).toStdString();
    EXPECT_TRUE(descriptionOf(pane_.calendar()).contains(QStringLiteral("10")));

    QLabel* status = pane_.findChild<QLabel*>(QString(), Qt::FindChildrenRecursively);
    ASSERT_NE(status, nullptr);
    pane_.setPlaybackStatus(QStringLiteral("> x2"));
    bool found = false;
    for (QLabel* l : pane_.findChildren<QLabel*>())
        if (l->text() == QStringLiteral("> x2")) {
            EXPECT_EQ(nameOf(l), QStringLiteral("> x2"));
            EXPECT_EQ(descriptionOf(l), QStringLiteral("Playback status"));
            found = true;
        } else if (l->text() == pane_.selectionText() && !l->text().isEmpty()) {
            EXPECT_EQ(nameOf(l), pane_.selectionText());
            EXPECT_EQ(descriptionOf(l), QStringLiteral("Search start"));
        }
    EXPECT_TRUE(found);
}

}  // namespace
