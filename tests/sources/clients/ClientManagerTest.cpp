// The client manager's request ids and client list: replies reach the
// requester of their open id only once, requests for clients not held get
// the empty reply on the next turn, a client taken out with its CD is freed
// after its waiting replies.
#include <gtest/gtest.h>

#include "ClientsSupport.h"
#include "FakeArchive.h"
#include "platform/MainThread.h"
#include "records/runtime/TabRequestIds.h"
#include "sources/clients/TabSendToViewPreparator.h"
#include "sources/clients/TsgLocalClient.h"
#include "records/FakeClock.h"
#include "records/runtime/TabExistsCD.h"
#include "sources/protocol/NetworkLog.h"

#include <filesystem>
#include <set>

using namespace clientstest;

namespace {

// A client whose replies the test fires by hand, with any id.
class HandClient : public TsgClientBasis {
public:
    std::vector<std::uint32_t> asked;
    void ReadFile(std::uint32_t id, const std::string&, Buffer) override { asked.push_back(id); }
    void Query(std::uint32_t id, const TabFiltersContainer&) override { asked.push_back(id); }
    void File(std::uint32_t id) { FireFileResult(id, std::make_unique<TanBufferObject>()); }
    void List(std::uint32_t id) { FireQueryResult(id, std::make_unique<TabPatientList>()); }
};

class ClientManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        netlog::SetSink([this](std::string_view line) { log.emplace_back(line); });
    }
    void TearDown() override { netlog::SetSink({}); }
    TsgClientManager manager;
    Replies replies;
    std::vector<std::string> log;
};

TEST_F(ClientManagerTest, RequestIdsAreUniqueAndNeverZero)
{
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t id = TabRequestIds::Next();
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(seen.insert(id).second);
    }
}

TEST_F(ClientManagerTest, ClientsMadeInOneMillisecondGetTheirOwnIds)
{
    TsgLocalClient a, b;
    TsgWCLocalClient c;
    EXPECT_NE(a.ClientId(), b.ClientId());
    EXPECT_NE(b.ClientId(), c.ClientId());
}

// A read's id closes with its first reply; an unknown id is dropped and
// logged; a query's id stays open until its requester queries again.
TEST_F(ClientManagerTest, RepliesReachTheRequesterOfAnOpenIdOnly)
{
    auto owned = std::make_unique<HandClient>();
    HandClient& client = *owned;
    const std::uint32_t clientId = manager.AddClient(std::move(owned));
    const std::uint32_t read = TabRequestIds::Next();
    manager.ReadFile(read, "x", TsgClientBasis::ClientRoute(clientId), replies);
    ASSERT_EQ(client.asked, std::vector<std::uint32_t>{read});

    client.File(read + 1000);  // wrong id
    EXPECT_EQ(replies.count, 0);
    EXPECT_EQ(log.size(), 1u);
    client.File(read);
    client.File(read);  // second reply
    EXPECT_EQ(replies.files[read].size(), 1u);
    EXPECT_EQ(log.size(), 2u);

    const std::uint32_t first = TabRequestIds::Next();
    manager.Query(first, TabFiltersContainer(), clientId, replies);
    client.List(first);
    client.List(first);  // a second archive's answer
    EXPECT_EQ(replies.lists[first].size(), 2u);
    const std::uint32_t second = TabRequestIds::Next();
    manager.Query(second, TabFiltersContainer(), clientId, replies);
    client.List(first);  // late: the requester has queried again
    client.List(second);
    EXPECT_EQ(replies.lists[first].size(), 2u);
    EXPECT_EQ(replies.lists[second].size(), 1u);

    const std::uint32_t gone = TabRequestIds::Next();
    {
        Replies leaving;
        manager.ReadFile(gone, "x", TsgClientBasis::ClientRoute(clientId), leaving);
        manager.CloseRequests(leaving);
    }
    client.File(gone);  // its requester has gone
    EXPECT_FALSE(manager.IsOpen(gone));
}

TEST_F(ClientManagerTest, ARequestForAClientNotHeldGetsTheEmptyReplyOnTheNextTurn)
{
    const std::uint32_t clientId = manager.AddLocalClient(DemoSet().root, "OrveNix");
    const std::uint32_t read = TabRequestIds::Next(), header = TabRequestIds::Next(), query = TabRequestIds::Next(),
                        file = TabRequestIds::Next();
    manager.ReadFileRange(read, DemoSet().root + "CT_small.dcm", TsgClientBasis::ClientRoute(clientId + 7), 0, 16,
                          '1', '2', replies);
    manager.ReadHeaderInfo(header, DemoSet().root + "CT_small.dcm", std::make_unique<TanBufferObject>(), replies);
    manager.Query(query, TabFiltersContainer(), clientId + 7, replies);
    manager.ReadFile(file, DemoSet().root + "CT_small.dcm", nullptr, replies);
    EXPECT_EQ(replies.count, 0);
    ASSERT_TRUE(WaitOnMain([&] { return replies.count == 4; }));
    EXPECT_EQ(replies.ranges[read][0]->FSize, 0u);
    EXPECT_EQ(replies.headers[header][0]->GetRowCount(), 0);
    EXPECT_TRUE(replies.lists[query][0]->FPatients.empty());
    EXPECT_EQ(replies.files[file][0]->FSize, 0u);
    EXPECT_EQ(log.size(), 4u);
}

