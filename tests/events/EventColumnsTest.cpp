// The event list's columns: the date-time whole, the source as wide as its
// names where there is room, else shortened alike with the message.
#include <gtest/gtest.h>

#include "events/EventColumns.h"

namespace {

TEST(EventColumns, TheDateTimeIsWholeAndSourceAndMessageShareWhatIsLeft) {
    const struct {
        int view, source, dateTime, message;
        int wantSource;
    } cases[] = {
        {600, 120, 140, 100, 120},  // room for all: the source as it wants, the message the rest
        {360, 120, 140, 100, 120},  // 220 left, exactly enough
        {300, 120, 140, 100, 87},   // 160 left, shared 120 : 100
        {200, 120, 140, 100, 60},   // 60 left: the source's minimum
    };
    for (const auto& c : cases) {
        const events::EventColumnWidths w = events::fitEventColumns(c.view, c.source, c.dateTime, c.message);
        EXPECT_EQ(w.dateTime, c.dateTime) << c.view;
        EXPECT_EQ(w.source, c.wantSource) << c.view;
    }
}

}  // namespace
