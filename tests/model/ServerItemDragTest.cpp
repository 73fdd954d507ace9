// What a drag from the server tree carries, as the panes and map views read it.
#include <gtest/gtest.h>

#include "model/ServerItemDrag.h"

using model::ServerItemDrag;

TEST(ServerItemDragTest, WhatTheTreeWritesReadsBack) {
    // A group carries index -1, while 0 is an ordinary index.
    for (const ServerItemDrag& d : {ServerItemDrag{7, ServerItemDrag::kCamera, 15},
                                    ServerItemDrag{1, ServerItemDrag::kCameraGroup, -1},
                                    ServerItemDrag{3, ServerItemDrag::kAlarmOut, 0}}) {
        const auto back = ServerItemDrag::decode(d.encode());
        ASSERT_TRUE(back) << d.encode();
        EXPECT_EQ(back->entryId, d.entryId);
        EXPECT_EQ(back->kind, d.kind);
        EXPECT_EQ(back->index, d.index);
    }
}

TEST(ServerItemDragTest, TextsItCannotReadGiveNothing) {
    // The form is three numbers with single blanks between them. Refused are a missing or extra
    // field, a non-number, stray blanks, a middle number of 0 or 8, some negative indexes, and a
    // first number too large for 64 bits.
    for (const char* text : {"", "7", "7 5", "7 5 1 2", "7 5 x", "7  5 1", " 7 5 1", "7 5 1 ",
                             "7 0 1", "7 8 1", "7 5 -1", "7 6 -1", "7 2 -2",
                             "99999999999999999999 5 1"})
        EXPECT_FALSE(ServerItemDrag::decode(text)) << '"' << text << '"';
}
