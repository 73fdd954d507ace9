// The commands' keyboard shortcuts: clashes refused, choices kept and taken back.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/ShortcutTable.h"

namespace {

using model::ShortcutTable;

// Each test builds its own table, so assignments do not carry over. Connect starts without a
// sequence, which makes it the command to try taken ones on.
ShortcutTable table() {
    ShortcutTable t;
    t.add("NewMapFrame", "View > Map", "Ctrl+M");
    t.add("FullScreen", "View > Full Screen", "F11");
    t.add("Exit", "File > Exit", "Ctrl+Q");
    t.add("Connect", "Server > Connect", "");
    return t;
}

TEST(ShortcutTable, ClashesAreTheSameSequenceOrOneThatBeginsTheOther) {
    struct Case {
        const char* a;
        const char* b;
        bool clash;
    };
    // The comparison goes by whole key presses: "Ctrl+K" begins "Ctrl+K, Ctrl+C", but "M" does not
    // clash with "Shift+M". An empty sequence clashes with nothing, not even another empty one, so
    // several commands can go without.
    for (const Case& c : {Case{"Ctrl+M", "Ctrl+M", true}, Case{"Ctrl+M", "Ctrl+N", false},
                          Case{"Ctrl+K", "Ctrl+K, Ctrl+C", true}, Case{"Ctrl+K, Ctrl+C", "Ctrl+K", true},
                          Case{"Ctrl+K, Ctrl+C", "Ctrl+K, Ctrl+D", false}, Case{"", "", false},
                          Case{"", "Ctrl+M", false}, Case{"Shift+M", "M", false}}) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(ShortcutTable::clash(c.a, c.b), c.clash);
    }
}

TEST(ShortcutTable, ASequenceAnotherCommandHoldsIsRefusedAndNamesIt) {
    ShortcutTable t = table();
    std::string holder;
    EXPECT_FALSE(t.assign("Connect", "Ctrl+M", &holder));
    EXPECT_EQ(holder, "View > Map");
    // A refused assignment leaves the command's own key as it was.
    EXPECT_EQ(t.find("Connect")->key, "");
    EXPECT_FALSE(t.assign("Connect", "Ctrl+Q, Ctrl+X", &holder)) << "Ctrl+Q would always win";
    EXPECT_EQ(holder, "File > Exit");
    EXPECT_TRUE(t.assign("NewMapFrame", "Ctrl+M", &holder)) << "its own again";
    EXPECT_TRUE(t.assign("Connect", "Ctrl+Shift+C", &holder));
    // A successful assignment clears the holder left by the earlier clash.
    EXPECT_TRUE(holder.empty());
    // An unknown command also fails, but with no holder, which tells it from a clash.
    EXPECT_FALSE(t.assign("Nothing", "Ctrl+J", &holder));
    EXPECT_TRUE(holder.empty());

    // Taken from the map command, the sequence is free.
    EXPECT_TRUE(t.assign("NewMapFrame", ""));
    EXPECT_TRUE(t.assign("Connect", "Ctrl+M"));
    // Choices list only what differs from the defaults; the empty text records that the map
    // command's default was taken away.
    EXPECT_EQ(t.choices(), (std::map<std::string, std::string>{{"Connect", "Ctrl+M"}, {"NewMapFrame", ""}}));
    t.resetAll();
    EXPECT_TRUE(t.choices().empty());
    EXPECT_EQ(t.find("NewMapFrame")->key, "Ctrl+M");
}

TEST(ShortcutTable, ChoicesComeBackEvenWhenTheyMovedASequenceAndBadOnesAreLeftOut) {
    ShortcutTable t = table();
    std::vector<std::string> skipped;
    // The map and full-screen commands swapped their keys; an unknown command
    // and a choice that clashes with what the exit command keeps.
    t.applyChoices({{"NewMapFrame", "F11"}, {"FullScreen", "Ctrl+M"}, {"Gone", "Ctrl+G"},
                    {"Connect", "Ctrl+Q"}},
                   &skipped);
    // Taken one at a time, F11 would clash with the full-screen command's default, so a swap has
    // to be judged by where every command ends up.
    EXPECT_EQ(t.find("NewMapFrame")->key, "F11");
    EXPECT_EQ(t.find("FullScreen")->key, "Ctrl+M");
    EXPECT_EQ(t.find("Connect")->key, "") << "left with its own";
    EXPECT_EQ(t.find("Exit")->key, "Ctrl+Q");
    // Sorted because the test does not depend on the order in which choices are skipped.
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ(skipped, (std::vector<std::string>{"Connect", "Gone"}));
}

}  // namespace
