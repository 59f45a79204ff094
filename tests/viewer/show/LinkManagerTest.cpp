// Linked navigation over real packages of the MR volume: whether linking may
// be offered, and how the leader's moves map onto the followers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ViewerFixture.h"
#include "viewer/show/TnaLinkManager.h"
#include "viewer/show/TnaShowDicomPackage.h"

namespace {

using viewertest::Road;

std::vector<std::string> Volume(std::size_t n)
{
    std::vector<std::string> names = viewertest::VolumeNames();
    // The cap keeps resize from padding the list with empty file names when more images are asked
    // for than the volume has.
    names.resize(std::min(n, names.size()));
    return names;
}

// Members are destroyed from last to first: link goes before the controllers it was given as raw
// pointers, and they go before the packages in road.
struct Linked : ::testing::Test {
    // Loads a series of `count` images of the volume into `slot` with the
    // modality and, when not 0, the spacing between slices of every record.
    TnaShowDicomPackage* Show(std::int32_t slot, std::size_t count, const std::string& modality = "MR",
                              float spacing = 0, bool mpr = false)
    {
        TnaRecordList records;
        auto node = viewertest::MakeSeries(viewertest::DataFolder(), Volume(count), modality, records);
        // The spacing has to be in the records before the load takes them. With 0 the values from
        // the files stay.
        if (spacing != 0)
            for (auto* r : records) r->FSpacingBetweenSlices = spacing;
        EXPECT_EQ(road.packages->LoadPackage(std::move(node), records, slot, mpr), "");
        auto controller = std::make_unique<TnaShowDicomPackage>(slot, nullptr);
        controller->SetPackage(road.packages->GetPackage(slot));
        controllers.push_back(std::move(controller));
        // The pointer stays good when the vector grows, because only the unique_ptr moves and not
        // the controller.
        return controllers.back().get();
    }
    static std::int32_t IndexOf(TnaShowDicomPackage* c) { return c->GetNavigator()->GetIndex(); }

