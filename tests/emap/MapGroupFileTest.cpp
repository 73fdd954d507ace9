// The map group file: what is written, what is read back, and what a file
// from elsewhere (or a damaged one) does to a group.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <unistd.h>
#include <csignal>

#include <fstream>

#include "FakeServers.h"
#include "emap/CMapGroup.h"
#include "foundation/IniFile.h"
#include "support/TempDir.h"

namespace {

using veyra_test::readFile;
using veyra_test::writeFile;

// Each test gets its own temporary folder and two known servers. Items hold a server's id, while
// the file holds its name, so save and load both need servers_ to translate between the two.
class MapGroupFileTest : public ::testing::Test {
  protected:
    // Ids 7 and 9 are the ones the tests put in their items; any other id stands for a server that
    // is gone. Yard's first 4 is its camera count, which the case table below relies on: camera 3
    // is accepted and camera 4 is refused.
    MapGroupFileTest() { servers_.add(7, "Lobby").add(9, "Yard", {4, 8, 4}); }

    std::string file(const std::string& name) { return dir_.file(name); }
    // Every call overwrites the same g.ini, so a test that loads twice sees only the latest text.
    // The sizer is empty by default; the test that checks positions passes its own, because a
    // position can only be judged against a picture size.
    CMapGroup::LoadResult load(CMapGroup& group, const std::string& text,
                               const CMapGroup::PictureSizer& sizer = {}) {
        writeFile(file("g.ini"), text);
        return group.load(file("g.ini"), servers_, sizer);
    }

