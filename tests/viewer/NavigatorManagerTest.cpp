// The navigator managers' moves, pages and events.

#include <gtest/gtest.h>

#include "viewer/TnaNavigatorManager.h"

namespace {

// One row of the table: the state to start from, the move to make, then the index, page and event
// counts expected afterwards. The move is a plain function pointer, so the lambdas in the table
// can't capture anything.
struct Move {
    const char* label;
    std::int32_t count, rows, columns, start;
    void (*move)(TnaNavigatorManagerBasis&);
    std::int32_t index, pageStart, pageEnd;
    int pageEvents, indexEvents;
};

TEST(NavigatorUsual, MovesAndPages)
{
    // Paging moves by a whole page and keeps the tile: 5 on a 2 x 2 page goes to 9, whose page is
    // cut short at 8 to 9, and 7 on a 2 x 3 page goes back to 1. An index event without a page
    // event means the move stayed on its page.
    const Move moves[] = {
        {"GoTo past the end", 10, 1, 1, 0, [](auto& n) { n.GoTo(12); }, 9, 9, 9, 1, 1},
        {"GoTo before the start", 10, 1, 1, 5, [](auto& n) { n.GoTo(-3); }, 0, 0, 0, 1, 1},
        {"NextPage to the last page", 10, 2, 2, 5, [](auto& n) { n.NextPage(); }, 9, 8, 9, 1, 1},
        {"NextPage at the end", 10, 2, 2, 9, [](auto& n) { n.NextPage(); }, 9, 8, 9, 0, 0},
        {"PreviousPage keeps the tile", 10, 2, 3, 7, [](auto& n) { n.PreviousPage(); }, 1, 0, 5, 1, 1},
        {"Step inside the page", 10, 2, 2, 4, [](auto& n) { n.Step(1); }, 5, 4, 7, 0, 1},
        {"Last", 10, 1, 1, 0, [](auto& n) { n.Last(); }, 9, 9, 9, 1, 1},
        {"First", 10, 1, 1, 3, [](auto& n) { n.First(); }, 0, 0, 0, 1, 1},
    };
    for (const Move& m : moves) {
        TnaNavigatorManagerUsual nav;
        nav.SetCount(m.count);
        nav.Reset();
        nav.SetMatrix(m.rows, m.columns);
        // The handlers are attached after this set-up, so only the move under test is counted.
        nav.GoTo(m.start);
        int pages = 0, indexes = 0;
        nav.OnPageChanged = [&] { ++pages; };
        nav.OnIndexChanged = [&](std::int32_t) { ++indexes; };
        m.move(nav);
        EXPECT_EQ(nav.GetIndex(), m.index) << m.label;
        EXPECT_EQ(nav.GetPageStart(), m.pageStart) << m.label;
        EXPECT_EQ(nav.GetPageEnd(), m.pageEnd) << m.label;
        EXPECT_EQ(pages, m.pageEvents) << m.label;
        EXPECT_EQ(indexes, m.indexEvents) << m.label;
    }
}

TEST(NavigatorUsual, SameIndexRaisesNothingAndTurnsForwardOff)
{
    TnaNavigatorManagerUsual nav;
    nav.SetCount(10);
    nav.Reset();
    EXPECT_TRUE(nav.IsForward());
    int events = 0;
    nav.OnPageChanged = [&] { ++events; };
    nav.OnIndexChanged = [&](std::int32_t) { ++events; };
    // The index is already 0, so no event is raised, yet the call still counts as a move that
    // isn't forward.
    nav.GoTo(0);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(nav.IsForward());
    nav.SetMatrix(3, 3);
    EXPECT_EQ(events, 0) << "a new matrix raises nothing";
    // Nine tiles from index 0 end at 8. Image 9 is left over, which is why a next page exists.
    EXPECT_EQ(nav.GetPageEnd(), 8);
    EXPECT_EQ(nav.GetPageSize(), 9);
    EXPECT_FALSE(nav.CanGoPreviousPage());
    EXPECT_TRUE(nav.CanGoNextPage());
    EXPECT_FALSE(nav.CanGoFirst());
    EXPECT_TRUE(nav.CanGoLast());
}

// The tile limit is the smaller of the capacity and 30; a capacity of 0 gives no tiles at all.
TEST(NavigatorUsual, TilesAreBoundedByCapacityAndThirty)
{
    TnaNavigatorManagerUsual nav;
    for (auto [capacity, tiles] : {std::pair{10, 10}, std::pair{30, 30}, std::pair{50, 30}, std::pair{0, 0}}) {
        nav.SetCapacity(capacity);
        EXPECT_EQ(nav.GetMaxTiles(), tiles) << capacity;
    }
}

// The count stays 3 whatever SetCount is given, here 17 slices. The 2 x 2 page has a fourth tile
// with nothing to show, so the page ends at 2, and a capacity of 50 doesn't raise the tile limit
// above 3.
TEST(NavigatorMPR, ThreeViewsTwoByTwo)
{
    TnaNavigatorManagerMPR nav;
    nav.SetCapacity(50);
    nav.SetCount(17);
    nav.Reset();
    EXPECT_EQ(nav.GetCount(), 3);
    EXPECT_EQ(nav.GetRows(), 2);
    EXPECT_EQ(nav.GetColumns(), 2);
    EXPECT_EQ(nav.GetPageStart(), 0);
    EXPECT_EQ(nav.GetPageEnd(), 2);
    EXPECT_EQ(nav.GetMaxTiles(), 3);
}

}  // namespace