    Road road;
    std::vector<std::unique_ptr<TnaShowDicomPackage>> controllers;
    TnaLinkManager link;
};

TEST_F(Linked, TwoSeriesKeepTheirOffset)
{
    TnaShowDicomPackage* a = Show(1, 20);
    TnaShowDicomPackage* b = Show(2, 20);
    a->GetNavigator()->GoTo(3);
    b->GetNavigator()->GoTo(8);
    // Setup runs after both GoTo calls, since the positions at that moment fix the offset: 8 - 3 =
    // 5. A step of 5 takes a to 8 and b to 13, and b at 10 later takes a to 5.
    link.Setup(a, b, nullptr, nullptr);
    link.Step(a, 5);
    EXPECT_EQ(IndexOf(a), 8);
    EXPECT_EQ(IndexOf(b), 13);
    // b leads now; a follows with the same offset.
    link.GoTo(b, 10);
    EXPECT_EQ(IndexOf(a), 5);
    // Entry 0 holds the leader, so a move started from b has changed the order of the entries.
    EXPECT_EQ(link.GetEntry(0)->controller, b);
    // The leader past its last image maps from its last image; the follower
    // stops at its own end.
    link.Last(a);
    EXPECT_EQ(IndexOf(a), 19);
    EXPECT_EQ(IndexOf(b), 19);
    // With the offset of 5, a would land on -5; it stops at 0.
    link.First(b);
    EXPECT_EQ(IndexOf(b), 0);
    EXPECT_EQ(IndexOf(a), 0);
    link.Step(a, 100);
    EXPECT_EQ(IndexOf(a), 19);
    EXPECT_EQ(IndexOf(b), 19);
}

TEST_F(Linked, PagesMoveByTheLeadersPage)
{
    TnaShowDicomPackage* a = Show(1, 20);
    TnaShowDicomPackage* b = Show(2, 20);
    // Only a gets the 2 by 2 matrix. b still moves by a's four images, from 2 to 6 and back, not
    // by a page of its own.
    a->GetNavigator()->SetMatrix(2, 2);
    b->GetNavigator()->GoTo(2);
    link.Setup(a, b, nullptr, nullptr);
    link.NextPage(a);
    EXPECT_EQ(IndexOf(a), 4);
    EXPECT_EQ(IndexOf(b), 6);
    link.PreviousPage(a);
    EXPECT_EQ(IndexOf(a), 0);
    EXPECT_EQ(IndexOf(b), 2);
}

TEST_F(Linked, FourSpacedSeriesMapProportionally)
{
    TnaShowDicomPackage* leader = Show(1, 20, "CT", 5);
    TnaShowDicomPackage* second = Show(2, 20, "CT", 2.5f);
    TnaShowDicomPackage* third = Show(3, 20, "CT", 5);
    TnaShowDicomPackage* fourth = Show(4, 20, "CT", 5);
    third->GetNavigator()->GoTo(1);
    link.Setup(leader, second, third, fourth);
    // A follower moves by the leader's distance times the ratio of the spacings, from its own
    // start: second gets 4 * 5 / 2.5 = 8, third 1 + 4 * 5 / 5 = 5.
    link.GoTo(leader, 4);
    EXPECT_EQ(IndexOf(second), 8);
    EXPECT_EQ(IndexOf(third), 5);
    EXPECT_EQ(IndexOf(fourth), 4);
}

TEST_F(Linked, ATinySpacingSendsTheFollowerToItsEndWithoutOverflow)
{
    // 5 / 1e-30 lies far past the int range: the follower stops at its ends.
    TnaShowDicomPackage* leader = Show(1, 20, "CT", 5);
    TnaShowDicomPackage* tiny = Show(2, 20, "CT", 1e-30f);
    TnaShowDicomPackage* third = Show(3, 20, "CT", 5);
    TnaShowDicomPackage* fourth = Show(4, 20, "CT", 5);
    leader->GetNavigator()->GoTo(10);
    tiny->GetNavigator()->GoTo(10);
    link.Setup(leader, tiny, third, fourth);
    // Two images forward give about 1e31 for tiny. Converting that to an int is undefined in C++,
    // so the limit has to apply before the conversion. third has the leader's spacing and simply
    // moves from 0 to 2.
    link.GoTo(leader, 12);
    EXPECT_EQ(IndexOf(tiny), 19);
    EXPECT_EQ(IndexOf(third), 2);
    // Now the leader is seven images before its start, so tiny is sent far below 0 and fourth to
    // -7; both stop at 0.
    link.GoTo(leader, 3);
    EXPECT_EQ(IndexOf(tiny), 0);
    EXPECT_EQ(IndexOf(fourth), 0);
}

TEST_F(Linked, FewerThanFourSeriesCountSpacingOne)
{
    TnaShowDicomPackage* a = Show(1, 20, "CT", 5);
    TnaShowDicomPackage* b = Show(2, 20, "CT", 2.5f);
    link.Setup(a, b, nullptr, nullptr);
    // The real spacings 5 and 2.5 are set aside unless four series are linked. The unused entries
    // have spacing 1 as well, and a start of -1.
    for (std::size_t i = 0; i < TnaLinkManager::kEntries; ++i) EXPECT_EQ(link.GetEntry(i)->spacing, 1.0f);
    EXPECT_EQ(link.GetEntry(2)->start, -1);
    // By proportion b would land on 8; counting images one for one gives 4.
    link.GoTo(a, 4);
    EXPECT_EQ(IndexOf(b), 4);
}

TEST_F(Linked, ForgottenViewportNoLongerFollows)
{
    TnaShowDicomPackage* a = Show(1, 20);
    TnaShowDicomPackage* b = Show(2, 20);
    link.Setup(a, b, nullptr, nullptr);
    link.Forget(b);
    // b keeps its controller and package and stays at 0, so only its part in the link has ended.
    link.Step(a, 3);
    EXPECT_EQ(IndexOf(a), 3);
    EXPECT_EQ(IndexOf(b), 0);
}

TEST_F(Linked, CanLinkOnlyCtAndMrSeriesOfSeveralImagesSideBySide)
{
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::size_t>> series;  // modality, images
        std::int32_t layout;
        bool can;
    };
    // The first two rows can link. Each later row breaks one condition: the layout, the number of
    // series, the modality, the image count or the exact upper-case spelling.
    const Case cases[] = {
        {"two MR", {{"MR", 5}, {"MR", 5}}, 1, true},
        {"MR and CT", {{"MR", 5}, {"CT", 5}}, 3, true},
        {"layout 0", {{"MR", 5}, {"MR", 5}}, 0, false},
        {"one series", {{"MR", 5}}, 1, false},
        {"MR and US", {{"MR", 5}, {"US", 5}}, 1, false},
        {"single image", {{"MR", 5}, {"MR", 1}}, 1, false},
        {"lower-case modality", {{"MR", 5}, {"ct", 5}}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // road is shared by the cases, so the old controllers go before their slots are loaded
        // again.
        controllers.clear();
        // Slots without a series stay null, which is how CanLink is told of fewer than four.
        std::vector<TnaShowDicomPackage*> shown(4, nullptr);
        for (std::size_t i = 0; i < c.series.size(); ++i)
            shown[i] = Show(std::int32_t(i + 1), c.series[i].second, c.series[i].first);
        EXPECT_EQ(TnaLinkManager::CanLink(shown[0], shown[1], shown[2], shown[3], c.layout), c.can);
    }
}

TEST_F(Linked, NoLinkWithAnMPRSeries)
{
    TnaShowDicomPackage* a = Show(1, 20);
    TnaShowDicomPackage* b = Show(2, 20, "MR", 0, true);
    // Makes sure that the refusal comes from the MPR package: two MR series of 20 images in layout
    // 1 could otherwise be linked.
    ASSERT_TRUE(b->GetPackage() && b->GetPackage()->IsMPR());
    EXPECT_FALSE(TnaLinkManager::CanLink(a, b, nullptr, nullptr, 1));
}

}  // namespace
