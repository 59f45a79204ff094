// The remote-archive client's listener under a hostile peer that can reach
// its port (hostile_peer.py, a separate process whose connections come from
// loopback addresses of its own, 127.0.0.5 to 127.0.0.8, or from the
// archive's own, 127.0.0.1), while the benchmarks' archive (tools/fast_archive,
// on 127.0.0.1, written apart from our code) answers range reads sent through
// the client manager and the gate: every read is answered with the file's
// bytes, and what the bodies being received hold stays within their rooms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>

#include "ClientsSupport.h"
#include "FakeArchive.h"
#include "records/runtime/TabRequestIds.h"
#include "sources/clients/TsgQVNClient.h"
#include "sources/network/TanPDUServer.h"
#include "sources/protocol/NetworkLog.h"
#include "sources/protocol/TsgIPAddressList.h"

using namespace clientstest;

namespace {

const char* const kPeerSources = "127.0.0.5,127.0.0.6,127.0.0.7,127.0.0.8";
constexpr std::uint32_t kMiB = 1u << 20;

class HostilePeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reads at every offset differ: bytes of a seeded generator.
        std::mt19937 random(20261215);
        std::vector<char> bytes(5 * kMiB);
        for (char& b : bytes) b = static_cast<char>(random());
        std::ofstream(root / "frames.bin", std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
        Log(true);
    }
    // The network log into `log`, paced (as on standard error) or every
    // report as it is made. Only while no network thread runs.
    void Log(bool paced)
    {
        netlog::SetSink(
            [this](std::string_view line) {
                std::lock_guard<std::mutex> guard(logLock);
                log.emplace_back(line);
            },
            paced);
    }
    void TearDown() override { netlog::SetSink({}); }

    // The benchmarks' archive over the test's folder.
    std::unique_ptr<FakeArchive> FastArchive(const std::vector<std::string>& options = {})
    {
        std::vector<std::string> arguments = {ToolPath("fast_archive"), "--root=" + root.path.string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return std::make_unique<FakeArchive>(FakeArchive::Program{arguments});
    }
    // The client over the archive (the benchmarks' when none is given), with
    // the listener's settings given.
    void Start(const TanNetworkSettings& settings, std::unique_ptr<FakeArchive> with = nullptr)
    {
        archive = with ? std::move(with) : FastArchive();
        auto remote = std::make_unique<TsgQVNClient>(settings);
        ASSERT_EQ(remote->Initialization(archive->Port(), "127.0.0.1", &servers, "doctor", "pw"), "");
        listening = remote->ListeningPort();
        client = manager.AddClient(std::move(remote));
    }
    // The hostile peer against the client's listener.
    std::unique_ptr<FakeArchive> Peer(const std::vector<std::string>& options, const std::string& sources = kPeerSources)
    {
        std::vector<std::string> arguments = {"/usr/bin/python3", HOSTILE_PEER, "--port=" + std::to_string(listening),
                                              "--sources=" + sources, "--seconds=60"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return std::make_unique<FakeArchive>(FakeArchive::Program{arguments});
    }
    // The route of a series of the archive at `host`.
    std::unique_ptr<TanBufferObject> RouteTo(const std::string& host)
    {
        auto route = std::make_unique<TanBufferObject>();
        unsigned char hop[4] = {};
        EXPECT_TRUE(TsgIPAddressList::ParseAddress(host, hop)) << host;
        route->Append(4, hop);
        TsgClientBasis::AppendClientId(*route, client);
        return route;
    }
    // Range reads of `count` bytes from the archive at `host`, one after the
    // other; how many were answered with the file's bytes, each within
    // `timeoutMs`.
    int Reads(int reads, std::uint32_t count, int timeoutMs, const std::string& host = "127.0.0.1")
    {
        const std::string file = (root.path / "frames.bin").string();
        int whole = 0;
        for (int i = 0; i < reads; ++i) {
            const std::uint32_t offset = static_cast<std::uint32_t>(i) * 4099;
            const std::uint32_t id = TabRequestIds::Next();
            manager.ReadFileRange(id, "frames.bin", RouteTo(host), offset, count, '1', '2', replies);
            if (!WaitOnMain([&] { return !replies.ranges[id].empty(); }, timeoutMs)) continue;
            whole += Bytes(replies.ranges[id][0].get()) == FileBytes(file, offset, count) ? 1 : 0;
            replies.ranges.erase(id);
        }
        return whole;
    }
    // Range reads of `count` bytes from the archive at `host`, `reads` of
    // them sent at once; how many were answered with the file's bytes within
    // `timeoutMs` in all.
    int ReadsAtOnce(int reads, std::uint32_t count, int timeoutMs, const std::string& host = "127.0.0.1")
    {
        const std::string file = (root.path / "frames.bin").string();
        std::vector<std::pair<std::uint32_t, std::uint32_t>> sent;  // request id, offset
        for (int i = 0; i < reads; ++i) {
            const std::uint32_t offset = static_cast<std::uint32_t>(i) * 4099;
            const std::uint32_t id = TabRequestIds::Next();
            manager.ReadFileRange(id, "frames.bin", RouteTo(host), offset, count, '1', '2', replies);
            sent.emplace_back(id, offset);
        }
        WaitOnMain(
            [&] {
                return std::all_of(sent.begin(), sent.end(), [&](const auto& s) {
                    const auto it = replies.ranges.find(s.first);
                    return it != replies.ranges.end() && !it->second.empty();
                });
            },
            timeoutMs);
        int whole = 0;
        for (const auto& [id, offset] : sent) {
            const auto it = replies.ranges.find(id);
            if (it != replies.ranges.end() && !it->second.empty())
                whole += Bytes(it->second[0].get()) == FileBytes(file, offset, count) ? 1 : 0;
            replies.ranges.erase(id);
        }
        return whole;
    }
    std::size_t Logged(const std::string& part, const std::string& without = {})
    {
        std::lock_guard<std::mutex> guard(logLock);
        return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos && (without.empty() || l.find(without) == std::string::npos);
        }));
    }
    // How many replies to requests sent to the archive at 127.0.0.1 have
    // waited for room.
    std::size_t RepliesWaited() { return Logged("waits for room: a reply to a request sent to 127.0.0.1,"); }
    // Whether the range read has its reply, the file's bytes.
    bool Answered(std::uint32_t id, std::uint32_t offset, std::uint32_t count)
    {
        const auto it = replies.ranges.find(id);
        return it != replies.ranges.end() && !it->second.empty() &&
               Bytes(it->second[0].get()) == FileBytes((root.path / "frames.bin").string(), offset, count);
    }

    sourcestest::TempFolder root{"hostile_peer"};
    std::vector<std::string> servers{"127.0.0.1"};
    std::unique_ptr<FakeArchive> archive;
    // Outlives the manager, which may still hand over a reply as it stops.
    Replies replies;
    TsgClientManager manager;
    std::uint32_t client = 0;
    std::uint16_t listening = 0;
    std::mutex logLock;
    std::vector<std::string> log;
};

