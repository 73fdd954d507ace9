/*
 * Shows a recorder's archive as a calendar and a time bar, and turns clicks on them into signals;
 * it requests no data and plays nothing itself. The model decides what a click or an arriving
 * reply means, and the widgets are then redrawn from it. Choosing a month or day emits a request,
 * and the reply comes back through onMonthData or onRecordMap, where the model may turn it down.
 * Time bar positions are seconds of the shown day, which shownDayStart ties to epoch seconds for
 * seeking, thumbnails, the playhead and the clip range. Handlers therefore update the model first
 * and the widgets after it.
 */
#include "playback/CSearchPane.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <functional>

#include "playback/CDvrCalendar.h"
#include "playback/CDvrMap.h"
#include "playback/CHoverButton.h"
#include "playback/ClipRangeBar.h"
#include "playback/TimeBarLegend.h"

using playback::CalendarModel;
using playback::SearchCache;

namespace {

struct ButtonSpec {
    const char* caption;
    const char* tip;
};

// Row i gives the caption and tip of the button whose picture is transportBitmap(i) and whose
// click emits transportClicked(i), so the rows must stay in the order of the button constants.
constexpr ButtonSpec kButtonSpecs[CSearchPane::kButtons] = {
    {"|<", "PREV"}, {"<", "REW"}, {"ST", "STOP"}, {"||", "PAUSE"}, {">", "FF"}, {">|", "NEXT"},
};

// The same blue is written out again in the pane's style sheet; change both together, or the
// button faces stand out from the form.
const QColor kForm(44, 70, 112);
const QColor kLit(89, 130, 201);

// A button's two pictures side by side: normal on the left, highlighted on
// the right, each with the glyph of its command.
QPixmap buttonBitmap(const std::function<void(QPainter&, const QRectF&)>& glyph) {
    const int w = 34, h = 26;
    QPixmap bitmap(2 * w, h);
    bitmap.fill(Qt::transparent);
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::Antialiasing);
    for (int half = 0; half < 2; ++half) {
        // The half-pixel inset puts the one-pixel outline on pixel centres, so it stays sharp
        // under antialiasing. The second box starts at x = 34.5, inside the right half.
        const QRectF box(half * w + 0.5, 0.5, w - 1.0, h - 1.0);
        p.setPen(QColor(170, 190, 225));
        p.setBrush(half == 0 ? kForm : kLit);
        p.drawRoundedRect(box, 4, 4);
        // The glyph callbacks set neither pen nor brush; they rely on this white fill without an
        // outline.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The box is 33 x 25, so the glyph gets 13 x 11 pixels. The offsets in the glyph code
        // below are chosen for that size.
        glyph(p, box.adjusted(10, 7, -10, -7));
    }
    return bitmap;
}

// The tip lies at mid-height on the right or left edge of the rectangle, and the opposite edge is
// the base. It fills with whatever brush the painter has.
void triangle(QPainter& p, const QRectF& r, bool right) {
    const QPolygonF points =
        right ? QPolygonF{r.topLeft(), QPointF(r.right(), r.center().y()), r.bottomLeft()}
              : QPolygonF{r.topRight(), QPointF(r.left(), r.center().y()), r.bottomRight()};
    p.drawPolygon(points);
}

QPixmap transportBitmap(int button) {
    return buttonBitmap([button](QPainter& p, const QRectF& r) {
        const qreal bar = 3;
        switch (button) {
            case CSearchPane::kStepBackward:
                p.drawRect(QRectF(r.left(), r.top(), bar, r.height()));
                // The bar takes 3 of the 13 pixels and one is left as a gap, so the triangle is 9
                // wide. Step forward mirrors this.
                triangle(p, r.adjusted(bar + 1, 0, 0, 0), false);
                break;
            case CSearchPane::kPlayBackward:
                triangle(p, r.adjusted(2, 0, -2, 0), false);
                break;
            case CSearchPane::kStop:
                p.drawRect(r.adjusted(1, 0, -1, 0));
                break;
            case CSearchPane::kPause:
                // In the 13-pixel box the two bars cover 1 to 5 and 8 to 12, leaving a gap of 3
                // between them.
                p.drawRect(QRectF(r.left() + 1, r.top(), 4, r.height()));
                p.drawRect(QRectF(r.right() - 5, r.top(), 4, r.height()));
                break;
            case CSearchPane::kPlayForward:
                triangle(p, r.adjusted(2, 0, -2, 0), true);
                break;
            case CSearchPane::kStepForward:
                triangle(p, r.adjusted(0, 0, -bar - 1, 0), true);
                p.drawRect(QRectF(r.right() - bar, r.top(), bar, r.height()));
                break;
            default:
                break;
        }
    });
}