// The load queue's header request and a preparation in flight together each
// get their own reply.
TEST_F(ClientManagerTest, APreparationAndAHeaderRequestInFlightEachGetTheirReply)
{
    const std::uint32_t clientId = manager.AddLocalClient(DemoSet().root, "OrveNix");
    TabFiltersContainer filter;
    for (std::int32_t i = 0; i < filter.GetCount(); ++i) filter.GetField(i)->SetText("");
    const std::uint32_t query = TabRequestIds::Next();
    manager.Query(query, filter, clientId, replies);
    ASSERT_TRUE(WaitOnMain([&] { return replies.count == 1; }));
    TabSeriesContainerNode* series = replies.lists[query][0]->FPatients[0]->FStudies[0]->FSeriesList[0].get();

    TabSendToViewPreparator preparator(manager, "OrveNix");
    int prepared = 0;
    std::size_t records = 0;
    preparator.OnPrepared = [&](std::unique_ptr<TabPatientContainerNode>, TsgPreparedRecords r, std::int32_t, bool) {
        ++prepared;
        records = r.size();
    };
    preparator.Start({series}, 0, false, true);
    const std::uint32_t header = TabRequestIds::Next();
    manager.ReadHeaderInfo(header, DemoSet().root + "CT_small.dcm", TsgClientBasis::ClientRoute(clientId), replies);
    ASSERT_TRUE(WaitOnMain([&] { return preparator.Finished() && replies.count == 2; }));
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(records, static_cast<std::size_t>(series->GetImageCount()));
    ASSERT_EQ(replies.headers[header].size(), 1u);
    EXPECT_GT(replies.headers[header][0]->GetRowCount(), 0);
}

// A CD taken out: its client takes no new request, delivers what it owes,
// then goes.
TEST_F(ClientManagerTest, ARemovedCdClientDeliversItsWaitingRepliesThenGoes)
{
    sourcestest::TempFolder mount("clients_mount");
    sourcestest::TempFolder dev("clients_dev");
    std::filesystem::copy(DemoSet().root, mount.path / "disc", std::filesystem::copy_options::recursive);
    const std::string table = "36 25 11:0 / " + (mount.path / "disc").string() + " ro - iso9660 /dev/sr0 ro\n";
    FakeClock clock;
    TabExistsCD watcher(clock.NewTimer(), {"/dev/sr0"}, [&] { return platform::ParseMountInfo(table); });
    watcher.Start();
    std::uint32_t clientId = 0;
    watcher.OnMediaChanged = [&](bool present, const std::string& root) {
        if (present) clientId = manager.AddLocalClient(root, "OrveNix");
        else manager.RemoveClient(clientId);
    };
    clock.Advance(TabExistsCD::kIntervalMs);
    ASSERT_NE(clientId, 0u);
    const std::string root = (mount.path / "disc").string() + "/";
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(TabRequestIds::Next());
        manager.ReadFileRange(ids.back(), root + "CT_small.dcm", TsgClientBasis::ClientRoute(clientId), i * 10, 10,
                              '1', '2', replies);
    }
    std::filesystem::rename(mount.path / "disc", mount.path / "gone");
    clock.Advance(TabExistsCD::kIntervalMs);
    EXPECT_EQ(manager.IndexOfClient(clientId), -1);
    EXPECT_EQ(manager.RemovedClients(), 1u);
    const std::uint32_t late = TabRequestIds::Next();
    manager.ReadFileRange(late, root + "CT_small.dcm", TsgClientBasis::ClientRoute(clientId), 0, 10, '1', '2',
                          replies);
    ASSERT_TRUE(WaitOnMain([&] { return replies.count == 4 && manager.RemovedClients() == 0; }));
    for (const std::uint32_t id : ids) EXPECT_EQ(replies.ranges[id][0]->FSize, 10u);
    EXPECT_EQ(replies.ranges[late][0]->FSize, 0u) << "the removed client takes no new request";
}

// A requester may answer a reply with a box, whose event loop runs the main
// loop's jobs: a client removed meanwhile (its CD taken out) is freed after
// the reply it is handing out has returned, never inside it (the sanitizer
// build tells), and once that reply has returned.
TEST_F(ClientManagerTest, AClientRemovedWhileItsReplyOpensABoxGoesAfterTheReply)
{
    struct BoxRequester : TsgRequester {
        std::function<void()> during;
        int count = 0;
        void OnFileRangeResult(std::uint32_t, TsgClientBasis::Buffer, std::uint8_t) override
        {
            ++count;
            if (during) during();
        }
    } requester;
    const std::uint32_t clientId = manager.AddLocalClient(DemoSet().root, "OrveNix");
    std::vector<std::size_t> held;
    requester.during = [&] {
        manager.RemoveClient(clientId);
        platform::ProcessMainEvents();
        held.push_back(manager.RemovedClients());
    };
    manager.ReadFileRange(TabRequestIds::Next(), DemoSet().root + "CT_small.dcm", TsgClientBasis::ClientRoute(clientId),
                          0, 10, '1', '2', requester);
    ASSERT_TRUE(WaitOnMain([&] { return requester.count == 1 && manager.RemovedClients() == 0; }));
    EXPECT_EQ(held, std::vector<std::size_t>{1u}) << "the client went inside its own reply";
    EXPECT_EQ(manager.IndexOfClient(clientId), -1);
}

TEST_F(ClientManagerTest, DestroyingTheManagerWithRepliesWaitingDropsThem)
{
    {
        TsgClientManager local;
        const std::uint32_t clientId = local.AddLocalClient(DemoSet().root, "OrveNix");
        local.AddLocalClient(DemoSet().root, "WC");
        local.ReadFileRange(TabRequestIds::Next(), DemoSet().root + "CT_small.dcm",
                            TsgClientBasis::ClientRoute(clientId), 0, 10, '1', '2', replies);
    }
    platform::ProcessMainEvents();
    EXPECT_EQ(replies.count, 0);
}

}  // namespace