// The peer keeps 64 connections chattering (a ping each every 5 ms) and
// opens a new one every 5 ms, so the listener is at its cap and makes room
// all the time; a connection on which a 4 MiB reply is arriving is never
// the one closed, nor is the archive's connection kept between replies
// while the peer's are idle, nor a new one of the archive's whose reply its
// receiving thread has not yet read (on a busy machine the peer's newer
// connections may come first): all 8 reads arrive whole. A reply is lost
// or not, however slow the machine: each read is waited for 30 s.
TEST_F(HostilePeerTest, EveryArchiveReplyArrivesWhileAPeerChattersAtTheCap)
{
    Log(false);  // every connection closed is named, none paced away
    Start({});
    // The peer chatters until the test ends, however slowly the reads go.
    auto peer = Peer({"--mode=chatter", "--per-source=16", "--every-ms=5", "--new-every-ms=5", "--max-open=200",
                      "--seconds=600"});
    const auto start = std::chrono::steady_clock::now();
    const int whole = Reads(8, 4 * kMiB, 30000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peer->Command(R"({"cmd": "report"})");
    const QJsonObject report = peer->WaitFor("report");
    std::printf("figures: %d of 8 reads of 4 MiB whole in %.2f s; the peer opened %d connections, %d of them "
                "closed or refused by the listener, %d open at the end\n",
                whole, seconds, report.value("opened").toInt(), report.value("closed").toInt(),
                report.value("open").toInt());
    EXPECT_EQ(whole, 8);
    EXPECT_GT(report.value("closed").toInt(), 0) << "the listener never had to make room";
    EXPECT_GT(report.value("open").toInt(), 0) << "the peer stopped before the reads ended";
    // The archive's connections (from 127.0.0.1) never gave way: not the one
    // kept between replies, nor a new one whose reply its thread had not
    // yet begun to read.
    EXPECT_EQ(Logged("connection from 127.0.0.1 closed"), 0u);
    if (HasFailure()) {
        std::lock_guard<std::mutex> guard(logLock);
        for (const std::string& line : log)
            if (line.find("127.0.0.1") != std::string::npos) std::printf("log: %s\n", line.c_str());
    }
}

// 64 connections of the peer each announce a body of 8 MiB, send 4 MiB of
// it at once, then a byte every 50 ms. With the strangers' room and the
// archive's each of 16 MiB (the peer's bodies take room in the strangers',
// two at a time, the others waiting for it holding nothing) and a message
// deadline of 1 s plus the length at 64 MiB/s, the bodies being
// received never hold more than the two rooms, this process's peak resident
// memory grows by less than 192 MiB (the peer's bytes alone are 256 MiB;
// under AddressSanitizer freed blocks stay resident a while), every one of
// the peer's connections is closed within 30 s of its opening although it
// still sends (it would send for 60 s; the bound leaves a busy machine time
// to start serving all 64, which counts from their opening), and 8 reads of
// 1 MiB arrive whole meanwhile.
TEST_F(HostilePeerTest, SlowBodiesStayWithinTheBudgetAndReadsStillArrive)
{
    constexpr std::uint64_t kBudget = 32 * kMiB;
    constexpr long kBoundKiB = 192 * 1024;
    TanNetworkSettings settings;
    settings.archiveRoomBytes = kBudget / 2;
    settings.strangerRoomBytes = kBudget / 2;
    settings.messageFloorMs = 1000;
    settings.messageMinBytesPerSecond = 64 * kMiB;
    Start(settings);
    ASSERT_EQ(Reads(1, kMiB, 10000), 1);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const long before = StatusKiB("VmRSS");
    TanPDUServer::BodyBytesPeak(true);
    auto peer = Peer({"--mode=slow", "--per-source=16", "--every-ms=50", "--length=" + std::to_string(8 * kMiB),
                      "--prefix=" + std::to_string(4 * kMiB)});
    const int whole = Reads(8, kMiB, 10000);
    const bool allClosed = WaitOnMain(
        [&] {
            peer->Poll();
            return peer->Count("closed") == 64;
        },
        40000);
    int latest = 0;
    while (true) {
        const QJsonObject closed = peer->WaitFor("closed", 0);
        if (closed.isEmpty()) break;
        latest = std::max(latest, closed.value("ms").toInt());
    }
    const long grown = StatusKiB("VmHWM") - before;
    const std::uint64_t peak = TanPDUServer::BodyBytesPeak();
    std::printf("figures: %d of 8 reads of 1 MiB whole; %d of 64 slow connections closed, the last after %d ms; "
                "bodies held at most %llu bytes; peak resident memory grew by %ld KiB\n",
                whole, peer->Count("closed"), latest, static_cast<unsigned long long>(peak), grown);
    EXPECT_EQ(whole, 8);
    EXPECT_TRUE(allClosed) << peer->Count("closed") << " of 64 closed";
    EXPECT_LT(latest, 30000);
    EXPECT_LE(peak, kBudget);
    EXPECT_LT(grown, kBoundKiB);
    EXPECT_GT(Logged("can never fit") + Logged("found no room") + Logged("was not whole within"), 0u);
}

// Replies that together pass the archive's room: each message takes room
// for its whole announced length before its body is received, and one that
// finds none waits, holding nothing, until others are handed on. With a room
// of 1 MiB for the archive's replies and 512 KiB for strangers', from an
// archive that sends its replies side by side, each at 2 MiB/s: 8 range
// reads of 400 KiB sent at once (3.2 MiB arriving together); 2 reads of
// 700 KiB, so that each would have grown to 512 KiB before either is whole:
// in both cases a reply waits for room and the log names its wait. 2 of
// 400 KiB while a peer that is no archive holds the strangers' room with
// bodies that arrive a byte at a time: none waits, the peer's bodies taking
// none of the archive's room. Every reply arrives whole, and the bodies
// never hold more than the two rooms.
TEST_F(HostilePeerTest, RepliesPastTheBudgetWaitTheirTurnHoldingNothing)
{
    constexpr std::uint64_t kRoom = kMiB, kStrangersRoom = kMiB / 2;
    Log(false);  // every wait for room is counted, none paced away
    TanNetworkSettings settings;
    settings.archiveRoomBytes = kRoom;
    settings.strangerRoomBytes = kStrangersRoom;
    settings.messageFloorMs = 3000;
    settings.messageMinBytesPerSecond = 64 * kMiB;
    const std::string catalog = "{\"root\": \"" + root.path.string() + "\"}";
    struct Case {
        int reads;
        std::uint32_t count;
        std::vector<std::string> peer;
        bool waits;  // a reply waits for room
    };
    const Case cases[] = {
        {8, 400 * 1024, {}, true},
        {2, 700 * 1024, {}, true},
        {2, 400 * 1024,
         {"--mode=slow", "--per-source=2", "--every-ms=20", "--length=" + std::to_string(256 * 1024),
          "--prefix=" + std::to_string(128 * 1024)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reads) + " reads of " + std::to_string(c.count) + " bytes" +
                     (c.peer.empty() ? "" : ", beside a slow peer"));
        Start(settings,
              std::make_unique<FakeArchive>("steady", catalog, std::vector<std::string>{"--rate=2097152"}));
        TanPDUServer::BodyBytesPeak(true);
        // The replies' own waits (a stranger's says so).
        const std::size_t waitedBefore = Logged("waits for room", "from a stranger");
        std::unique_ptr<FakeArchive> peer;
        if (!c.peer.empty()) {
            peer = Peer(c.peer);
            WaitOnMain([] { return false; }, 300);  // the peer's bodies take their room first
        }
        const int whole = ReadsAtOnce(c.reads, c.count, 20000);
        const std::uint64_t peak = TanPDUServer::BodyBytesPeak();
        const std::size_t waited = Logged("waits for room", "from a stranger") - waitedBefore;
        std::printf("figures: %d of %d reads at once whole; bodies held at most %llu bytes; %zu replies waited for "
                    "room\n",
                    whole, c.reads, static_cast<unsigned long long>(peak), waited);
        EXPECT_EQ(whole, c.reads);
        EXPECT_LE(peak, kRoom + kStrangersRoom);
        if (c.waits) EXPECT_GT(waited, 0u) << "no reply of this case had to wait for room";
        else EXPECT_EQ(waited, 0u) << "a reply waited for room the peer's bodies took";
    }
}

// A process at the archive's own address (127.0.0.1, where the archive runs
// too) does not pass for the archive: its connections have shown no reply to
// a request of ours, so they give way to new connections, oldest first, and
// what they announce takes room in the strangers' room, not the archive's. While
// it holds 64 half headers, then 64 slow bodies, every read arrives whole
// from the archive, which opens a connection for every reply.
TEST_F(HostilePeerTest, AProcessAtTheArchivesAddressDoesNotPassForTheArchive)
{
    TanNetworkSettings settings;
    settings.archiveRoomBytes = 4 * kMiB;
    settings.strangerRoomBytes = 4 * kMiB;
    settings.maxConnectionsPerPeer = 64;  // the peer holds all the places strangers may
    Start(settings, FastArchive({"--connection-per-reply"}));
    ASSERT_EQ(Reads(1, kMiB, 10000), 1);  // the gate has sent to the archive's address
    const std::vector<std::string> cases[] = {
        {"--mode=half", "--per-source=64"},
        {"--mode=slow", "--per-source=64", "--every-ms=50", "--length=" + std::to_string(kMiB),
         "--prefix=" + std::to_string(256 * 1024)},
    };
    for (const auto& options : cases) {
        SCOPED_TRACE(options[0]);
        auto peer = Peer(options, "127.0.0.1");
        WaitOnMain([] { return false; }, 300);  // the listener takes the peer's 64 connections
        const int whole = Reads(8, kMiB, 5000);
        peer->Poll();
        std::printf("figures: %d of 8 reads of 1 MiB whole; %d of the peer's 64 connections closed\n", whole,
                    peer->Count("closed"));
        EXPECT_EQ(whole, 8);
        EXPECT_GT(peer->Count("closed"), 0) << "the peer's connections never gave way";
    }
}

// A reply that answers a request of ours and arrives steadily is cut by
// silence only, not by a minimum rate. With a floor of 200 ms and a minimum
// rate of 1 MiB/s, an archive sending a range reply of 256 KiB at 128 KiB/s
// (some 2 s) is heard out, while a peer at the archive's address sending a
// body of that length at that rate is still cut by its deadline before it is
// whole.
TEST_F(HostilePeerTest, ASteadyReplyBelowTheMinimumRateArrivesWhileAStrangerAtThatRateIsCut)
{
    TanNetworkSettings settings;
    settings.messageFloorMs = 200;
    settings.messageMinBytesPerSecond = kMiB;
    const std::string catalog = "{\"root\": \"" + root.path.string() + "\"}";
    Start(settings, std::make_unique<FakeArchive>("steady", catalog, std::vector<std::string>{"--rate=131072"}));
    constexpr std::uint32_t kLength = 256 * 1024;
    auto peer = Peer({"--mode=slow", "--per-source=1", "--every-ms=20", "--chunk=2622",
                      "--length=" + std::to_string(kLength)},
                     "127.0.0.1");
    const int whole = Reads(1, kLength, 15000);
    const QJsonObject closed = peer->WaitFor("closed", 5000);
    std::printf("figures: %d of 1 steady reply whole; the steady peer was closed after %d ms, %d of its %u bytes "
                "sent\n",
                whole, closed.value("ms").toInt(), closed.value("sent").toInt(), kLength + 12);
    EXPECT_EQ(whole, 1);
    ASSERT_FALSE(closed.isEmpty()) << "the peer's body was never cut";
    EXPECT_LT(closed.value("sent").toInt(), static_cast<int>(kLength + 12));
    EXPECT_GT(Logged("was not whole within"), 0u);
}

// A reply keeps its archive's protection (no deadline, no closing for room,
// its place among the archives' replies) only while its request is awaited.
// With a room of 64 KiB for its replies an archive (fake_archive.py) trickles its first
// reply, a range of 48 KiB, a byte every 200 ms after its first KiB, and
// sends the next ones whole. A second read's reply of 24 KiB waits for room
// meanwhile. The trickling reply's request is awaited, so after 1.5 s it is
// still being heard out. Then the first read is given up and sent again, as
// the load queue does when its watchdog fires: within a second the
// trickling reply is cut, the log names why, and both the second reply and
// the one sent again arrive whole.
TEST_F(HostilePeerTest, AReplyWhoseRequestIsGivenUpIsCutAndGivesBackItsRoom)
{
    constexpr std::uint32_t kFirst = 48 * 1024, kSecond = 24 * 1024;
    TanNetworkSettings settings;
    settings.archiveRoomBytes = 64 * 1024;
    const std::string catalog = "{\"root\": \"" + root.path.string() + "\"}";
    auto trickling = std::make_unique<FakeArchive>("trickle", catalog,
                                                   std::vector<std::string>{"--prefix=1024", "--every-ms=200"});
    FakeArchive& fake = *trickling;
    Start(settings, std::move(trickling));
    const std::uint32_t first = TabRequestIds::Next();
    manager.ReadFileRange(first, "frames.bin", LoopbackRoute(client), 0, kFirst, '1', '2', replies);
    ASSERT_FALSE(fake.WaitFor("trickling", 5000).isEmpty());
    ASSERT_TRUE(WaitOnMain([] { return TanPDUServer::BodyBytesHeld() >= kFirst; }, 5000))
        << "the trickling reply took no room";
    const std::uint32_t second = TabRequestIds::Next();
    manager.ReadFileRange(second, "frames.bin", LoopbackRoute(client), 4099, kSecond, '1', '2', replies);
    WaitOnMain([] { return false; }, 1500);
    fake.Poll();
    EXPECT_EQ(fake.Count("send_failed"), 0) << "the trickling reply was cut while its request was awaited";
    EXPECT_TRUE(replies.ranges[second].empty()) << "the second reply did not wait for room";
    EXPECT_GT(Logged("waits for room", "from a stranger"), 0u);

    const auto givenUp = std::chrono::steady_clock::now();
    manager.ForgetRead(first);
    manager.ReadFileRange(first, "frames.bin", LoopbackRoute(client), 0, kFirst, '1', '2', replies);
    const bool arrived = WaitOnMain([&] { return Answered(second, 4099, kSecond) && Answered(first, 0, kFirst); },
                                    5000);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - givenUp).count();
    const QJsonObject cut = fake.WaitFor("send_failed", 3000);
    std::printf("figures: the second reply and the one sent again %s %.0f ms after the first read was given up; "
                "the trickling reply was cut after %d bytes\n",
                arrived ? "arrived" : "had not arrived", ms, cut.value("sent").toInt());
    EXPECT_TRUE(arrived);
    EXPECT_LT(ms, 1000);
    EXPECT_FALSE(cut.isEmpty()) << "the trickling reply was never cut";
    EXPECT_EQ(Logged("its request is no longer awaited"), 1u);
    EXPECT_EQ(replies.ranges[first].size(), 1u);
}

