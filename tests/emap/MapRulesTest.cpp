// The map rules without windows: item looks by direction and state, the
// direction menu's marks, reordering maps, the frame title and the map dialog.
#include <gtest/gtest.h>

#include "emap/CMapGroup.h"
#include "emap/MapItemLook.h"
#include "emap/MapText.h"

namespace {

std::vector<std::string> names(const CMapGroup& group) {
    std::vector<std::string> out;
    for (int i = 0; i < group.count(); ++i)
        out.push_back(group.at(i)->name);
    return out;
}

// The group passed in is also returned, so that a map can be fetched from it in the same
// expression.
CMapGroup& fill(CMapGroup& group, std::initializer_list<const char*> maps) {
    for (const char* m : maps)
        group.append(std::make_unique<CMapInfo>(m, std::string(m) + ".png"));
    return group;
}

// The image index is the direction, plus 1 when the item is active: 6 gives 6 or 7, and 7 is named
// map-camera-6-on. This works only because directions are even; an odd one would share its index
// with the active image of its neighbour. Alarm items have no direction and use just 0 and 1.
TEST(MapRulesTest, ACameraLooksByDirectionAndState) {
    CMapCameraItem camera(1, 0, 0, 0, 6);
    EXPECT_EQ(MapItemLook::imageIndex(camera, false), 6);
    EXPECT_EQ(MapItemLook::imageIndex(camera, true), 7);
    EXPECT_EQ(MapItemLook::iconName(MapItemType::kCamera, 6), "map-camera-6-off");
    EXPECT_EQ(MapItemLook::iconName(MapItemType::kCamera, 7), "map-camera-6-on");
    CMapAlarmInItem input(1, 0, 0, 0);
    EXPECT_EQ(MapItemLook::imageIndex(input, true), 1);
    EXPECT_EQ(MapItemLook::iconName(MapItemType::kAlarmOut, 0), "map-alarmout-off");

    // The menu marks "South West" for 6 (and for 5, which no file gives any more).
    std::vector<std::string> marked;
    // All directions are asked, so a second mark in the menu would show up in the list as well.
    for (const auto& d : MapItemLook::kDirections)
        if (MapItemLook::directionChecked(d.value, camera.direction)) marked.push_back(d.text);
    EXPECT_EQ(marked, std::vector<std::string>{"South West"});
    EXPECT_TRUE(MapItemLook::directionChecked(6, 5));
}

TEST(MapRulesTest, ReorderingPutsTheMapBeforeTheDropTarget) {
    struct Case {
        int from, drop;
        bool moved;
        std::vector<std::string> want;
    };
    // The drop value is a gap in the order before the move, from 0 to the number of maps. From 0
    // to gap 2: once A is out, C moves from 2 to 1, so A is put in at 1 and the result is B, A, C,
    // D. With four maps, 4 is the end and 5 is refused.
    const Case cases[] = {
        {2, 0, true, {"C", "A", "B", "D"}},   // third before first
        {2, 2, false, {"A", "B", "C", "D"}},  // on itself
        {2, 3, false, {"A", "B", "C", "D"}},  // just after itself
        {0, 2, true, {"B", "A", "C", "D"}},   // forward: before C, not after it
        {0, 4, true, {"B", "C", "D", "A"}},   // to the end
        {3, 1, true, {"A", "D", "B", "C"}},  {1, 5, false, {"A", "B", "C", "D"}},  // beyond the end
    };
    for (const Case& c : cases) {
        CMapGroup group;
        fill(group, {"A", "B", "C", "D"});
        EXPECT_EQ(group.moveMap(c.from, c.drop), c.moved) << c.from << " -> " << c.drop;
        // The order is compared for refused moves too, because these must leave the group
        // untouched.
        EXPECT_EQ(names(group), c.want) << c.from << " -> " << c.drop;
    }
}

// The first half is the file name without folder and extension, the second the map's name. Either
// becomes Empty when there is nothing to show: no path, no map, or a map whose name is empty.
TEST(MapRulesTest, TheTitleNamesTheFileAndTheMap) {
    CMapGroup group;
    EXPECT_EQ(MapText::frameTitle(group, nullptr), "Empty - Empty");
    CMapInfo* hall = fill(group, {"Hall"}).at(0);
    EXPECT_EQ(MapText::frameTitle(group, hall), "Empty - Hall") << "no file yet";
    group.setPath("/home/op/maps/Site plan.ini");
    EXPECT_EQ(MapText::frameTitle(group, hall), "Site plan - Hall");
    EXPECT_EQ(MapText::frameTitle(group, nullptr), "Site plan - Empty");
    hall->name.clear();
    EXPECT_EQ(MapText::frameTitle(group, hall), "Site plan - Empty");
}

// An empty answer means the dialog may close. The flag tells modifying from creating and selects
// the wording, down to the second exclamation mark for a taken name. The last argument is the map
// being changed, which is left out of the search for equal names.
TEST(MapRulesTest, TheMapDialogRefusesEmptyFieldsAndTakenNames) {
    CMapGroup group;
    fill(group, {"Hall", "Yard"});
    CMapInfo* hall = group.at(0);
    EXPECT_EQ(MapText::checkMapDialog(false, "", "x.png", group, nullptr),
              "Can not create the map!");
    EXPECT_EQ(MapText::checkMapDialog(false, "Roof", "", group, nullptr),
              "Can not create the map!");
    EXPECT_EQ(MapText::checkMapDialog(true, "Hall", "", group, hall), "Can not modify the map!");
    EXPECT_EQ(MapText::checkMapDialog(false, "Yard", "y.png", group, nullptr),
              "Already exist name!");
    EXPECT_EQ(MapText::checkMapDialog(true, "Yard", "y.png", group, hall), "Already exist name!!");
    EXPECT_EQ(MapText::checkMapDialog(true, "Hall", "new.png", group, hall), "") << "its own name";
    EXPECT_EQ(MapText::checkMapDialog(false, "yard", "y.png", group, nullptr), "")
        << "names match exactly";
}

TEST(MapRulesTest, TheOfferedFileNameLosesSlashesAndControlCharacters) {
    CMapGroup group;
    EXPECT_EQ(MapText::defaultFileName(group), "MapGroup.ini");
    // Without the slashes and the control character this is ..Floor 2west, and the leading dots go
    // as well. A w after \x01 ends the escape; a letter from a to f would become part of it.
    group.append(std::make_unique<CMapInfo>("../Floor 2/\x01west", "f.png"));
    EXPECT_EQ(MapText::defaultFileName(group), "Floor 2west.ini");
    // Nothing is left of this name, so the same fallback is used as for a group without maps.
    group.at(0)->name = "//";
    EXPECT_EQ(MapText::defaultFileName(group), "MapGroup.ini");
}

}  // namespace
