/*
 * Checks two caption functions that need no pane: the text and colour chosen for an event word,
 * and the local time shown as text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "display/PaneCaptions.h"

namespace {

using display::EventCaption;

TEST(CaptionRules, EventTextAndColourLaterRulesOverride) {
    struct Case {
        uint16_t event;
        EventCaption expected;
    } cases[] = {
        {0x0000, {"Normal", 255, 0, 0}},    {0x0001, {"Motion", 0, 0, 255}},
        {0x0002, {"AlarmIn", 255, 255, 0}}, {0x0003, {"Arm+Mot", 0, 255, 0}},
        {0x0005, {"VLoss", 0, 255, 255}},  // video loss overrides motion
        {0x0007, {"VLoss", 0, 255, 255}},   {0x000F, {"Panic", 255, 0, 255}},
        {0x1008, {"", 255, 0, 255}},  // no text; the colour stays
        {0x1000, {"", 255, 0, 0}},          {0x1003, {"", 0, 255, 0}},
        {0x0010, {"Normal", 255, 0, 0}},  // bits without a rule change nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        EXPECT_EQ(display::eventCaption(c.event), c.expected);
    }
}

TEST(CaptionRules, TimeInLocalTimeWithoutMilliseconds) {
    const char* old = getenv("TZ");
    // The value is copied because a later setenv may invalidate the pointer from getenv.
    const std::string saved = old ? old : "";
    // TZ applies to the whole process, so tzset() must follow each change and the old value is put
    // back at the end.
    setenv("TZ", "UTC0", 1);
    tzset();
    // The fraction is cut off and not rounded up to the next second.
    EXPECT_EQ(display::captionTime(Zu::DateTime(1241199587, 999999)), "2009-05-01 17:39:47");
    // POSIX counts offsets westward, so -9 lies east: 17:39:47 plus nine hours is 02:39:47 the
    // next day.
    setenv("TZ", "XST-9", 1);  // nine hours east
    tzset();
    EXPECT_EQ(display::captionTime(Zu::DateTime(1241199587, 0)), "2009-05-02 02:39:47");
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