QPixmap pageBitmap(bool next) {
    return buttonBitmap(
        [next](QPainter& p, const QRectF& r) { triangle(p, r.adjusted(3, 0, -3, 0), next); });
}

// The backdrops of the calendar and of the time bar's header and channel
// rows: the form's blue, darker towards the bottom; the texts on them white.
QPixmap backdrop(const QColor& top, const QColor& bottom) {
    QPixmap picture(64, 64);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 0, 64);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(picture.rect(), g);
    return picture;
}

QPixmap calendarPicture() {
    // The weekday row keeps the calendar's header colour.
    QPixmap picture(70, 70);
    QPainter p(&picture);
    // The gradient starts at y = 10 because the top 10 of the 70 pixel rows are painted over with
    // the header colour, which has to be filled last.
    QLinearGradient g(0, 10, 0, 70);
    g.setColorAt(0, QColor(58, 88, 138));
    g.setColorAt(1, QColor(34, 56, 94));
    p.fillRect(picture.rect(), g);
    p.fillRect(QRect(0, 0, 70, 10), CDvrCalendar::headerFill());
    return picture;
}

}  // namespace

CSearchPane::CSearchPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("searchPane"));
    setAccessibleName(QStringLiteral("Search"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // sheet's selectors also depend on the object name set above.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#searchPane { background-color: rgb(44, 70, 112); }"
                       "#searchPane QLabel { color: white; }"));

    year_ = new QSpinBox(this);
    year_->setRange(CalendarModel::kFirstYear, CalendarModel::kLastYear);
    year_->setAccessibleName(QStringLiteral("Year"));
    year_->setToolTip(QStringLiteral("Year"));
    month_ = new QComboBox(this);
    for (int m = 1; m <= 12; ++m)
        month_->addItem(QString::number(m));
    month_->setAccessibleName(QStringLiteral("Month"));
    month_->setToolTip(QStringLiteral("Month"));
    calendar_ = new CDvrCalendar(this);
    calendar_->setMinimumSize(196, 126);
    calendar_->setPicture(calendarPicture());
    timeBar_ = new CDvrMap(this);
    timeBar_->setMinimumSize(25 + 24 * 11, 100);
    timeBar_->setPicture(CDvrMap::HeaderPicture, backdrop(QColor(30, 50, 86), QColor(22, 38, 66)));
    timeBar_->setPicture(CDvrMap::ChannelAreaPicture, backdrop(kForm, QColor(34, 56, 94)));
    selection_ = new QLabel(this);
    // Screen readers read what the labels show; what they are is the description.
    selection_->setAccessibleDescription(QStringLiteral("Search start"));
    selection_->setMinimumWidth(120);
    status_ = new QLabel(this);
    status_->setAccessibleDescription(QStringLiteral("Playback status"));
    status_->setMinimumWidth(50);

    // The index is captured by value, so each button keeps its own number after the loop has
    // ended.
    for (int i = 0; i < kButtons; ++i) {
        auto* b = new CHoverButton(QString::fromLatin1(kButtonSpecs[i].caption), this);
        b->setToolTipText(QString::fromLatin1(kButtonSpecs[i].tip));
        b->setBitmap(transportBitmap(i));
        connect(b, &CHoverButton::clicked, this, [this, i] { emit transportClicked(i); });
        buttons_[size_t(i)] = b;
    }
    previousPage_ = new CHoverButton(QStringLiteral("<"), this);
    previousPage_->setToolTipText(QStringLiteral("Previous channels"));
    nextPage_ = new CHoverButton(QStringLiteral(">"), this);
    nextPage_->setToolTipText(QStringLiteral("Next channels"));
    previousPage_->setBitmap(pageBitmap(false));
    nextPage_->setBitmap(pageBitmap(true));
    // Paging goes straight to the time bar; the pane and its model take no part in it.
    connect(previousPage_, &CHoverButton::clicked, timeBar_, &CDvrMap::previousPage);
    connect(nextPage_, &CHoverButton::clicked, timeBar_, &CDvrMap::nextPage);

    auto* left = new QVBoxLayout;
    auto* date = new QHBoxLayout;
    date->addWidget(year_, 1);
    date->addWidget(month_);
    left->addLayout(date);
    left->addWidget(calendar_, 1);

    // The time bar and its colours' key, the clip's range; under them the
    // channel pages with the start time and the playback state, then the
    // transport buttons.
    auto* right = new QVBoxLayout;
    right->addWidget(timeBar_, 1);
    // The colours' key and the clip to export.
    auto* legend = new TimeBarLegend(this);
    right->addWidget(legend);
    clipRange_ = new ClipRangeBar(this);
    right->addWidget(clipRange_);
    auto* info = new QHBoxLayout;
    info->addWidget(previousPage_);
    info->addWidget(nextPage_);
    info->addWidget(selection_, 1);
    info->addWidget(status_);
    right->addLayout(info);
    auto* controls = new QHBoxLayout;
    controls->addStretch(1);
    for (CHoverButton* b : buttons_)
        controls->addWidget(b);
    controls->addStretch(1);
    right->addLayout(controls);

    // In a narrow dock the calendar stands above the time bar; in a wide one
    // beside it.
    layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout_->setContentsMargins(6, 6, 6, 6);
    layout_->addLayout(left);
    layout_->addLayout(right, 1);

    // The widgets take their first values from the model here, before the year, month and calendar
    // signals are connected below.
    syncCalendar();
    updateSelection();

    // The part that did not change is read from the model, not from the other widget. The month
    // list counts from 0, hence the index + 1 in the next connection.
    connect(year_, &QSpinBox::valueChanged, this,
            [this](int year) { changeMonth(year, model_.calendar().month()); });
    connect(month_, &QComboBox::activated, this,
            [this](int index) { changeMonth(model_.calendar().year(), index + 1); });
    connect(calendar_, &CDvrCalendar::monthChanged, this, &CSearchPane::changeMonth);
    connect(calendar_, &CDvrCalendar::dayClicked, this, &CSearchPane::dayClicked);
    connect(timeBar_, &CDvrMap::selectionChanged, this, &CSearchPane::timeSelected);
    connect(timeBar_, &CDvrMap::minuteChosen, this, &CSearchPane::timeSelected);

    // The time bar as a timeline, in instants of the shown day.
    connect(timeBar_, &CDvrMap::seekRequested, this, [this](int second) {
        // With no day shown the start is -1, and adding the second to it would give a time in
        // 1970, so nothing is emitted.
        if (shownDayStart() >= 0) emit seekRequested(shownDayStart() + second);
    });
    connect(timeBar_, &CDvrMap::hovered, this, [this](int channel, int second, const QPoint& at) {
        // Thumbnails also need an attached server, since a day alone does not say whose pictures
        // to fetch.
        if (shownDayStart() >= 0 && !attached().empty())
            emit thumbnailWanted(channel, shownDayStart() + second, at);
    });
    connect(timeBar_, &CDvrMap::hoverLeft, this, &CSearchPane::thumbnailHidden);
    connect(timeBar_, &CDvrMap::rangeSelected, this, [this](int from, int to) {
        if (shownDayStart() < 0) return;
        clipRange_->setRange(QDateTime::fromSecsSinceEpoch(shownDayStart() + from),
                             QDateTime::fromSecsSinceEpoch(shownDayStart() + to));
    });
    connect(clipRange_, &ClipRangeBar::rangeEdited, this, &CSearchPane::showClipRange);
    connect(clipRange_, &ClipRangeBar::exportRequested, this,
            [this](const QDateTime& from, const QDateTime& to) {
                emit exportRequested(from.toSecsSinceEpoch(), to.toSecsSinceEpoch());
            });
}

