// The live view's instant replay, the fragmented-MP4 recording setting and
// the clip export dialog, in the window against the recorder simulator. The
// archive's pictures carry their recorded second as a stamp (StampReader);
// the live pictures carry none.
#include <gtest/gtest.h>

#include <QDate>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTreeWidget>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "SimulatorProcess.h"
#include "StampReader.h"
#include "display/CPane.h"
#include "display/CPaneMgr.h"
#include "display/CVeyraPane.h"
#include "foundation/PasswordCipher.h"
#include "model/DockIds.h"
#include "shell/AppSettings.h"
#include "shell/CMainFrame.h"
#include "shell/CServerListPane.h"
#include "shell/ClipExportDialog.h"
#include "shell/ReplayPart.h"
#include "shell/ServerCommands.h"
#include "support/Process.h"
#include "support/qt/QtTestSupport.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using veyra_qt_test::waitUntil;

// Cameras 1 and 2 recorded all of today; live pictures on every camera.
std::string todayRecorded() {
    // The date is worked out when the scenario is built, so the archive covers the seconds just
    // before the test, which the replay and the export ask for.
    const std::string day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    std::string text = "[ARCHIVE]\nframeRate = 2\n";
    for (int c : {1, 2})
        text += "[RECORD+" + std::to_string(c) + "]\nchannel = " + std::to_string(c) + "\nday = " +
                day + "\nfrom = 00:00\nto = 24:00\n";
    return text;
}

// The entry does not connect by itself; openWithCameras makes the connection and waits for it.
std::string serverSection(const std::string& name, int port) {
    std::string hex;
    Zu::PasswordCipher::encode("00000000", &hex);
    return "[" + name + "]\nip = 127.0.0.1\nport = " + std::to_string(port) +
           "\nusername = Admin\npassword = " + hex + "\nauto_connect = No\n";
}

// The archive stamp of a pane's picture: its recorded second, or 0 for a
// live picture (which has none).
uint32_t stampOf(CPane& pane) {
    media::PaneFramePath& path = pane.framePath();
    // Held until the stamp is read, because the picture is read in place through a reference and a
    // new frame could otherwise replace it halfway.
    std::lock_guard<std::mutex> g(path.lock());
    // No picture and a picture without a stamp both give 0. A caller that needs to know a live
    // picture is there has to ask hasPicture as well.
    if (!path.hasPicture()) return 0;
    const media::PanePicture& p = path.picture();
    uint32_t seconds = 0;
    int frame = 0;
    return pbtest::readStamp(p.data(), p.width(), p.height(), p.pitch(), p.bitsPerPixel(),
                             &seconds, &frame)
               ? seconds
               : 0;
}

int64_t now() {
    return int64_t(time(nullptr));
}

// The simulator is declared before the window and so outlives it: at the end of a test the window
// closes its connections while the recorder still runs.
class ReplayWindowTest : public ::testing::Test {
  protected:
    // The window on one recorder "Gate", cameras 1 and 2 in panes 1 and 2 of
    // a 2 x 2 live wall showing pictures.
    void openWithCameras(const std::string& options = {}) {
        ASSERT_TRUE(sim_.start({"--model", "3"}, todayRecorded()));
        veyra_test::writeFile(folders_.dataFile("serverList.ini"), serverSection("Gate", sim_.port()));
        // The options have to be on disk before the window is built below. An empty text writes no
        // file and leaves the program's defaults.
        if (!options.empty()) veyra_test::writeFile(folders_.dataFile("options.ini"), options);
        frame_ = std::make_unique<CMainFrame>(settings_, folders_.data());
        frame_->resize(1280, 800);
        frame_->show();
        auto* list = static_cast<CServerListPane*>(frame_->dockContent(DockIds::kServer));
        id_ = frame_->controller().entryByName("Gate")->id();
        // Returns before the login is done, hence the wait below for the login and for the filled
        // tree.
        frame_->controller().connectEntry(id_);
        ASSERT_TRUE(waitUntil(
            [&] {
                model::ServerEntry* e = frame_->controller().entry(id_);
                QTreeWidgetItem* root = list->rootOf(id_);
                // The cameras hang under the first branch. Dropping one on a pane makes sense only
                // once that branch has been filled.
                return root && e->isLoggedIn() && root->childCount() == 3 &&
                       root->child(0)->childCount() > 0;
            },
            20s));
        live().paneMgr().setLayout(2, 0);
        // Pane and camera both count from 0 here: pane 0 gets index 0, which is camera 1 in the
        // scenario and in the comments.
        ASSERT_TRUE(frame_->serverCommands().dropOnPane(live(), 0, id_, 0));
        ASSERT_TRUE(frame_->serverCommands().dropOnPane(live(), 1, id_, 1));
        // Each test thus begins with two panes that already show live pictures, and a later change
        // can be put down to the test's own step.
        ASSERT_TRUE(waitUntil(
            [&] { return live().pane(0)->hasPicture() && live().pane(1)->hasPicture(); }, 60s))
            << sim_.output();
    }
    CVeyraPane& live() { return *frame_->viewTable().view(0); }
    // The time of the frame the pane shows now, whatever its source. During a replay it follows
    // the archive, which the first test compares with the stamp.
    int64_t liveSecond(int pane) { return live().pane(pane)->frameInfo().time.seconds(); }

