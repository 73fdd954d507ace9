#include "playback/CSearchPane.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "playback/CDvrCalendar.h"
#include "playback/CDvrMap.h"
#include "playback/CHoverButton.h"

using playback::CalendarModel;
using playback::SearchCache;

namespace {

struct ButtonSpec {
    const char* caption;
    const char* tip;
};

constexpr ButtonSpec kButtonSpecs[CSearchPane::kButtons] = {
    {"|<", "PREV"}, {"<", "REW"}, {"ST", "STOP"}, {"||", "PAUSE"}, {">", "FF"}, {">|", "NEXT"},
};

}  // namespace

CSearchPane::CSearchPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("searchPane"));
    setAccessibleName(QStringLiteral("Search"));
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
    timeBar_ = new CDvrMap(this);
    timeBar_->setMinimumSize(25 + 24 * 12, 100);
    selection_ = new QLabel(this);
    selection_->setAccessibleName(QStringLiteral("Search start"));
    selection_->setMinimumWidth(120);
    status_ = new QLabel(this);
    status_->setAccessibleName(QStringLiteral("Playback status"));
    status_->setMinimumWidth(50);

    for (int i = 0; i < kButtons; ++i) {
        auto* b = new CHoverButton(QString::fromLatin1(kButtonSpecs[i].caption), this);
        b->setToolTipText(QString::fromLatin1(kButtonSpecs[i].tip));
        connect(b, &CHoverButton::clicked, this, [this, i] { emit transportClicked(i); });
        buttons_[size_t(i)] = b;
    }
    previousPage_ = new CHoverButton(QStringLiteral("<"), this);
    previousPage_->setToolTipText(QStringLiteral("Previous channels"));
    nextPage_ = new CHoverButton(QStringLiteral(">"), this);
    nextPage_->setToolTipText(QStringLiteral("Next channels"));
    connect(previousPage_, &CHoverButton::clicked, timeBar_, &CDvrMap::previousPage);
    connect(nextPage_, &CHoverButton::clicked, timeBar_, &CDvrMap::nextPage);

    auto* left = new QVBoxLayout;
    auto* date = new QHBoxLayout;
    date->addWidget(year_, 1);
    date->addWidget(month_);
    left->addLayout(date);
    left->addWidget(calendar_, 1);

    auto* right = new QVBoxLayout;
    auto* bar = new QHBoxLayout;
    bar->addWidget(previousPage_);
    bar->addWidget(timeBar_, 1);
    bar->addWidget(nextPage_);
    right->addLayout(bar, 1);
    auto* controls = new QHBoxLayout;
    controls->addWidget(selection_);
    controls->addWidget(status_);
    controls->addStretch(1);
    for (CHoverButton* b : buttons_)
        controls->addWidget(b);
    controls->addStretch(1);
    right->addLayout(controls);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    syncCalendar();
    updateSelection();

    connect(year_, &QSpinBox::valueChanged, this,
            [this](int year) { changeMonth(year, model_.calendar().month()); });
    connect(month_, &QComboBox::activated, this,
            [this](int index) { changeMonth(model_.calendar().year(), index + 1); });
    connect(calendar_, &CDvrCalendar::monthChanged, this, &CSearchPane::changeMonth);
    connect(calendar_, &CDvrCalendar::dayClicked, this, &CSearchPane::dayClicked);
    connect(timeBar_, &CDvrMap::selectionChanged, this, &CSearchPane::timeSelected);
    connect(timeBar_, &CDvrMap::minuteChosen, this, &CSearchPane::timeSelected);
}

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
        timeBar_->setSelectedHour(timeBar_->firstRecordedColumn());
    }
    followTimeBar();
}

void CSearchPane::detach() {
    model_.detach();
    syncCalendar();
    timeBar_->clear();
    setPlaybackStatus(QString());
    updateSelection();
}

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
    timeBar_->clear();
    timeBar_->setSelectedHour(hour);
    followTimeBar();
    if (request) emit dayRequested(request->year, request->month, request->day);
}

void CSearchPane::timeSelected(int hour, int minute) {
    model_.timeSelected(hour, minute);
    updateSelection();
}

void CSearchPane::onMonthData(const std::string& server, int year, int month,
                              const uint8_t marks[31], SearchCache& cache) {
    if (model_.onMonthData(server, year, month, marks, cache)) calendar_->setMarks(marks);
}

void CSearchPane::onRecordMap(const std::string& server, int year, int month, int day,
                              int channel1Based, const uint8_t* records, size_t size,
                              int cameraCount, SearchCache& cache) {
    if (!model_.onRecordMap(server, year, month, day, channel1Based, records, size, cameraCount,
                            cache))
        return;
    if (timeBar_->model().channelCount() != model_.timeBar().channelCount())
        timeBar_->setChannelCount(model_.timeBar().channelCount());
    timeBar_->fillChannel(channel1Based - 1, records, size);
    timeBar_->setSelectedHour(timeBar_->firstRecordedColumn());
    followTimeBar();
}

void CSearchPane::setPlaybackStatus(const QString& text) {
    status_->setText(text);
}

QString CSearchPane::selectionText() const {
    return selection_->text();
}

QString CSearchPane::statusText() const {
    return status_->text();
}

void CSearchPane::syncCalendar() {
    const CalendarModel& c = model_.calendar();
    calendar_->setMonth(c.year(), c.month());
    std::array<uint8_t, 31> marks{};
    for (int d = 1; d <= 31; ++d)
        marks[size_t(d - 1)] = c.marked(d) ? 1 : 0;
    calendar_->setMarks(marks.data());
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
}