// Local midnight of the selected day in epoch seconds, or -1 when no day is selected or the date
// does not exist, such as 31 February. Callers must test for a negative result before adding to
// it.
int64_t CSearchPane::shownDayStart() const {
    const int day = model_.selectedDay();
    if (day == 0) return -1;
    const QDate date(model_.calendar().year(), model_.calendar().month(), day);
    return date.isValid() ? QDateTime(date, QTime(0, 0)).toSecsSinceEpoch() : -1;
}

// Takes the playback clock in milliseconds and passes on the second of the shown day: 90,500 ms
// after midnight gives 90. A clock of 0, no shown day, or a time on another day gives -1 instead.
void CSearchPane::setPlayhead(int64_t ms) {
    const int64_t start = shownDayStart();
    const int64_t second = ms / 1000 - start;
    timeBar_->setPlayhead(ms > 0 && start >= 0 && second >= 0 &&
                                  second < playback::TimelineModel::kSecondsPerDay
                              ? int(second)
                              : -1);
}

// Cuts the clip's range to the shown day. A clip from 23:00 the evening before until 01:00 gives
// from = -3600 and to = 3600, and is drawn from 0 to 3600. A clip that ends at or before midnight,
// begins after the day, or is empty or reversed passes -1, -1. It has to run again whenever the
// shown day changes.
void CSearchPane::showClipRange() {
    const int64_t start = shownDayStart();
    const int64_t from = clipRange_->from().toSecsSinceEpoch() - start;
    const int64_t to = clipRange_->to().toSecsSinceEpoch() - start;
    const int64_t day = playback::TimelineModel::kSecondsPerDay;
    if (start < 0 || to <= 0 || from >= day || to <= from)
        timeBar_->setRange(-1, -1);
    else
        timeBar_->setRange(int(std::max<int64_t>(from, 0)), int(std::min(to, day)));
}

void CSearchPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QBoxLayout::Direction direction =
        width() >= kSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Setting the direction invalidates the layout, so it is done only when the width has crossed
    // the threshold, not on every resize.
    if (layout_->direction() != direction) layout_->setDirection(direction);
}

// The model is attached first because the calendar, the channel count and the selected day are all
// read from it. If a day is already selected, its rows are refilled from the cached minute maps
// without a new request, and channels with an empty map are skipped.
void CSearchPane::attach(const std::string& server, const SearchCache& cache, int cameraCount) {
    model_.attach(server, cache, cameraCount);
    syncCalendar();
    timeBar_->clear();
    timeBar_->setChannelCount(model_.timeBar().channelCount());
    if (model_.selectedDay() != 0) {
        for (int ch = 0; ch < SearchCache::kChannels; ++ch) {
            const std::vector<uint8_t>& map = cache.minuteMap(ch);
            if (!map.empty()) timeBar_->fillChannel(ch, map.data(), map.size());
        }
        // Must follow the filling, since the first recorded column is found from the rows just
        // drawn.
        timeBar_->setSelectedHour(timeBar_->firstRecordedColumn());
    }
    followTimeBar();
    clipRange_->setAttached(true);
    showClipRange();
}

// Detaching the model first lets syncCalendar and updateSelection show its detached state. The
// playhead and the range are reset separately from clear().
void CSearchPane::detach() {
    model_.detach();
    syncCalendar();
    timeBar_->clear();
    timeBar_->setPlayhead(-1);
    timeBar_->setRange(-1, -1);
    clipRange_->setAttached(false);
    setPlaybackStatus(QString());
    updateSelection();
}

// Moves the pane to a month without emitting anything: the caller gets the request, if the model
// has one, and must send it. An out-of-range year or month returns nullopt and changes nothing.
std::optional<playback::SearchPaneModel::MonthRequest> CSearchPane::showMonth(int year, int month) {
    if (year < CalendarModel::kFirstYear || year > CalendarModel::kLastYear || month < 1 ||
        month > 12)
        return std::nullopt;
    // A year change moves to that month of the year; the month change then
    // clears what belonged to the month shown before (the selected day, its
    // marks and its time bar).
    model_.setYear(year);
    std::optional<playback::SearchPaneModel::MonthRequest> request = model_.setMonth(month);
    syncCalendar();
    timeBar_->clear();
    timeBar_->setChannelCount(model_.timeBar().channelCount());
    updateSelection();
    return request;
}

// Shared by the year box, the month list and the calendar's own month change. If the model is
// already on that month, the widgets are only brought back in line and no request goes out.
void CSearchPane::changeMonth(int year, int month) {
    if (year == model_.calendar().year() && month == model_.calendar().month()) {
        syncCalendar();  // the widgets may have moved on their own
        return;
    }
    if (const auto request = showMonth(year, month))
        emit monthRequested(request->year, request->month);
}

