// The alarm output pane's states: what a model shows, whose reports count, and
// what a click sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/AlarmPaneModel.h"
#include "protocol/ServerModel.h"

namespace {

using events::AlarmPaneModel;

struct Fixture {
    std::vector<std::string> sent;
    std::vector<std::string> requested;
    bool sendResult = true;
    AlarmPaneModel model{
        [this](const std::string& server, int index, bool on) {
            sent.push_back(server + " " + std::to_string(index) + " " + (on ? "1" : "0"));
            return sendResult;
        },
        [this](const std::string& server) { requested.push_back(server); }};

    void select(const std::string& server, uint32_t modelCode, bool hasCommand = true) {
        const protocol::ModelCounts counts = protocol::modelCounts(modelCode, 0);
        model.selectServer(server, hasCommand, counts.alarmOutputs, counts.alarmInputs);
    }
};

TEST(AlarmPaneModelTest, ShowsTheOutputsAndInputsOfTheModel) {
    struct {
        uint32_t model;
        int outputs;
        int inputs;
    } cases[] = {{2, 4, 8}, {7, 1, 4}, {3, 4, 16}, {1, 1, 4}};
    for (const auto& c : cases) {
        Fixture f;
        f.select("dvr", c.model);
        EXPECT_EQ(f.model.outputCount(), c.outputs) << c.model;
        EXPECT_EQ(f.model.inputCount(), c.inputs) << c.model;
        EXPECT_EQ(f.requested, std::vector<std::string>{"dvr"}) << "states asked for";
    }
    Fixture none;
    none.select("dvr", 2, false);
    EXPECT_EQ(none.model.outputCount(), 0);
    EXPECT_EQ(none.model.inputCount(), 0);
    EXPECT_TRUE(none.requested.empty());
}

TEST(AlarmPaneModelTest, ClickingOutputTwoTwiceSwitchesItOnThenOff) {
    Fixture f;
    f.select("dvr", 2);
    EXPECT_TRUE(f.model.clickOutput(1));
    EXPECT_TRUE(f.model.output(1));
    EXPECT_TRUE(f.model.clickOutput(1));
    EXPECT_FALSE(f.model.output(1));
    EXPECT_EQ(f.sent, (std::vector<std::string>{"dvr 1 1", "dvr 1 0"}));
    // Model 7 has one output: a click on a second one sends nothing.
    f.select("dvr", 7);
    EXPECT_FALSE(f.model.clickOutput(1));
    EXPECT_EQ(f.sent.size(), 2u);
}

TEST(AlarmPaneModelTest, AFailedSendUndoesTheToggle) {
    Fixture f;
    f.select("dvr", 2);
    f.sendResult = false;
    EXPECT_FALSE(f.model.clickOutput(2));
    EXPECT_FALSE(f.model.output(2));
}

TEST(AlarmPaneModelTest, StatesBelongToTheSelectedServerOnly) {
    Fixture f;
    f.select("a", 2);
    EXPECT_TRUE(f.model.setOutputState("a", 0, true));
    EXPECT_TRUE(f.model.setInputState("a", 7, true));
    // Out of range for the model, or beyond the pane: nothing changes.
    EXPECT_FALSE(f.model.setInputState("a", 8, true));
    EXPECT_FALSE(f.model.setOutputState("a", 4, true));
    EXPECT_FALSE(f.model.setInputState("a", 16, true));
    EXPECT_FALSE(f.model.setOutputState("a", -1, true));
    // Another server is selected: a's states are gone, and a late report of
    // a's does not land on b.
    f.select("b", 2);
    EXPECT_FALSE(f.model.output(0));
    EXPECT_FALSE(f.model.input(7));
    EXPECT_FALSE(f.model.setOutputState("a", 0, true));
    EXPECT_FALSE(f.model.output(0));
    // So a click before b's states arrived switches b's output on, from off.
    EXPECT_TRUE(f.model.clickOutput(0));
    EXPECT_EQ(f.sent.back(), "b 0 1");
    // The same server again (its configuration arrived) keeps what it knows.
    f.select("b", 2);
    EXPECT_TRUE(f.model.output(0));
}

}  // namespace
