// The event list, alarm output and PTZ panes against the recorder simulator,
// wired to a ServerSession the way the main window wires them: notices from
// the connection threads into the queue, alarm states as queued calls, and the
// panes' hooks onto the session's requests.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <mutex>

#include "QtApp.h"
#include "SimulatorProcess.h"
#include "events/AlarmOutputPane.h"
#include "events/EventListPane.h"
#include "events/PtzPane.h"
#include "protocol/MessageTypes.h"
#include "protocol/ServerSession.h"

namespace {

using e2e::JournalEntry;
using events::PtzControl;
using events::PtzPad;

constexpr const char* kServer = "entry-1";  // the window's id of the server entry

// What the window's connection management does with the hooks of one session.
class Glue : public ServerSession::Listener {
  public:
    Glue(events::EventQueue& queue, events::EventListPane& list, events::AlarmOutputPane& alarms)
        : queue_(queue), list_(list), alarms_(alarms) {}
    void setSession(ServerSession* session) { session_ = session; }

    int notices(ServerSession::Link from) const {
        std::lock_guard<std::mutex> guard(lock_);
        return from == ServerSession::Link::Command ? commandNotices_ : eventNotices_;
    }
    // The output states the pane was given, in order (user-interface thread).
    std::vector<std::pair<int, bool>> outputStatesApplied_;

    bool configured() const {
        std::lock_guard<std::mutex> guard(lock_);
        return configured_;
    }

  protected:
    // Command connection thread.
    void onConfiguration() override {
        const QString name = QString::fromStdString(session_->name());
        const int cameras = session_->cameraCount();
        const protocol::ModelCounts counts = session_->counts();
        QMetaObject::invokeMethod(
            &list_, [this, name, cameras] { list_.serverAdded(name, cameras); },
            Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            &alarms_,
            [this, counts] {
                alarms_.selectServer(kServer, true, counts.alarmOutputs, counts.alarmInputs);
            },
            Qt::QueuedConnection);
        std::lock_guard<std::mutex> guard(lock_);
        configured_ = true;
    }
    // Command or event connection thread.
    void onEventNotice(ServerSession::Link from, const protocol::EventNotice& notice) override {
        queue_.post(session_->name(), from, notice);
        std::lock_guard<std::mutex> guard(lock_);
        ++(from == ServerSession::Link::Command ? commandNotices_ : eventNotices_);
    }
    void onAlarmOutState(ServerSession::Link, const protocol::AlarmOutState& s) override {
        QMetaObject::invokeMethod(
            &alarms_,
            [this, s] {
                alarms_.setOutputState(kServer, s.index, s.on);
                outputStatesApplied_.push_back({s.index, s.on});
            },
            Qt::QueuedConnection);
    }
    void onAlarmInState(ServerSession::Link, const protocol::AlarmInState& s) override {
        QMetaObject::invokeMethod(
            &alarms_, [this, s] { alarms_.setInputState(kServer, s.index, s.active); },
            Qt::QueuedConnection);
    }

  private:
    events::EventQueue& queue_;
    events::EventListPane& list_;
    events::AlarmOutputPane& alarms_;
    ServerSession* session_ = nullptr;
    mutable std::mutex lock_;
    int commandNotices_ = 0;   // guarded by lock_
    int eventNotices_ = 0;     // guarded by lock_
    bool configured_ = false;  // guarded by lock_
};

class EventsEndToEndTest : public testing::Test {
  protected:
    bool connect(const std::vector<std::string>& args, const std::string& scenario) {
        if (!sim_.start(args, scenario)) return false;
        ServerSession::Settings s;
        s.host = "127.0.0.1";
        s.port = sim_.port();
        s.userName = "Admin";
        s.password = "00000000";
        glue_.setSession(&session_);
        return session_.connectServer(s) &&
               QTest::qWaitFor([&] { return glue_.configured(); }, 10000);
    }
    // The PTZ requests (type 61) the simulator received, as their 12 bytes
    // after the header.
    std::vector<std::vector<uint8_t>> ptzRequests() const {
        std::vector<std::vector<uint8_t>> out;
        for (const JournalEntry& e : sim_.journal("command", "in"))
            if (e.type == protocol::type::kPtz && e.head.size() >= 14)
                out.emplace_back(e.head.begin() + 2, e.head.begin() + 14);
        return out;
    }
    int journalled(int type) const {
        int n = 0;
        for (const JournalEntry& e : sim_.journal("command", "in"))
            n += e.type == type;
        return n;
    }