void CSearchPane::dayClicked(int day) {
    const std::optional<playback::SearchPaneModel::DayRequest> request = model_.dayClicked(day);
    if (model_.selectedDay() != day) return;  // a day without recordings
    // The old day's rows go before the new day's maps come.
    const int hour = timeBar_->model().selectedHour();
    // The cursor's hour is read before the rows are cleared and put back afterwards, so the same
    // hour stays chosen on the new day until a record map arrives.
    timeBar_->clear();
    timeBar_->setSelectedHour(hour);
    calendar_->setChosenDay(day);
    followTimeBar();
    showClipRange();
    // Emitted last, so a slot that answers at once finds the bar already cleared for the new day.
    // Without a request from the model nothing is sent.
    if (request) emit dayRequested(request->year, request->month, request->day);
}

void CSearchPane::timeSelected(int hour, int minute) {
    model_.timeSelected(hour, minute);
    updateSelection();
}

void CSearchPane::onMonthData(const std::string& server, int year, int month,
                              const uint8_t marks[31], SearchCache& cache) {
    // The model compares the reply with its own state; the marks reach the calendar only if it
    // accepts them.
    if (model_.onMonthData(server, year, month, marks, cache)) calendar_->setMarks(marks);
}

void CSearchPane::onRecordMap(const std::string& server, int year, int month, int day,
                              int channel1Based, const uint8_t* records, size_t size,
                              int cameraCount, SearchCache& cache) {
    // When the model turns the map down, the bar keeps its rows and cursor.
    if (!model_.onRecordMap(server, year, month, day, channel1Based, records, size, cameraCount,
                            cache))
        return;
    // The model may have changed its channel count while taking the map in; the bar must match
    // before the row is filled.
    if (timeBar_->model().channelCount() != model_.timeBar().channelCount())
        timeBar_->setChannelCount(model_.timeBar().channelCount());
    // Replies count channels from 1 and the bar's rows from 0, so channel 1 fills row 0.
    timeBar_->fillChannel(channel1Based - 1, records, size);
    // Each accepted map moves the cursor to the earliest recorded column over the channels filled
    // so far, and the start time follows it.
    timeBar_->setSelectedHour(timeBar_->firstRecordedColumn());
    followTimeBar();
}

void CSearchPane::setPlaybackStatus(const QString& text) {
    status_->setText(text);
    // An empty label would leave a screen reader with nothing to say, so the name falls back to a
    // fixed text.
    status_->setAccessibleName(text.isEmpty() ? QStringLiteral("Playback status") : text);
}

QString CSearchPane::selectionText() const {
    return selection_->text();
}

QString CSearchPane::statusText() const {
    return status_->text();
}

// Copies month, marks and chosen day from the model into the widgets, never the other way.
void CSearchPane::syncCalendar() {
    const CalendarModel& c = model_.calendar();
    calendar_->setMonth(c.year(), c.month());
    std::array<uint8_t, 31> marks{};
    for (int d = 1; d <= 31; ++d)
        marks[size_t(d - 1)] = c.marked(d) ? 1 : 0;
    calendar_->setMarks(marks.data());
    calendar_->setChosenDay(model_.selectedDay());
    // Without the blocker, setValue would emit valueChanged and run changeMonth in the middle of
    // this update. Both blockers last until the function returns.
    const QSignalBlocker yearBlock(year_);
    const QSignalBlocker monthBlock(month_);
    year_->setValue(c.year());
    month_->setCurrentIndex(c.month() - 1);
}

void CSearchPane::followTimeBar() {
    // The bar reports its selection when it repaints, which a hidden dock
    // never does: the start follows the cursor at once.
    if (model_.selectedDay() != 0)
        model_.timeSelected(timeBar_->model().selectedHour(), timeBar_->model().selectedMinute());
    updateSelection();
}

void CSearchPane::updateSelection() {
    selection_->setText(QString::fromStdString(model_.selectionText()));
    selection_->setAccessibleName(selection_->text().isEmpty() ? QStringLiteral("Search start")
                                                               : selection_->text());
}