    veyra_test::TempDir dir_;
    FakeServers servers_;
};

// The text is compared as a whole, so this also fixes the order: sections and keys come out sorted
// by name, which puts AlarmOut ahead of Camera although the camera was added first.
TEST_F(MapGroupFileTest, TwoMapsAreWrittenAsItemSectionsThenMapSectionsNumberedByPosition) {
    CMapGroup group;
    // The numbers 12 and 3 are there to be replaced: a save numbers the maps by position, so the
    // file says mapno 0 and 1.
    CMapInfo* a = group.append(std::make_unique<CMapInfo>("A", "/pics/a.png", 12));
    CMapInfo* b = group.append(std::make_unique<CMapInfo>("B", "/pics/b.png", 3));
    a->addItem(CMapCameraItem(7, 2, 10, 20, 6));
    b->addItem(CMapAlarmOutItem(7, 1, 30, 40));
    ASSERT_TRUE(group.save(file("g.ini"), servers_));
    EXPECT_EQ(group.path(), file("g.ini"));
    // Item sections count from 1 for each type, map sections from 0. The item's own number is
    // written unchanged, so camera index 2 appears as number = 2 inside Camera+1. An alarm output
    // has no direction line.
    EXPECT_EQ(readFile(file("g.ini")),
              "[AlarmOut+1]\nmapname = B\nnumber = 1\npositionx = 30\npositiony = 40\n"
              "servername = Lobby\ntype = 3\n"
              "[Camera+1]\ndirection = 6\nmapname = A\nnumber = 2\npositionx = 10\n"
              "positiony = 20\nservername = Lobby\ntype = 1\n"
              "[Map+0]\nmapname = A\nmapno = 0\nmappath = /pics/a.png\n"
              "[Map+1]\nmapname = B\nmapno = 1\nmappath = /pics/b.png\n");

    // A second group is used so that what is checked can only come from the file. Its id 7 is not
    // in there: it is found again through the name Lobby.
    CMapGroup again;
    ASSERT_EQ(again.load(file("g.ini"), servers_), CMapGroup::LoadResult::kLoaded);
    ASSERT_EQ(again.count(), 2);
    EXPECT_EQ(again.at(0)->name, "A");
    EXPECT_EQ(again.at(0)->number, 0);
    EXPECT_EQ(again.at(1)->picturePath, "/pics/b.png");
    ASSERT_EQ(again.at(0)->cameras.size(), 1u);
    const auto& camera = static_cast<const CMapCameraItem&>(*again.at(0)->cameras[0]);
    EXPECT_EQ(camera.entryId, 7);
    EXPECT_EQ(camera.number, 2);
    EXPECT_EQ(camera.direction, 6);
    EXPECT_EQ(camera.x, 10);
    EXPECT_EQ(camera.y, 20);
    EXPECT_EQ(again.at(1)->alarmOutputs.size(), 1u);
}

// The second camera that can be written is in map B, yet it becomes Camera+2, since the counter
// does not start again with each map. The item of server 42 uses up no number, so no gap is left
// between Camera+1 and Camera+2.
TEST_F(MapGroupFileTest, CountersRunOverTheWholeGroupAndItemsOfGoneServersAreLeftOut) {
    CMapGroup group;
    CMapInfo* a = group.append(std::make_unique<CMapInfo>("A", "a.png"));
    CMapInfo* b = group.append(std::make_unique<CMapInfo>("B", "b.png"));
    a->addItem(CMapCameraItem(7, 0, 1, 1));
    a->addItem(CMapCameraItem(42, 1, 1, 1));  // its server was deleted meanwhile
    b->addItem(CMapCameraItem(9, 3, 2, 2));
    b->addItem(CMapAlarmInItem(9, 0, 3, 3));
    ASSERT_TRUE(group.save(file("g.ini"), servers_));
    // The file is read as plain sections here, because loading it into a group would hide the
    // section names under test.
    Zu::IniFile store(file("g.ini"));
    EXPECT_EQ(store.getString("Camera+1", "servername", ""), "Lobby");
    EXPECT_EQ(store.getString("Camera+2", "servername", ""), "Yard");
    EXPECT_EQ(store.getString("Camera+2", "mapname", ""), "B");
    EXPECT_FALSE(store.hasSection("Camera+3"));
    // Alarm inputs have a counter of their own: this is AlarmIn+1 even though two cameras were
    // written before it.
    EXPECT_EQ(store.getInt("AlarmIn+1", "type", 0), 2);
}

// Everything after the first plus must be a number: Map+3 gives 3, while Map+x and Map+1+2 both
// give -1, the value for a map without a number.
TEST_F(MapGroupFileTest, AMapSectionWithoutNumberTakesTheOneInItsName) {
    CMapGroup group;
    ASSERT_EQ(load(group,
                   "[Map+3]\nmapname = Hall\nmappath = hall.png\n"
                   "[Map+x]\nmapname = Odd\nmappath = odd.png\n"
                   "[Map+1+2]\nmapname = Two\nmappath = two.png\n"),
              CMapGroup::LoadResult::kLoaded);
    ASSERT_EQ(group.count(), 3);
    // The maps are looked up by name so that the checks do not depend on where a map numbered -1
    // is sorted.
    EXPECT_EQ(group.findByName("Hall")->number, 3);
    EXPECT_EQ(group.findByName("Odd")->number, -1);
    EXPECT_EQ(group.findByName("Two")->number, -1);
}

// A mapno line wins over the number in the section name: Map+0 has mapno 5 and so comes last. The
// two maps with number 2 keep the order they have in the file.
TEST_F(MapGroupFileTest, MapsAreListedByNumberStably) {
    CMapGroup group;
    ASSERT_EQ(load(group,
                   "[Map+0]\nmapname = Five\nmappath = 5.png\nmapno = 5\n"
                   "[Map+1]\nmapname = Two\nmappath = 2.png\nmapno = 2\n"
                   "[Map+2]\nmapname = AlsoTwo\nmappath = 2b.png\nmapno = 2\n"),
              CMapGroup::LoadResult::kLoaded);
    ASSERT_EQ(group.count(), 3);
    EXPECT_EQ(group.at(0)->name, "Two");
    EXPECT_EQ(group.at(1)->name, "AlsoTwo");
    EXPECT_EQ(group.at(2)->name, "Five");
}

// Neither item can be placed: Nobody is unknown, and lobby differs from Lobby in case. Both name
// the map Roof, which is made once. As no map section describes it, it has no picture and the
// number -1.
TEST_F(MapGroupFileTest, AnItemOfAnUnknownServerIsSkippedButItsMapIsMade) {
    CMapGroup group;
    ASSERT_EQ(load(group,
                   "[Camera+1]\ndirection = 0\nmapname = Roof\nnumber = 0\npositionx = 5\n"
                   "positiony = 5\nservername = Nobody\ntype = 1\n"
                   "[Camera+2]\ndirection = 0\nmapname = Roof\nnumber = 0\npositionx = 5\n"
                   "positiony = 5\nservername = lobby\ntype = 1\n"),
              CMapGroup::LoadResult::kLoaded);
    ASSERT_EQ(group.count(), 1);
    EXPECT_EQ(group.at(0)->name, "Roof");
    EXPECT_EQ(group.at(0)->picturePath, "");
    EXPECT_EQ(group.at(0)->number, -1);
    EXPECT_FALSE(group.at(0)->hasItems()) << "server names match exactly";
}

// An item is identified by its type, server id and number. Adding one with the same three values
// moves the item already there instead of adding another, so the position becomes 50, 60 while the
// direction stays 4 and the new 8 is dropped.
TEST_F(MapGroupFileTest, TheSameCameraTwiceKeepsOneItemAtTheSecondPlace) {
    CMapInfo map("A", "a.png");
    CMapCameraItem first(7, 1, 10, 10, 4);
    ASSERT_NE(map.addItem(first), nullptr);
    CMapCameraItem second(7, 1, 50, 60, 8);
    map.addItem(second);
    ASSERT_EQ(map.cameras.size(), 1u);
    EXPECT_EQ(map.cameras[0]->x, 50);
    EXPECT_EQ(map.cameras[0]->y, 60);
    EXPECT_EQ(static_cast<CMapCameraItem&>(*map.cameras[0]).direction, 4) << "keeps its direction";
    map.addItem(CMapAlarmInItem(7, 1, 0, 0));
    EXPECT_EQ(map.alarmInputs.size(), 1u) << "another type is another item";
    // A null return is how addItem reports a refusal, here for the server id -1.
    EXPECT_EQ(map.addItem(CMapCameraItem(-1, 2, 0, 0)), nullptr) << "no server: refused";
    // Removal uses the same three values and ignores the position: the item sits at 50, 60 and is
    // still found with 0, 0.
    EXPECT_TRUE(map.removeItem(CMapCameraItem(7, 1, 0, 0)));
    EXPECT_TRUE(map.cameras.empty());
}

TEST_F(MapGroupFileTest, AnUnrelatedIniFileIsNoMapFile) {
    CMapGroup group;
    EXPECT_EQ(load(group,
                   "[Pane]\nlayout = 4\npaneCount = 0\nfoo = 1\nbar = 2\n"
                   "[Other]\nservername = Nobody\nnumber = 1\ntype = 1\nx = 1\n"),
              CMapGroup::LoadResult::kNotMapFile);
    EXPECT_EQ(group.count(), 0) << "sections that name no map make none";
    EXPECT_EQ(load(group, "just text\n"), CMapGroup::LoadResult::kNotMapFile);
    EXPECT_EQ(load(group, ""), CMapGroup::LoadResult::kNotMapFile) << "no map at all";
    EXPECT_EQ(group.load(file("missing.ini"), servers_), CMapGroup::LoadResult::kUnreadable);
    FakeServers none;
    EXPECT_EQ(group.load(file("g.ini"), none), CMapGroup::LoadResult::kNoServers);
}

// What a file says of an item is checked before the item is placed.
TEST_F(MapGroupFileTest, DirectionNumberAndPositionFromAFileAreChecked) {
    // The text in what is printed when a check fails. The three wanted values count only if kept
    // is true, as the loop goes on to the next case for a refused item.
    struct Case {
        const char* what;
        int direction, number, x, y;
        bool kept;
        int wantDirection, wantX, wantY;
    };
    // A direction must be even and from 0 to 14, otherwise it becomes 0; -2 is even, so it tests
    // the range alone. A bad camera number drops the item, while a bad position only moves it. In
    // the 400 x 300 picture, x = 5000 becomes 400 - 32 = 368, leaving room for a 32 pixel icon,
    // but 399, 299 is inside the picture and stays, even though the icon sticks out.
    const Case cases[] = {
        {"as written", 10, 3, 100, 50, true, 10, 100, 50},
        {"odd direction", 7, 0, 0, 0, true, 0, 0, 0},
        {"direction beyond 14", 16, 0, 0, 0, true, 0, 0, 0},
        {"negative direction", -2, 0, 0, 0, true, 0, 0, 0},
        {"camera 4 of a 4-camera recorder", 0, 4, 0, 0, false, 0, 0, 0},
        {"negative camera", 0, -1, 0, 0, false, 0, 0, 0},
        {"right of the picture", 0, 0, 5000, 10, true, 0, 400 - 32, 10},
        {"above the picture", 0, 0, 10, -40, true, 0, 10, 0},
        {"on the last pixel", 0, 0, 399, 299, true, 0, 399, 299},
    };
    for (const Case& c : cases) {
        CMapGroup group;
        const std::string text = "[Camera+1]\ndirection = " + std::to_string(c.direction) +
                                 "\nmapname = M\nnumber = " + std::to_string(c.number) +
                                 "\npositionx = " + std::to_string(c.x) +
                                 "\npositiony = " + std::to_string(c.y) +
                                 "\nservername = Yard\ntype = 1\n[Map+0]\nmapname = M\n"
                                 "mappath = m.png\nmapno = 0\n";
        // The sizer answers 400 x 300 for any path, so m.png does not have to exist.
        ASSERT_EQ(load(group, text, [](const std::string&) { return std::make_pair(400, 300); }),
                  CMapGroup::LoadResult::kLoaded)
            << c.what;
        const CMapInfo& map = *group.at(0);
        // The map comes from its own section, so at(0) is there even when the item was refused.
        // This has to be a fatal check, since the code after it reads cameras[0].
        ASSERT_EQ(map.cameras.size(), c.kept ? 1u : 0u) << c.what;
        if (!c.kept) continue;
        const auto& camera = static_cast<const CMapCameraItem&>(*map.cameras[0]);
        EXPECT_EQ(camera.direction, c.wantDirection) << c.what;
        EXPECT_EQ(camera.x, c.wantX) << c.what;
        EXPECT_EQ(camera.y, c.wantY) << c.what;
    }
}

TEST_F(MapGroupFileTest, AFailedSaveKeepsTheOldFileAndThePath) {
    CMapGroup group;
    group.append(std::make_unique<CMapInfo>("A", "a.png"));
    ASSERT_TRUE(group.save(file("g.ini"), servers_));
    const std::string before = readFile(file("g.ini"));
    // The second map is added after the first save, so it has no number yet. That makes it
    // possible to see below whether a failed save numbers the maps.
    group.append(std::make_unique<CMapInfo>("B", "b.png"));

    // The disk takes no more than a few bytes: the new text cannot be written.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead, which is the case save has to handle,
    // so this must come before the save.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = group.save(file("g.ini"), servers_);
    // The limit holds for the whole process, including any report the test program writes to a
    // file. It is therefore lifted before the first check that could print something.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(file("g.ini")), before);
    EXPECT_EQ(group.at(1)->number, -1) << "not renumbered: nothing was saved";

    // This failure comes earlier than the one above: the folder does not exist, so no file can be
    // created there at all. The group must not take over the new path either, or its next save
    // would go astray.
    EXPECT_FALSE(group.save(dir_.path() + "/no/such/folder/g.ini", servers_));
    EXPECT_EQ(group.path(), file("g.ini")) << "the group keeps the file it has";
}

// A group file of junk, a cut one, one far too large and one that is a
// link: no extra map appears, nothing is written through, and what cannot be
// read says why.
TEST_F(MapGroupFileTest, JunkLinksAndFilesFarTooLargeAreRefusedWithoutStrayMaps) {
    CMapGroup group;
    const std::string mapAndJunk =
        "[Map+0]\nmapname = Hall\nmappath = hall.png\nmapno = 0\n"
        "[\x01\xFF junk]\n= \xFE\nx=y\n"
        "[more junk]\na = b\nc = d\n"
        "[Camera+1]\ndirection = 0\nmapname = Hall\nnumber = 0\npositionx = 5\n"
        "positiony = 5\nservername = Lobby\nty";  // cut in its last line
    ASSERT_EQ(load(group, mapAndJunk), CMapGroup::LoadResult::kLoaded);
    ASSERT_EQ(group.count(), 1) << "sections that name no map add none";
    EXPECT_EQ(group.at(0)->name, "Hall");
    EXPECT_FALSE(group.at(0)->hasItems()) << "the cut item has no type";

    std::string big;
    while (big.size() <= CMapGroup::kMaxBytes) big += mapAndJunk + "\n";
    ASSERT_TRUE(writeFile(file("big.ini"), big));
    EXPECT_EQ(group.load(file("big.ini"), servers_), CMapGroup::LoadResult::kUnreadable);
    EXPECT_EQ(group.loadError(), "it is too large");

    ASSERT_TRUE(writeFile(file("precious"), "mine"));
    ASSERT_EQ(symlink(file("precious").c_str(), file("linked.ini").c_str()), 0);
    CMapGroup one;
    one.append(std::make_unique<CMapInfo>("A", "a.png"));
    std::string why;
    EXPECT_FALSE(one.save(file("linked.ini"), servers_, &why));
    EXPECT_EQ(why, "it is a symbolic link");
    EXPECT_EQ(readFile(file("precious")), "mine");
}

// The item holds only the id 7 and the name is looked up at the time of saving, so a rename needs
// no change to the group. removeEntry returns how many items it took out.
TEST_F(MapGroupFileTest, ARenamedServerIsWrittenUnderItsNewName) {
    CMapGroup group;
    group.append(std::make_unique<CMapInfo>("A", "a.png"))->addItem(CMapCameraItem(7, 0, 1, 2));
    servers_.rename(7, "Front door");
    ASSERT_TRUE(group.save(file("g.ini"), servers_));
    EXPECT_EQ(Zu::IniFile(file("g.ini")).getString("Camera+1", "servername", ""), "Front door");
    EXPECT_EQ(group.removeEntry(7), 1);
    EXPECT_FALSE(group.at(0)->hasItems());
}

}  // namespace
