/*
 * Ties the pane's time bar to the attached search view. A 200 ms timer copies the playback clock
 * to the playhead, and a seek from the pane goes to the playback control. A hover looks for a
 * cached picture first and otherwise asks the entry's fetcher, whose answer returns through the
 * event queue and is shown only if the pointer still rests on the same entry, channel and minute.
 * Fetchers are made on the first hover over an entry and live until forget() or the end of this
 * object.
 */
#include "shell/SearchTimeline.h"

#include <QDateTime>
#include <QImage>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>

#include "config/Config.h"
#include "model/ServerEntry.h"
#include "playback/CSearchCtrl.h"
#include "playback/CSearchPane.h"
#include "playback/ThumbnailPopup.h"
#include "shell/CMainFrame.h"
#include "shell/ClipExportDialog.h"
#include "shell/ConnectionController.h"

namespace {

constexpr int kFollowMs = 200;
constexpr int kThumbnailWidth = 176;

// The minute counts whole minutes since the epoch and is shown in local time; the channel is
// zero-based, so channel 0 reads "CH 1".
QString minuteText(int channel, int64_t minute) {
    return QStringLiteral("CH %1  %2")
        .arg(channel + 1)
        .arg(QDateTime::fromSecsSinceEpoch(minute * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

}  // namespace

SearchTimeline::SearchTimeline(CMainFrame& frame, CSearchPane& pane, AttachedEntry entry,
                               AttachedControl control, ClearPictures clear)
    : QObject(&frame),
      frame_(frame),
      pane_(pane),
      attachedEntry_(std::move(entry)),
      attachedControl_(std::move(control)),
      clearPictures_(std::move(clear)) {
    // The popup belongs to the frame, not to this object, so the frame may destroy it first;
    // popup_ is a QPointer for that reason.
    popup_ = new ThumbnailPopup(&frame);
    follow_ = new QTimer(this);
    follow_->setInterval(kFollowMs);
    connect(follow_, &QTimer::timeout, this, &SearchTimeline::follow);
    follow_->start();
    connect(&pane_, &CSearchPane::seekRequested, this, &SearchTimeline::seek);
    connect(&pane_, &CSearchPane::thumbnailWanted, this, &SearchTimeline::thumbnailWanted);
    connect(&pane_, &CSearchPane::thumbnailHidden, this, &SearchTimeline::hideThumbnail);
    connect(&pane_, &CSearchPane::exportRequested, this, &SearchTimeline::exportClip);
}

SearchTimeline::~SearchTimeline() = default;

// Looks up only and never creates, so the follow timer does not open a fetcher for a server nobody
// has hovered over.
archive::ThumbnailFetcher* SearchTimeline::fetcher(int entryId) const {
    auto it = fetchers_.find(entryId);
    return it == fetchers_.end() ? nullptr : it->second.get();
}

// Resetting the hover state as well makes an answer already queued for this entry fail the test in
// showThumbnail.
void SearchTimeline::forget(int entryId) {
    fetchers_.erase(entryId);
    if (hoverEntry_ == entryId) hideThumbnail();
}

// The playhead follows the played instant; thumbnails know whether playback runs.
void SearchTimeline::follow() {
    playback::CSearchCtrl* control = attachedControl_();
    const playback::PlaybackState state =
        control ? control->state() : playback::PlaybackState::Stopped;
    const bool stopped = state == playback::PlaybackState::Stopped;
    // Without a control the state is Stopped, so the null pointer is never dereferenced here; 0
    // stands for no played instant.
    pane_.setPlayhead(stopped ? 0 : control->clockMs());
    if (archive::ThumbnailFetcher* f = fetcher(attachedEntry_()))
        f->setPlaybackRunning(!stopped && state != playback::PlaybackState::Paused);
}

// The bar counts in seconds, the control in milliseconds: 90 becomes 90000. A refused seek leaves
// pictures and playhead as they are.
void SearchTimeline::seek(int64_t seconds) {
    playback::CSearchCtrl* control = attachedControl_();
    if (!control || !control->seekTo(seconds * 1000)) return;
    // A camera without a recording at the new place shows nothing rather
    // than its picture of the place left behind.
    if (clearPictures_) clearPictures_();
    // Moves the playhead at once instead of at the next timer tick.
    follow();
}

archive::ThumbnailFetcher* SearchTimeline::fetcherFor(int entryId) {
    if (archive::ThumbnailFetcher* f = fetcher(entryId)) return f;
    model::ServerEntry* e = frame_.controller().entry(entryId);
    if (!e) return nullptr;
    // Address and login are read once, when the fetcher is made; a fetcher that exists keeps them
    // until forget() drops it.
    const ServerSession::Settings s = e->settings();
    QPointer<SearchTimeline> self(this);
    auto fetcher = std::make_unique<archive::ThumbnailFetcher>(
        archive::ArchiveClient::Target{e->name(), s.host, s.port, s.userName, s.password},
        kThumbnailWidth,
        [self, entryId](int channel, int64_t minute,
                        std::shared_ptr<const archive::ThumbnailFetcher::Picture> picture,
                        const std::string& error) {
            // The fetcher's thread: a copy of everything goes to the UI thread.
            const QString why = QString::fromStdString(error);
            QMetaObject::invokeMethod(
                self.data(),
                [self, entryId, channel, minute, picture, why] {
                    if (self) self->showThumbnail(entryId, channel, minute, picture, why);
                },
                Qt::QueuedConnection);
        });
    archive::ThumbnailFetcher* raw = fetcher.get();
    fetchers_[entryId] = std::move(fetcher);
    return raw;
}

void SearchTimeline::thumbnailWanted(int channel, int64_t seconds, const QPoint& global) {
    const int entryId = attachedEntry_();
    archive::ThumbnailFetcher* f = entryId >= 0 ? fetcherFor(entryId) : nullptr;
    if (!f) return;
    // The hover fields must be set before showThumbnail is called below, since it compares its
    // arguments with them.
    hoverEntry_ = entryId;
    hoverChannel_ = channel;
    // Integer division makes all seconds of one minute share a picture: 3725 gives minute 62, as
    // do 3720 to 3779.
    hoverMinute_ = seconds / 60;
    hoverAt_ = global;
    if (auto picture = f->cached(channel, hoverMinute_)) {
        showThumbnail(entryId, channel, hoverMinute_, picture, QString());
        return;
    }
    // Shown before the request so that the pointer gets an answer while the fetch runs;
    // showThumbnail later replaces the content.
    popup_->setContent(QImage(), minuteText(channel, hoverMinute_) + QStringLiteral("  Loading…"));
    popup_->showNear(global);
    f->request(channel, hoverMinute_);
}

void SearchTimeline::showThumbnail(
    int entryId, int channel, int64_t minute,
    const std::shared_ptr<const archive::ThumbnailFetcher::Picture>& picture,
    const QString& error) {
    // Only the one the pointer still rests over.
    if (entryId != hoverEntry_ || channel != hoverChannel_ || minute != hoverMinute_) return;
    const QString caption = minuteText(channel, minute);
    // Three outcomes: no picture object means the fetch failed and the error text is shown, an
    // object without pixels means nothing was recorded in that minute, anything else is an image.
    if (!picture) {
        popup_->setContent(QImage(), caption + QStringLiteral("  ") + error);
    } else if (picture->pixels.empty()) {
        popup_->setContent(QImage(), caption + QStringLiteral("  No recording"));
    } else {
        // This QImage only wraps the picture's buffer, four bytes a pixel, so a 176 pixel row
        // takes 704 bytes. The copy() below gives the popup pixels of its own that outlast the
        // shared picture.
        const QImage image(picture->pixels.data(), picture->width, picture->height,
                           picture->width * 4, QImage::Format_RGB32);
        popup_->setContent(image.copy(), caption);
    }
    popup_->showNear(hoverAt_);
}

// With all three keys at -1 a late answer matches nothing and cannot bring the popup back.
void SearchTimeline::hideThumbnail() {
    hoverEntry_ = hoverChannel_ = -1;
    hoverMinute_ = -1;
    if (popup_) popup_->hide();
}

void SearchTimeline::exportClip(int64_t from, int64_t to) {
    model::ServerEntry* e = frame_.controller().entry(attachedEntry_());
    if (!e || to <= from) return;
    const ServerSession::Settings s = e->settings();
    std::vector<ClipExportDialog::Camera> cameras;
    // At least one camera is offered even if the session reports 0, and at most 16: a count of 20
    // is cut to 16.
    const int count = std::clamp(e->session().cameraCount(), 1, 16);
    DVR::Config config;
    // Without a command connection the configuration stays default-constructed; a camera that is
    // absent or unnamed is listed by number, channel 0 as "CH1".
    if (SocketClient* command = e->session().command()) config = command->configuration();
    for (int ch = 0; ch < count; ++ch) {
        const DVR::Camera* camera = config.camera(ch);
        cameras.push_back(
            {ch, camera && !camera->name.empty() ? camera->name : "CH" + std::to_string(ch + 1)});
    }
    auto* dialog = new ClipExportDialog(
        archive::ArchiveClient::Target{e->name(), s.host, s.port, s.userName, s.password},
        s.host + ":" + std::to_string(s.port), std::move(cameras), from, to, frame_.captureFolder(),
        &frame_);
    // The dialog is not modal and this function returns at once, so it deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}