    e2e::SimulatorProcess sim_;
    events::EventQueue queue_;
    events::EventListPane list_{queue_};
    std::vector<std::string> sendFailures_;
    events::AlarmOutputPane alarms_{
        [this](const std::string& server, int index, bool on) {
            SocketClient* command = server == kServer ? session_.command() : nullptr;
            return command && command->sendAlarmOutSet(uint8_t(index), on);
        },
        [this](const std::string& server) {
            if (SocketClient* command = server == kServer ? session_.command() : nullptr) {
                command->sendAlarmOutStateRequest();
                command->sendAlarmInStateRequest();
            }
        }};
    events::PtzPane ptz_{
        []() -> std::optional<PtzPad::Target> {
            return PtzPad::Target{kServer, 2};
        },
        [this](const PtzPad::Target& t, uint8_t command, uint8_t value, uint8_t speed) {
            return session_.ptzMove(uint8_t(t.channel), command, value, speed);
        }};
    Glue glue_{queue_, list_, alarms_};
    ServerSession session_{glue_};  // stopped first, before anything its hooks reach
};

TEST_F(EventsEndToEndTest, ScriptedEventsBecomeOneRowEachAndAlarmStatesReachThePane) {
    ASSERT_TRUE(connect({"--model", "2"},
                        "[EVENT+1]\nat = 1.5\nkind = camera\nchannel = 3\ncode = 1\n"
                        "[EVENT+2]\nat = 1.6\nkind = log\nclass = 2\ncode = 250\n"
                        "text = Setup changed. By Admin\n"
                        "[EVENT+3]\nat = 1.7\nkind = alarmIn\nindex = 5\nstate = 1\n"))
        << sim_.output();
    // Start sends the event report start, so the recorder reports on the
    // command connection as well as on the event connection.
    list_.setStartHook([this] { session_.command()->sendEventReportStart(); });
    list_.start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return glue_.notices(ServerSession::Link::Event) >= 2 &&
                   glue_.notices(ServerSession::Link::Command) >= 2;
        },
        10000))
        << "each notice on both connections";
    ASSERT_TRUE(QTest::qWaitFor([&] { return list_.model().rowCount() >= 2; }, 2000));
    QTest::qWait(50);
    ASSERT_EQ(list_.model().rowCount(), 2) << "one row per notice";
    EXPECT_EQ(list_.model().index(0, 0).data().toString(), "DVR-SIM");
    EXPECT_EQ(list_.model().index(0, 2).data().toString(), "CH 3 Motion");
    EXPECT_EQ(list_.model().index(1, 2).data().toString(), "Setup changed.");
    EXPECT_EQ(list_.serverFilter()->itemText(1), "DVR-SIM");
    EXPECT_EQ(list_.channelFilter()->count(), 10) << "All, 8 channels, None";
    // The alarm input raised by the script lights its indicator.
    EXPECT_TRUE(QTest::qWaitFor([&] { return alarms_.model().input(5); }, 5000));
    EXPECT_EQ(alarms_.model().outputCount(), 4);
    EXPECT_EQ(alarms_.model().inputCount(), 8);
}

TEST_F(EventsEndToEndTest, AClickOnOutputTwoReachesTheRecorderAndItsStateComesBack) {
    ASSERT_TRUE(connect({"--model", "2"}, {})) << sim_.output();
    alarms_.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alarms_.model().outputCount() == 4; }, 5000));
    QTest::mouseClick(alarms_.outputButton(1), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return journalled(protocol::type::kAlarmOutSet) == 1; }, 5000));
    std::vector<uint8_t> head;
    for (const JournalEntry& e : sim_.journal("command", "in"))
        if (e.type == protocol::type::kAlarmOutSet) head = e.head;
    EXPECT_EQ(head, (std::vector<uint8_t>{121, 0, 1, 1}));
    // The recorder confirms with the output's new state, after the states
    // asked for on selection (which may come after the click): the pane ends
    // with the confirmed state.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !glue_.outputStatesApplied_.empty() &&
                   glue_.outputStatesApplied_.back() == std::pair<int, bool>{1, true};
        },
        5000));
    EXPECT_TRUE(alarms_.model().output(1));
    EXPECT_TRUE(alarms_.outputButton(1)->isChecked());
}

TEST_F(EventsEndToEndTest, PtzControlsGiveTheRequestsOnTheWire) {
    ASSERT_TRUE(connect({"--model", "2"}, {})) << sim_.output();
    ptz_.show();
    auto* zoomIn = ptz_.button(PtzControl::ZoomIn);
    QTest::mousePress(zoomIn, Qt::LeftButton);
    QTest::mouseRelease(zoomIn, Qt::LeftButton);
    // The speed wraps from 100 to 10.
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(ptz_.button(PtzControl::SpeedUp), Qt::LeftButton);
    EXPECT_EQ(ptz_.speedText()->text(), "x1");
    QTest::mousePress(ptz_.button(PtzControl::Up), Qt::LeftButton);
    QTest::mouseRelease(ptz_.button(PtzControl::Up), Qt::LeftButton);
    ptz_.presetBox()->setCurrentIndex(16);
    QTest::mouseClick(ptz_.button(PtzControl::PresetGoto), Qt::LeftButton);

    using Bytes = std::vector<uint8_t>;
    auto request = [](uint8_t command, uint8_t b0 = 0, uint8_t b1 = 0) {
        return Bytes{2, command, b0, b1, 0, 0, 0, 0, 0, 0, 0, 0};
    };
    const std::vector<Bytes> expected = {
        request(1), request(16, 60),    request(10, 60), request(1),  // zoom "+" held
        request(1), request(1),         request(1),      request(1),
        request(1),                                  // five speed releases
        request(1), request(2, 10, 10), request(1),  // "UP" at speed 10
        request(1), request(22, 17)};                // GOTO preset 17
    ASSERT_TRUE(QTest::qWaitFor([&] { return ptzRequests().size() >= expected.size(); }, 5000));
    EXPECT_EQ(ptzRequests(), expected);
}

}  // namespace