// One archive's replies leave room for another's. Archive B (fake_archive.py
// in its hoard mode, at a loopback address of its own and the port archive A
// listens on) trickles: every reply it sends announces 1 MiB and sends a
// byte every 5.8 s after its first KiB. Each archive's room is 2 MiB, the
// strangers' 2 MiB, the silence bound 6 s, the pace a reply must keep 1 KiB
// in 2 s (scaled down from the program's). B trickles 4 replies at once: in one
// case 4 patient lists on 4 connections answering a query (one carrying B's
// request id, so that the other 3 carry it meanwhile), in the other its
// replies to 4 range reads of its own series. Meanwhile archive A
// (fake_archive.py sending every reply steadily at 128 KiB/s) answers 3
// range reads of 64 KiB and the query, none of these replies waiting for
// room, each within the 10 s watchdog period; a range of 512 KiB still
// arrives whole at that rate. All 4 of B's replies are cut, and the log names each cause: a reply
// to B's request that kept too slow a pace, or a message that carried B's
// request id beside such a reply, a stranger's, held to a stranger's
// deadline (6 s plus its length at 1 MiB/s).
TEST_F(HostilePeerTest, AnArchivesTricklingRepliesLeaveRoomForAnotherArchivesReplies)
{
    Log(false);  // every cut is counted, none paced away
    TanNetworkSettings settings;
    settings.archiveRoomBytes = 2 * kMiB;
    settings.strangerRoomBytes = 2 * kMiB;
    settings.receiveTimeoutMs = 6000;
    settings.replyFloorMs = 2000;
    settings.messageFloorMs = 6000;
    settings.messageMinBytesPerSecond = kMiB;
    const std::string catalog = "{\"root\": \"" + root.path.string() + "\", \"patients\": " +
                                R"([{"texts": ["A1", "FROM^A", "", "", ""], "studies": []}]})";
    const std::string hostB = "127.0.3." + std::to_string(2 + ::getpid() % 250);
    const std::string paced = "it brought less than 1024 bytes in 2000 ms";
    const std::string late = "a message of " + std::to_string(kMiB) + " bytes was not whole within 7000 ms";
    struct Case {
        const char* what;
        bool query;  // else 4 reads of B's
        std::size_t paced, late;
    };
    const Case cases[] = {{"4 lists answering a query", true, 1, 3}, {"4 replies to reads of B's", false, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = std::make_unique<FakeArchive>("steady", catalog, std::vector<std::string>{"--rate=131072"});
        FakeArchive b("hoard", "{}",
                      {"--host=" + hostB, "--port=" + std::to_string(a->Port()), "--count=4",
                       "--length=" + std::to_string(kMiB), "--prefix=1024", "--every-ms=5800"});
        servers = {"127.0.0.1", hostB};
        Start(settings, std::move(a));
        const std::size_t pacedBefore = Logged(paced), lateBefore = Logged(late), cutBefore = Logged("was cut after");

        const std::uint32_t query = TabRequestIds::Next();
        if (c.query) {
            TabFiltersContainer filter;
            for (std::int32_t i = 0; i < filter.GetCount(); ++i) filter.GetField(i)->SetText("");
            manager.Query(query, filter, client, replies);
        } else {
            for (int i = 0; i < 4; ++i) {
                auto route = std::make_unique<TanBufferObject>();
                unsigned char hop[4];
                ASSERT_TRUE(TsgIPAddressList::ParseAddress(hostB, hop));
                route->Append(4, hop);
                TsgClientBasis::AppendClientId(*route, client);
                manager.ReadFileRange(TabRequestIds::Next(), "frames.bin", std::move(route), 0, 1024, '1', '2',
                                      replies);
            }
        }
        for (int i = 0; i < 4; ++i) ASSERT_FALSE(b.WaitFor("hoarding", 5000).isEmpty()) << "reply " << i;
        EXPECT_TRUE(WaitOnMain([] { return TanPDUServer::BodyBytesHeld() >= 2 * kMiB; }, 3000))
            << "B's replies took " << TanPDUServer::BodyBytesHeld() << " bytes of room";
        const std::size_t waitedBefore = RepliesWaited();
        const auto start = std::chrono::steady_clock::now();
        const int small = Reads(3, 64 * 1024, 10000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const bool listed = !c.query || WaitOnMain([&] { return !replies.lists[query].empty(); }, 10000);
        const std::size_t waited = RepliesWaited() - waitedBefore;
        const int large = Reads(1, 512 * 1024, 10000);
        const bool cut = WaitOnMain(
            [&] {
                b.Poll();
                return b.Count("hoard_cut") == 4;
            },
            15000);
        std::printf("figures: while B trickled %s, %d of 3 reads of 64 KiB from A whole in %.2f s, %s"
                    "%d of 1 read of 512 KiB whole; %d of B's 4 replies cut\n",
                    c.what, small, seconds, !c.query ? "" : listed ? "A's list arrived, " : "A's list did not arrive, ",
                    large, b.Count("hoard_cut"));
        EXPECT_EQ(small, 3);
        EXPECT_TRUE(listed);
        EXPECT_EQ(waited, 0u) << "a reply of A's waited for room";
        EXPECT_EQ(large, 1);
        EXPECT_TRUE(cut) << b.Count("hoard_cut") << " of B's 4 replies cut";
        EXPECT_EQ(Logged(paced) - pacedBefore, c.paced);
        EXPECT_EQ(Logged("was cut after") - cutBefore, c.paced) << "a reply of B's cut for another cause";
        EXPECT_EQ(Logged(late) - lateBefore, c.late);
        if (c.query) {
            EXPECT_EQ(replies.lists[query].size(), 1u);
            if (!replies.lists[query].empty()) {
                EXPECT_EQ(replies.lists[query][0]->FPatients.size(), 1u);
            }
        }
        manager.RemoveClient(client);
        WaitOnMain([&] { return manager.RemovedClients() == 0; });
    }
}

// One archive's replies, awaited or not, do not keep another archive's
// waiting, and a reply that trickles just above the floor pace does not
// hold its room for ever. Archive B (hoard mode) answers each query with 4
// patient lists on 4 connections, each announcing 1 MiB and bringing 1 KiB
// every 1.4 s after its first KiB, above the pace of 1 KiB in 2 s. The
// settings are the program's scaled as in the case above (each archive's
// room 2 MiB, the strangers' 2 MiB, silence 6 s, a stranger's floor 6 s at
// 256 KiB/s), and a reply is
// whole within 6 s plus its length at 96 KiB/s once its room is taken. The
// tab searches twice, each search under a request id of its own: the first
// search's lists are no longer awaited once the second is sent, so B's
// first list and the 3 beside it are cut then; the 3 lists carrying the
// second search's id beside its first list take their room in B's room,
// not in the strangers', so that B's lists never hold more than B's
// room. Meanwhile archive A (steady at 128 KiB/s) answers both searches
// and 3 range reads of 64 KiB, none of these replies waiting for room, each
// within the 10 s watchdog period, and a range of 512 KiB still arrives
// whole at that rate. All 8 of B's lists are cut, and the log names each
// cause.
TEST_F(HostilePeerTest, AnArchiveTricklingJustAboveTheFloorLeavesRoomAndIsCutInTime)
{
    Log(false);  // every cut is counted, none paced away
    TanNetworkSettings settings;
    settings.archiveRoomBytes = 2 * kMiB;
    settings.strangerRoomBytes = 2 * kMiB;
    settings.receiveTimeoutMs = 6000;
    settings.replyFloorMs = 2000;
    settings.messageFloorMs = 6000;
    settings.messageMinBytesPerSecond = 256 * 1024;
    settings.replyWholeFloorMs = 6000;
    settings.replyMinBytesPerSecond = 96 * 1024;
    constexpr std::uint64_t kShare = 2 * kMiB;  // the room of each archive
    const std::string catalog = "{\"root\": \"" + root.path.string() + "\", \"patients\": " +
                                R"([{"texts": ["A1", "FROM^A", "", "", ""], "studies": []}]})";
    const std::string hostB = "127.0.4." + std::to_string(2 + ::getpid() % 250);
    auto a = std::make_unique<FakeArchive>("steady", catalog, std::vector<std::string>{"--rate=131072"});
    FakeArchive b("hoard", "{}",
                  {"--host=" + hostB, "--port=" + std::to_string(a->Port()), "--count=4",
                   "--length=" + std::to_string(kMiB), "--prefix=1024", "--piece=1024", "--every-ms=1400"});
    servers = {"127.0.0.1", hostB};
    Start(settings, std::move(a));
    TanPDUServer::BodyBytesPeak(true);

    TabFiltersContainer filter;
    for (std::int32_t i = 0; i < filter.GetCount(); ++i) filter.GetField(i)->SetText("");
    std::uint32_t searches[2] = {};
    for (std::uint32_t& search : searches) {
        search = TabRequestIds::Next();
        manager.Query(search, filter, client, replies);
        for (int i = 0; i < 4; ++i) ASSERT_FALSE(b.WaitFor("hoarding", 5000).isEmpty()) << "list " << i;
        // B's lists take what room they may: two of them at least.
        EXPECT_TRUE(WaitOnMain([] { return TanPDUServer::BodyBytesHeld() >= 2 * kMiB; }, 3000))
            << "B's lists took " << TanPDUServer::BodyBytesHeld() << " bytes of room";
        WaitOnMain([] { return false; }, 300);
    }
    const std::uint64_t peak = TanPDUServer::BodyBytesPeak();

    const std::size_t waitedBefore = RepliesWaited();
    const auto start = std::chrono::steady_clock::now();
    const int small = Reads(3, 64 * 1024, 10000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool listed = WaitOnMain([&] { return !replies.lists[searches[1]].empty(); }, 10000);
    const std::size_t waited = RepliesWaited() - waitedBefore;
    const int large = Reads(1, 512 * 1024, 10000);
    const auto cutStart = std::chrono::steady_clock::now();
    const bool cut = WaitOnMain(
        [&] {
            b.Poll();
            return b.Count("hoard_cut") == 8;
        },
        30000);
    std::printf("figures: while B trickled 1 KiB every 1.4 s on 8 lists, B's lists held at most %llu bytes; %d of 3 "
                "reads of 64 KiB from A whole in %.2f s, A's list %s, %d of 1 read of 512 KiB whole; %d of B's 8 "
                "lists cut, the last %.1f s after the reads\n",
                static_cast<unsigned long long>(peak), small, seconds, listed ? "arrived" : "did not arrive", large,
                b.Count("hoard_cut"),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - cutStart).count());
    EXPECT_LE(peak, kShare + 64 * 1024) << "B's lists held more than B's room (and A's small list)";
    EXPECT_EQ(small, 3);
    EXPECT_TRUE(listed);
    EXPECT_EQ(waited, 0u) << "a reply of A's waited for room";
    EXPECT_EQ(large, 1);
    EXPECT_TRUE(cut) << b.Count("hoard_cut") << " of B's 8 lists cut";
    EXPECT_EQ(Logged("was cut after", "its request is no longer awaited"), 1u) << "B's second list, by its time";
    EXPECT_EQ(Logged("it was not whole within"), 1u);
    EXPECT_EQ(Logged("a reply of " + std::to_string(kMiB) + " bytes was cut after"), 2u);
    EXPECT_EQ(Logged("carrying the request id of a reply beside it was cut after"), 3u) << "the first search's";
    EXPECT_EQ(Logged("a message of " + std::to_string(kMiB) + " bytes was not whole within 10000 ms"), 3u)
        << "the second search's, at a stranger's deadline";
    EXPECT_EQ(replies.lists[searches[1]].size(), 1u);
}

// Each archive receives into room of its own: however many replies another
// archive sends, awaited or not, at whatever pace, they take none of it and
// never queue ahead of this archive's; nor does one slow reply of an
// archive keep that archive's other replies waiting. The rooms are the
// program's scaled by 64: the largest message 1 MiB, each archive's room
// 8 MiB (eight of the largest), the strangers' 2 MiB. Slow archives (hoard
// mode, each at a loopback address of its own and the port archive A
// listens on) answer a search with patient lists that announce 1 MiB and
// bring 1 KiB every 1.4 s after their first KiB (the program's 64 MiB and
// 9.9 s in 10 s, scaled with silence 6 s and a pace of 1 KiB in 2 s). The
// bounds that end a slow list are the program's, so that none is cut, and
// its room given back, while the replies checked are waited for: a reply
// is whole within 6 s plus its length at 16 KiB/s, a list carrying the id
// of one beside it within 30 s plus its length at 256 KiB/s. Archive A
// (steady at 128 KiB/s) and, in the first road, archive C (the same, at an
// address of its own) answer the search too, each with a list of some
// 100 KiB. The roads: B sends two lists at once, while A's and C's arrive,
// and a third 3 s later, after theirs have ended; two slow archives, each
// sending four lists at once; two slow archives whose four lists come 1.5 s
// after the search, some 0.5 s after A's list has ended; eight slow
// archives with two lists each. In these, 4 range reads of 64 KiB from A
// each arrive within the 10 s of the load queue's first watchdog period
// (after the third the program would end), none of their replies waiting
// for room, and a read of 512 KiB still arrives whole at A's 128 KiB/s.
// Then B's own: B answers the search with one list of 125,000 bytes (the
// program's 8,000,000) at that slow pace, and a read of 937,500 bytes from
// B (the program's 60 MB) and then one of 16 KiB each arrive within the
// first watchdog period, neither waiting for room; and eight reads of
// 937,500 bytes sent to B at once, which B answers side by side at
// 256 KiB/s each through send buffers of 16 KiB, giving up a reply whose
// bytes it cannot send for 10 s: all eight arrive, within the first
// watchdog period. The bodies being received never hold more than each
// awaited archive's room and the strangers'.
TEST_F(HostilePeerTest, EachArchiveReceivesIntoRoomOfItsOwn)
{
    Log(false);  // every wait for room is counted, none paced away
    const TanNetworkSettings program;
    constexpr std::uint64_t kScale = 64;
    const std::uint64_t kRoom = program.archiveRoomBytes / kScale, kStrangersRoom = program.strangerRoomBytes / kScale;
    constexpr std::uint32_t kLarge = 60000000 / kScale, kSmall = 16 * 1024, kSlowList = 8000000 / kScale;
    TanNetworkSettings settings;
    settings.archiveRoomBytes = kRoom;
    settings.strangerRoomBytes = kStrangersRoom;
    settings.receiveTimeoutMs = 6000;
    settings.replyFloorMs = 2000;
    settings.messageFloorMs = 30000;
    settings.messageMinBytesPerSecond = 256 * 1024;
    settings.replyWholeFloorMs = 6000;
    settings.replyMinBytesPerSecond = 16 * 1024;
    // 4000 patients: a list of some 100 KiB, about a second at 128 KiB/s.
    const auto catalogOf = [&](const std::string& archive) {
        std::string patients;
        for (int i = 0; i < 4000; ++i)
            patients += std::string(i == 0 ? "" : ", ") + "{\"texts\": [\"" + archive + std::to_string(i) +
                        "\", \"FROM^" + archive + "\", \"\", \"\", \"\"], \"studies\": []}";
        return "{\"root\": \"" + root.path.string() + "\", \"patients\": [" + patients + "]}";
    };
    // What archive B does besides the slow archives: nothing; answers the
    // search with one slow list and reads at once; answers reads side by
    // side at a steady pace.
    enum class B { None, SlowList, SideBySide };
    struct Case {
        const char* what;
        int slow;          // slow archives
        int atOnce;        // lists each sends at once
        int later;         // and later
        int laterMs;
        bool aAnswers;     // A (and C, when `c`) answer the search
        bool c;
        B b;
    };
    const Case cases[] = {
        {"three archives, B's third list 3 s after its first two", 1, 2, 1, 3000, true, true, B::None},
        {"two slow archives", 2, 4, 0, 0, false, false, B::None},
        {"two slow archives whose lists follow A's by 0.5 s", 2, 0, 4, 1500, true, false, B::None},
        {"eight slow archives", 8, 2, 0, 0, false, false, B::None},
        {"B's reads while B's own list is slow", 0, 0, 0, 0, false, false, B::SlowList},
        {"eight large replies of B's at once", 0, 0, 0, 0, false, false, B::SideBySide},
    };
    const int tag = 2 + ::getpid() % 250;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = std::make_unique<FakeArchive>("steady", catalogOf("A"), std::vector<std::string>{"--rate=131072"});
        const std::string port = "--port=" + std::to_string(a->Port());
        servers = c.aAnswers ? std::vector<std::string>{"127.0.0.1"} : std::vector<std::string>{};
        std::vector<std::unique_ptr<FakeArchive>> slow;
        for (int i = 0; i < c.slow; ++i) {
            const std::string host = "127.0." + std::to_string(5 + i) + "." + std::to_string(tag);
            slow.push_back(std::make_unique<FakeArchive>(
                "hoard", "{}",
                std::vector<std::string>{"--host=" + host, port, "--count=" + std::to_string(c.atOnce),
                                         "--later=" + std::to_string(c.later),
                                         "--later-ms=" + std::to_string(c.laterMs), "--length=" + std::to_string(kMiB),
                                         "--prefix=1024", "--piece=1024", "--every-ms=1400"}));
            servers.push_back(host);
        }
        std::unique_ptr<FakeArchive> archiveC;
        if (c.c) {
            const std::string host = "127.0.13." + std::to_string(tag);
            archiveC = std::make_unique<FakeArchive>(
                "steady", catalogOf("C"), std::vector<std::string>{"--host=" + host, port, "--rate=131072"});
            servers.push_back(host);
        }
        const std::string hostB = "127.0.14." + std::to_string(tag);
        const std::string files = "{\"root\": \"" + root.path.string() + "\"}";
        std::unique_ptr<FakeArchive> archiveB;
        if (c.b == B::SlowList) {
            archiveB = std::make_unique<FakeArchive>(
                "hoard", files,
                std::vector<std::string>{"--host=" + hostB, port, "--hoard-lists", "--count=1",
                                         "--length=" + std::to_string(kSlowList), "--prefix=1024", "--piece=1024",
                                         "--every-ms=1400"});
            servers.push_back(hostB);
        } else if (c.b == B::SideBySide) {
            archiveB = std::make_unique<FakeArchive>(
                "steady", files,
                std::vector<std::string>{"--host=" + hostB, port, "--rate=262144", "--send-buffer=16384"});
        }
        const std::size_t answering = (c.aAnswers ? 1u : 0u) + (c.c ? 1u : 0u);
        Start(settings, std::move(a));
        TanPDUServer::BodyBytesPeak(true);

        TabFiltersContainer filter;
        for (std::int32_t i = 0; i < filter.GetCount(); ++i) filter.GetField(i)->SetText("");
        const std::uint32_t query = TabRequestIds::Next();
        manager.Query(query, filter, client, replies);
        EXPECT_TRUE(WaitOnMain([&] { return replies.lists[query].size() == answering; }, 10000))
            << replies.lists[query].size() << " of " << answering << " lists of the steady archives arrived";
        for (auto& s : slow)
            for (int i = 0; i < c.atOnce + c.later; ++i)
                ASSERT_FALSE(s->WaitFor("hoarding", 10000).isEmpty()) << "list " << i;
        if (c.b == B::SlowList) {
            ASSERT_FALSE(archiveB->WaitFor("hoarding", 10000).isEmpty()) << "B's list";
        }
        WaitOnMain([] { return false; }, 300);  // the last lists are recognised and take or wait for room

        if (c.b == B::None) {
            const std::size_t waitedBefore = RepliesWaited();
            const auto start = std::chrono::steady_clock::now();
            const int small = Reads(4, 64 * 1024, 10000);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const std::size_t waited = RepliesWaited() - waitedBefore;
            const int large = Reads(1, 512 * 1024, 10000);
            std::printf("figures: %s: %d of 4 reads of 64 KiB from A whole in %.2f s, %zu of their replies waited "
                        "for room; %d of 1 read of 512 KiB whole\n",
                        c.what, small, seconds, waited, large);
            EXPECT_EQ(small, 4);
            EXPECT_EQ(waited, 0u) << "a reply of A's waited for room";
            EXPECT_EQ(large, 1);
        } else {
            const std::string waits = "waits for room: a reply to a request sent to " + hostB + ",";
            const std::size_t waitedBefore = Logged(waits);
            const auto start = std::chrono::steady_clock::now();
            int whole = 0, wanted = 0;
            if (c.b == B::SlowList) {
                wanted = 2;
                whole = Reads(1, kLarge, 10000, hostB) + Reads(1, kSmall, 10000, hostB);
            } else {
                wanted = 8;
                whole = ReadsAtOnce(8, kLarge, 10000, hostB);
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const std::size_t waited = Logged(waits) - waitedBefore;
            std::printf("figures: %s: %d of %d reads from B whole in %.2f s, %zu of their replies waited for room\n",
                        c.what, whole, wanted, seconds, waited);
            EXPECT_EQ(whole, wanted) << "each within the first watchdog period";
            EXPECT_EQ(waited, 0u) << "a reply of B's waited for room";
        }
        const std::uint64_t peak = TanPDUServer::BodyBytesPeak();
        const std::uint64_t bound = kRoom * (1 + c.slow + (c.c ? 1 : 0) + (c.b != B::None ? 1 : 0)) + kStrangersRoom;
        std::printf("figures: %s: bodies held at most %llu bytes (bound %llu)\n", c.what,
                    static_cast<unsigned long long>(peak), static_cast<unsigned long long>(bound));
        EXPECT_LE(peak, bound);
        if (HasFailure()) {
            std::lock_guard<std::mutex> guard(logLock);
            for (const std::string& line : log) std::printf("log: %s\n", line.c_str());
        }
        manager.RemoveClient(client);
        WaitOnMain([&] { return manager.RemovedClients() == 0; });
    }
}

}  // namespace
