#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "playback/SearchPaneModel.h"

class CDvrCalendar;
class CDvrMap;
class ClipRangeBar;
class QDateTime;
class CHoverButton;
class QBoxLayout;
class QComboBox;
class QLabel;
class QSpinBox;

// The "Search" dock's content: the front panel of the search view it is
// attached to. The year and month, the month calendar with the days that hold
// recordings, the time bar of the chosen day, the instant a new search starts
// at, the playback status, and the transport and paging buttons.
//
// It knows no recorder: it tells its owner what to ask for (monthRequested,
// dayRequested) and which transport button was pressed, and takes the
// replies (onMonthData, onRecordMap) for the server it is attached to, named
// by a key the owner chooses. User-interface thread only.
class CSearchPane : public QWidget {
    Q_OBJECT

  public:
    enum Button {
        kStepBackward,
        kPlayBackward,
        kStop,
        kPause,
        kPlayForward,
        kStepForward,
        kButtons
    };

    explicit CSearchPane(QWidget* parent = nullptr);

    const playback::SearchPaneModel& model() const { return model_; }
    // The attached server's key; empty when detached.
    const std::string& attached() const { return model_.attached(); }
    // Attaches to a server's search view: the calendar and the time bar are
    // rebuilt from its cache.
    void attach(const std::string& server, const playback::SearchCache& cache, int cameraCount);
    // No server: no marks, an empty time bar, no status.
    void detach();
    // Shows that month (year 1980..2099): the day selection, the marks and
    // the time bar are cleared. The request for it (when attached), or none.
    std::optional<playback::SearchPaneModel::MonthRequest> showMonth(int year, int month);

    // Replies of `server` (its cache is updated whatever is shown).
    void onMonthData(const std::string& server, int year, int month, const uint8_t marks[31],
                     playback::SearchCache& cache);
    void onRecordMap(const std::string& server, int year, int month, int day, int channel1Based,
                     const uint8_t* records, size_t size, int cameraCount,
                     playback::SearchCache& cache);

    // The attached view's playback status ("> x1", "||", ...).
    void setPlaybackStatus(const QString& text);
    // The attached view's played instant (ms since 1970, 0 none): the time
    // bar's playhead when it lies on the shown day.
    void setPlayhead(int64_t ms);
    // The start of the shown day (local midnight, seconds since 1970); -1
    // when no day is chosen.
    int64_t shownDayStart() const;
    ClipRangeBar* clipRange() const { return clipRange_; }

    CDvrCalendar* calendar() const { return calendar_; }
    CDvrMap* timeBar() const { return timeBar_; }
    CHoverButton* button(Button which) const { return buttons_[size_t(which)]; }
    QSpinBox* yearBox() const { return year_; }
    QComboBox* monthBox() const { return month_; }
    QString selectionText() const;
    QString statusText() const;

  signals:
    // The calendar of that month is wanted for the attached server (the year
    // or month changed).
    void monthRequested(int year, int month);
    // The minute maps of that day are wanted (a marked day was clicked).
    void dayRequested(int year, int month, int day);
    // A transport button was pressed (a Button).
    void transportClicked(int button);
    // A click or drag on the time bar: play from that instant (seconds since
    // 1970) if playback runs.
    void seekRequested(int64_t seconds);
    // The pointer rests over a channel's row (0-based) of the shown day at
    // an instant (seconds since 1970); thumbnailHidden when it left.
    void thumbnailWanted(int channel, int64_t seconds, const QPoint& global);
    void thumbnailHidden();
    // "Export…": the clip from `from` to `to` (seconds since 1970).
    void exportRequested(int64_t from, int64_t to);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // From this width on the calendar stands beside the time bar.
    static constexpr int kSideBySideWidth = 620;

    void changeMonth(int year, int month);
    void dayClicked(int day);
    void timeSelected(int hour, int minute);
    // The widgets follow the model's month and marks.
    void syncCalendar();
    // The search start takes the time bar's selection.
    void followTimeBar();
    void updateSelection();
    // The time bar's range from the clip fields, where they lie on the shown day.
    void showClipRange();

    playback::SearchPaneModel model_;
    CDvrCalendar* calendar_ = nullptr;
    CDvrMap* timeBar_ = nullptr;
    ClipRangeBar* clipRange_ = nullptr;
    QSpinBox* year_ = nullptr;
    QComboBox* month_ = nullptr;
    QLabel* selection_ = nullptr;
    QLabel* status_ = nullptr;
    std::array<CHoverButton*, kButtons> buttons_{};
    CHoverButton* previousPage_ = nullptr;
    CHoverButton* nextPage_ = nullptr;
    QBoxLayout* layout_ = nullptr;
};
