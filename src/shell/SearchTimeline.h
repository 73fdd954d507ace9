#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "archive/ThumbnailFetcher.h"
#include "playback/ThumbnailPopup.h"

class CMainFrame;
class CSearchPane;
class QTimer;

namespace playback {
class CSearchCtrl;
}

// The Search dock's time bar as a timeline of the attached search view: the
// playhead follows the view's played instant, a click or drag on the bar
// plays from there, the pointer over a camera's row shows the picture of that
// minute (fetched over a connection of its own, kept per server, camera and
// minute), and "Export…" opens the export of the From/To range.
//
// Thumbnails are fetched during playback too: the recorder serves a second
// search on a second connection. One that refuses it is asked only while
// playback is paused or stopped.
//
// User-interface thread; the fetchers' answers are queued to it.
class SearchTimeline : public QObject {
    Q_OBJECT

  public:
    // The entry id of the view the pane drives (-1 none), and that view's
    // playback control (null none); asked afresh each time.
    using AttachedEntry = std::function<int()>;
    using AttachedControl = std::function<playback::CSearchCtrl*()>;
    // Empties the attached view's pictures (after a seek, so that no pane
    // shows a picture of the place left behind).
    using ClearPictures = std::function<void()>;

    SearchTimeline(CMainFrame& frame, CSearchPane& pane, AttachedEntry entry,
                   AttachedControl control, ClearPictures clear);
    ~SearchTimeline() override;

    // The entry went: its fetcher and its thumbnails go too.
    void forget(int entryId);
    // The pane shown beside the pointer (tests).
    ThumbnailPopup* popup() const { return popup_; }
    archive::ThumbnailFetcher* fetcher(int entryId) const;

  private:
    void follow();
    void seek(int64_t seconds);
    void thumbnailWanted(int channel, int64_t seconds, const QPoint& global);
    void showThumbnail(int entryId, int channel, int64_t minute,
                       const std::shared_ptr<const archive::ThumbnailFetcher::Picture>& picture,
                       const QString& error);
    void hideThumbnail();
    void exportClip(int64_t from, int64_t to);
    archive::ThumbnailFetcher* fetcherFor(int entryId);

    CMainFrame& frame_;
    CSearchPane& pane_;
    AttachedEntry attachedEntry_;
    AttachedControl attachedControl_;
    ClearPictures clearPictures_;
    QTimer* follow_ = nullptr;
    QPointer<ThumbnailPopup> popup_;
    std::map<int, std::unique_ptr<archive::ThumbnailFetcher>> fetchers_;  // by entry id
    // What the pointer rests over: its entry, camera and minute (-1 none).
    int hoverEntry_ = -1;
    int hoverChannel_ = -1;
    int64_t hoverMinute_ = -1;
    QPoint hoverAt_;
};