    SimulatorProcess sim_;
    veyra_qt_test::Folders folders_;
    veyra_qt_test::ScriptedPrompt prompt_;
    AppSettings settings_;
    std::unique_ptr<CMainFrame> frame_;
    int id_ = -1;
};

// Two independent signs tell replay from live: the stamp, found only in archive pictures, and the
// frame time, which stays close to the clock only for live ones.
TEST_F(ReplayWindowTest, AReplayPlaysTheLast10SecondsInThePaneAndTheWallStaysLive) {
    openWithCameras();
    ReplayPart* replay = frame_->findChild<ReplayPart*>();
    ASSERT_NE(replay, nullptr);
    // Taken before the start, so the limits below are measured from the moment of asking and not
    // from when the first picture came.
    const int64_t asked = now();
    replay->start(live(), 0, 10);
    // True at once, before any archive picture has arrived; the picture itself is waited for
    // below.
    EXPECT_TRUE(replay->replaying(live(), 0));
    // Camera 1's archive from ten seconds back, in its own pane.
    ASSERT_TRUE(waitUntil([&] { return stampOf(*live().pane(0)) != 0; }, 30s)) << sim_.output();
    const int64_t played = stampOf(*live().pane(0));
    // Ten seconds back is asked for, with one second of slack before and two after: asked at
    // second 1000, the first stamp seen must lie between 989 and 992.
    EXPECT_GE(played, asked - 11);
    EXPECT_LE(played, asked - 8);
    EXPECT_EQ(live().pane(0)->statusCaption(), QStringLiteral("REPLAY"));
    EXPECT_EQ(int64_t(liveSecond(0)), played) << "its date-time caption shows the played time";
    // The other pane stays live, and so do camera 1's pictures elsewhere:
    // none of the replay's reach pane 2, none of the live ones pane 1.
    EXPECT_EQ(stampOf(*live().pane(1)), 0u);
    // A frozen pane would also have no stamp, but its time would fall behind the clock; three
    // seconds leave room for delivery.
    EXPECT_LE(std::abs(liveSecond(1) - now()), 3);
    ASSERT_TRUE(waitUntil([&] { return stampOf(*live().pane(0)) >= played + 2; }, 20s))
        << "the replay plays on at x1";
    // At normal speed the replay stays about ten seconds behind. Being at least seven behind shows
    // that it has not run ahead towards the present.
    EXPECT_LE(int64_t(stampOf(*live().pane(0))), now() - 7);

    // Back to live: the pane's live pictures again, from a key frame.
    replay->end(live(), 0, QString());
    EXPECT_FALSE(replay->replaying(live(), 0));
    EXPECT_TRUE(live().pane(0)->statusCaption().isEmpty());
    // The replay's last picture is still in memory at this point, but its time is at least seven
    // seconds old, so it cannot satisfy the three-second limit by mistake.
    ASSERT_TRUE(waitUntil(
        [&] { return live().pane(0)->hasPicture() && std::abs(liveSecond(0) - now()) <= 3; }, 30s));
    EXPECT_EQ(stampOf(*live().pane(0)), 0u) << "a live picture";
    EXPECT_TRUE(frame_->statusBar()->currentMessage().contains(QStringLiteral("back to live")));
}

// Uses the second pane and a longer reach back than the test above, and ends the replay from
// outside by taking its recorder away.
TEST_F(ReplayWindowTest, ADisconnectEndsTheReplay) {
    openWithCameras();
    ReplayPart* replay = frame_->findChild<ReplayPart*>();
    replay->start(live(), 1, 30);
    // Waits for an archive picture, so that the disconnect hits a replay that is really playing
    // and not one still being set up.
    ASSERT_TRUE(waitUntil([&] { return stampOf(*live().pane(1)) != 0; }, 30s));
    frame_->controller().disconnectEntry(id_);
    // Polled, as the replay may end a little after the disconnect call has returned.
    ASSERT_TRUE(waitUntil([&] { return !replay->replaying(live(), 1); }, 10s));
    EXPECT_TRUE(live().pane(1)->statusCaption().isEmpty());
}

TEST_F(ReplayWindowTest, TheMp4SettingRecordsAPaneAsFragmentedMp4) {
    openWithCameras("[Pane]\nRecordingFormat = MP4\n");
    // toggleRecording is given no pane; it works on the selected one, so the selection has to come
    // first.
    live().selectPane(0);
    prompt_.texts.clear();
    live().toggleRecording();
    std::vector<std::string> mp4s;
    // Gathers both formats on purpose: if the setting were ignored, the AVI file would be found
    // and fail the extension check, instead of looking like no recording at all.
    for (const auto& e : std::filesystem::directory_iterator(folders_.data()))
        if (e.path().extension() == ".mp4" || e.path().extension() == ".avi")
            mp4s.push_back(e.path().string());
    // The file exists as soon as the recording has begun. There must be exactly one, as its path
    // is used in all the checks below.
    ASSERT_EQ(mp4s.size(), 1u);
    EXPECT_EQ(std::filesystem::path(mp4s[0]).extension(), ".mp4");
    EXPECT_EQ(frame_->statusText(), QStringLiteral("MP4 Start '%1'").arg(QString::fromStdString(mp4s[0])));
    const auto until = std::chrono::steady_clock::now() + 3s;
    // Serves as a clock: the condition turns true after three seconds, inside the limit of five,
    // and the recording runs on meanwhile.
    waitUntil([&] { return std::chrono::steady_clock::now() > until; }, 5s);
    // The second call ends the recording. The file is handed to the outside tools only after this.
    live().toggleRecording();
    EXPECT_EQ(frame_->statusText(), QStringLiteral("MP4 Stop '%1'").arg(QString::fromStdString(mp4s[0])));
    EXPECT_TRUE(prompt_.texts.isEmpty()) << prompt_.texts.join(QLatin1Char('|')).toStdString();
    auto probe = veyra_test::runCommand({"ffprobe", "-v", "error", "-show_entries",
                                         "stream=codec_name:format=duration", "-of",
                                         "default=nw=1", mp4s[0]});
    EXPECT_NE(probe.out.find("codec_name=h264"), std::string::npos) << probe.out << probe.err;
    // Decodes the whole file and throws the pictures away. At this log level ffmpeg prints only
    // errors, so empty output means that every frame could be decoded.
    auto decode = veyra_test::runCommand({"ffmpeg", "-v", "error", "-i", mp4s[0], "-f", "null", "-"});
    EXPECT_EQ(decode.err, "");
}

// Two exports in one test: a short one that must finish, and a long one that is cancelled and must
// leave the folder as it was.
TEST_F(ReplayWindowTest, TheExportDialogWritesTheClipAndItsManifestAndCancelLeavesNothing) {
    openWithCameras();
    // The range ends five seconds before now, so it lies wholly in recorded time and does not run
    // into the second being recorded.
    const int64_t to = now() - 5;
    ClipExportDialog dialog({"Gate", "127.0.0.1", sim_.port(), "Admin", "00000000"},
                            "127.0.0.1:" + std::to_string(sim_.port()),
                            {{0, "Front"}, {1, "Back"}}, to - 20, to, folders_.data());
    dialog.show();
    // Connected before the export starts, so that the signal cannot be missed. Its first argument
    // is the success, its second a text for the failure message.
    QSignalSpy finished(&dialog, &ClipExportDialog::exportFinished);
    dialog.startExport();
    EXPECT_TRUE(dialog.running());
    // The button is blocked while an export runs, so a second one cannot be started on top of it.
    EXPECT_FALSE(dialog.exportButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }, 60s));
    EXPECT_TRUE(finished[0][0].toBool()) << finished[0][1].toString().toStdString();
    EXPECT_EQ(dialog.progressBar()->value(), 1000);
    const archive::ClipJob job = dialog.job();
    // One entry for each channel handed to the dialog, each with a file of its own.
    ASSERT_EQ(job.channels.size(), 2u);
    for (const auto& c : job.channels)
        EXPECT_TRUE(std::filesystem::exists(c.path)) << c.path;
    const std::string folder = std::filesystem::path(job.manifestPath).parent_path().string();
    // The manifest is in the form sha256sum reads, and relative names in it are looked up from the
    // current folder, hence the cd. The exit code is 0 only if every listed file is there and
    // matches its sum.
    auto check = veyra_test::runCommand(
        {"sh", "-c", "cd '" + folder + "' && sha256sum -c '" +
                         std::filesystem::path(job.manifestPath).filename().string() + "'"});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;

    // An export of the last hour cancelled at once: nothing new, no .part.
    auto before = std::distance(std::filesystem::directory_iterator(folders_.data()),
                                std::filesystem::directory_iterator());
    // Nearly an hour against the twenty seconds above, so the export is still at work when the
    // button is pressed.
    ClipExportDialog longer({"Gate", "127.0.0.1", sim_.port(), "Admin", "00000000"}, "",
                            {{0, "Front"}}, now() - 3600, now() - 5, folders_.data());
    QSignalSpy ended(&longer, &ClipExportDialog::exportFinished);
    longer.startExport();
    // Waits for the first progress, so the cancel meets an export under way that has something to
    // clear up.
    ASSERT_TRUE(waitUntil([&] { return longer.progressBar()->value() > 0; }, 60s));
    longer.cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }, 30s));
    // A cancelled export reports its end through the same signal, with false, so whoever waits for
    // it is released in both cases.
    EXPECT_FALSE(ended[0][0].toBool());
    EXPECT_TRUE(longer.statusText().contains(QStringLiteral("cancelled")));
    auto after = std::distance(std::filesystem::directory_iterator(folders_.data()),
                               std::filesystem::directory_iterator());
    // Compares the number of entries in the folder, so a leftover of whatever name would show.
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace e2e
