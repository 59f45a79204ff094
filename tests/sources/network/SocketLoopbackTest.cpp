// The socket operations, the sending clients and the listener over real
// connections on the loopback interface.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "FakeArchive.h"
#include "platform/MainThread.h"
#include "platform/PlatformTimer.h"
#include "platform/TcpSocket.h"
#include "sources/network/TanGate.h"
#include "sources/network/TanPDUClient.h"
#include "sources/network/TanPDUServer.h"
#include "sources/network/TgbFreePort.h"
#include "sources/protocol/NetworkLog.h"
#include "sources/protocol/PduHeader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Pair {
  Pair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0); }
  ~Pair() {
    if (fds[1] >= 0) ::close(fds[1]);
  }
  int fds[2] = {-1, -1};
};

std::unique_ptr<TanBufferObject> Body(std::uint32_t n, std::uint8_t fill = 0x5A) {
  auto b = std::make_unique<TanBufferObject>();
  b->Assign(n);
  std::memset(b->FBuffer, fill, n);
  return b;
}

// A file-data body: a 10-byte return block and n bytes.
std::unique_ptr<TanBufferObject> FileData(std::uint32_t n) {
  auto b = Body(4 + 10 + 4 + n);
  const std::uint8_t head[4] = {10, 0, 0, 0};
  std::memcpy(b->FBuffer, head, 4);
  std::memcpy(b->FBuffer + 14, &n, 4);  // little-endian here
  return b;
}

int OpenDescriptors() {
  int n = 0;
  DIR* d = ::opendir("/proc/self/fd");
  while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
  ::closedir(d);
  return n;
}

TEST(PduSocket, SendsRunsInChunksOf8192) {
  Pair pair;
  TanPDUServer sender(pair.fds[0]);
  std::vector<std::size_t> calls;
  sender.OnSendCall = [&](std::size_t n) { calls.push_back(n); };
  const Bytes data(20000, 7);
  ASSERT_EQ(sender.SendBytes(20000, data.data()), 0);
  EXPECT_EQ(calls, (std::vector<std::size_t>{8192, 8192, 3616}));
  Bytes got(20000);
  TanPDUServer receiver(pair.fds[1]);
  pair.fds[1] = -1;
  ASSERT_EQ(receiver.ReceiveBytes(20000, got.data()), 0);
  EXPECT_EQ(got, data);
}

TEST(PduSocket, ReceiveTimeOutsBeforeAndWithinAHeader) {
  {
    Pair pair;
    TanPDUServer receiver(pair.fds[0]);
    ASSERT_EQ(receiver.SetReceiveTimeout(50), 0);
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    EXPECT_EQ(receiver.ReceiveHeader(type, length), 1);
    EXPECT_NE(receiver.Socket(), platform::kNoSocket);  // still open
    ASSERT_EQ(::write(pair.fds[1], "QVN\0\xd3", 5), 5);
    EXPECT_EQ(receiver.ReceiveHeader(type, length), -1);
    EXPECT_EQ(receiver.Socket(), platform::kNoSocket);
  }
  {
    // Nothing of a body within the time-out ends the connection.
    Pair pair;
    TanPDUServer receiver(pair.fds[0]);
    ASSERT_EQ(receiver.SetReceiveTimeout(50), 0);
    auto body = Body(10);
    EXPECT_EQ(receiver.ReceiveBody(*body), -1);
    EXPECT_EQ(receiver.Socket(), platform::kNoSocket);
  }
  {
    // The peer closing in the middle of a body.
    Pair pair;
    TanPDUServer receiver(pair.fds[0]);
    ASSERT_EQ(::write(pair.fds[1], "abc", 3), 3);
    ::close(pair.fds[1]);
    pair.fds[1] = -1;
    auto body = Body(10);
    EXPECT_EQ(receiver.ReceiveBody(*body), -1);
    EXPECT_EQ(receiver.Socket(), platform::kNoSocket);
  }
}

TEST(PduSocket, HeadersFromTheWire) {
  struct Case {
    Bytes bytes;
    int result;
    int type;
    std::uint32_t length;
  };
  const Case cases[] = {
      {{'Q', 'V', 'N', 0, 214, 0x11, 0x22, 0x33, 0, 0, 1, 0}, 0, 214, 256},
      {{'Q', 'V', 'N', 0, 201, 0, 0, 0, 0, 0, 0, 0}, 0, 201, 0},
      {{'Q', 'V', 'X', 0, 214, 0, 0, 0, 0, 0, 1, 0}, -1, 0, 0},
  };
  for (const Case& c : cases) {
    Pair pair;
    TanPDUServer receiver(pair.fds[0]);
    ASSERT_EQ(::write(pair.fds[1], c.bytes.data(), c.bytes.size()), 12);
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    EXPECT_EQ(receiver.ReceiveHeader(type, length), c.result);
    if (c.result == 0) {
      EXPECT_EQ(type, c.type);
      EXPECT_EQ(length, c.length);
    } else {
      EXPECT_EQ(receiver.Socket(), platform::kNoSocket);
    }
  }
}

TEST(PduClient, SecondInitializationIsRefusedWithItsText) {
  TanPDUClient client;
  EXPECT_EQ(client.Initialization(1234, "127.0.0.1"), "");
  EXPECT_EQ(client.Initialization(999, "10.0.0.1"), "Client[ 127.0.0.1][1234] has already initialized.");
  EXPECT_EQ(client.Port(), 1234);
  EXPECT_EQ(client.Host(), "127.0.0.1");
}

TEST(PduClient, TwoQuickSendsUseThePersistentAndAOneShotConnection) {
  FakeArchive fake;
  TanPDUClients clients;
  TanPDUClient& client = clients.GetClient("127.0.0.1", fake.Port());
  client.Send(pdu::kFileData, FileData(1 << 20));
  EXPECT_EQ(client.Busy(), 1);
  client.Send(pdu::kFileData, FileData(16));
  EXPECT_EQ(client.Pending(), 2);
  client.WaitForSends();
  EXPECT_EQ(client.Busy(), 0);
  EXPECT_FALSE(fake.WaitFor("received").isEmpty());
  EXPECT_FALSE(fake.WaitFor("received").isEmpty());
  EXPECT_EQ(fake.Count("connection"), 2);
  // The one-shot connection is closed after its message; the persistent one
  // carries the next.
  client.Send(pdu::kFileData, FileData(16));
  client.WaitForSends();
  EXPECT_FALSE(fake.WaitFor("received").isEmpty());
  EXPECT_EQ(fake.Count("connection"), 2);
}

TEST(PduClient, AMessageAfterThePeerClosedThePersistentConnectionStillArrives) {
  FakeArchive fake;
  TanPDUClients clients;
  int failures = 0;
  clients.OnFailure = [&](const std::string&, std::uint16_t) { ++failures; };
  TanPDUClient& client = clients.GetClient("127.0.0.1", fake.Port());
  client.Send(pdu::kFileData, FileData(100));
  client.WaitForSends();
  ASSERT_FALSE(fake.WaitFor("received").isEmpty());
  fake.Command(R"({"cmd": "drop_connections"})");
  ASSERT_FALSE(fake.WaitFor("closed").isEmpty());
  client.Send(pdu::kFileData, FileData(100));
  client.WaitForSends();
  EXPECT_FALSE(fake.WaitFor("received").isEmpty());
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(fake.Count("connection"), 2);
}

// Two jobs queued for the main thread, each sending to a destination that has
// no client yet: the second runs inside the first one's wait (a wait on the
// main thread runs what is queued for it), and still finds a client that
// knows its destination and its failure event.
TEST(PduClient, TwoQueuedJobsSendingToANewDestinationBothArrive) {
  FakeArchive fake;
  TanPDUClients clients;
  std::vector<std::string> failures;
  clients.OnFailure = [&](const std::string& host, std::uint16_t p) {
    failures.push_back(host + ":" + std::to_string(p));
  };
  const std::string destination = "127.0.0.1:" + std::to_string(fake.Port());
  std::vector<std::string> sentTo;
  for (int i = 0; i < 2; ++i) {
    platform::PostToMain([&] {
      TanPDUClient& client = clients.GetClient("127.0.0.1", fake.Port());
      sentTo.push_back(client.Host() + ":" + std::to_string(client.Port()));
      client.Send(pdu::kFileData, FileData(16));
    });
  }
  platform::WaitProcessingMainEvents([&] { return sentTo.size() == 2; }, 10);
  clients.Clear();  // waits for both sends
  EXPECT_EQ(sentTo, std::vector<std::string>(2, destination));
  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_FALSE(fake.WaitFor("received").isEmpty());
  EXPECT_FALSE(fake.WaitFor("received", 2000).isEmpty()) << "the second message was lost";
}

// A job queued for the main thread runs inside the wait of the first job's
// new client, makes a client for the same destination and starts a timer
// that clears the map (as a gate's stop does). The first job's spare client
// then goes, and its wait runs the timer: the client the first job is given
// is still one in the map, alive, that knows its destination.
TEST(PduClient, AMapClearedWhileASpareClientGoesLeavesTheReturnedClientAlive) {
  FakeArchive fake;
  TanPDUClients clients;
  std::unique_ptr<platform::PlatformTimer> timer = platform::CreatePlatformTimer();
  timer->SetSingleShot(true);
  timer->SetInterval(0);
  int cleared = 0;
  timer->SetHandler([&] {
    clients.Clear();
    ++cleared;
  });
  std::string sentTo;
  bool done = false;
  platform::PostToMain([&] {
    TanPDUClient& client = clients.GetClient("127.0.0.1", fake.Port());
    sentTo = client.Host() + ":" + std::to_string(client.Port());
    client.Send(pdu::kFileData, FileData(16));
    done = true;
  });
  platform::PostToMain([&] {
    clients.GetClient("127.0.0.1", fake.Port());
    timer->Start();
  });
  platform::WaitProcessingMainEvents([&] { return done && cleared > 0; }, 10);
  clients.Clear();  // waits for the send
  EXPECT_EQ(sentTo, "127.0.0.1:" + std::to_string(fake.Port()));
  EXPECT_FALSE(fake.WaitFor("received").isEmpty());
}

TEST(PduClient, ARefusingDestinationGivesOneFailurePerSend) {
  // A bound socket that does not listen: connections to it are refused.
  const platform::SocketHandle s = platform::CreateTcpSocket();
  ASSERT_NE(s, platform::kNoSocket);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const std::uint16_t port = platform::LocalPort(s);
  TanPDUClients clients;
  std::vector<std::string> failures;
  clients.OnFailure = [&](const std::string& host, std::uint16_t p) {
    failures.push_back(host + ":" + std::to_string(p));
  };
  TanPDUClient& client = clients.GetClient("127.0.0.1", port);
  for (int i = 0; i < 3; ++i) client.Send(pdu::kReadFile, Body(20));
  client.WaitForSends();
  EXPECT_EQ(failures, std::vector<std::string>(3, "127.0.0.1:" + std::to_string(port)));
  EXPECT_EQ(client.Busy(), 0);
  EXPECT_EQ(client.Pending(), 0);
  platform::CloseSocket(s);
}

TEST(PduClient, AFullAcceptQueueFailsTheConnectWithinItsTimeOut) {
  const platform::SocketHandle listener = platform::CreateTcpSocket();
  ASSERT_EQ(platform::BindAndListen(listener, 0, "127.0.0.1", 0), 0);
  const std::uint16_t port = platform::LocalPort(listener);
  // Fill the queue: connections that complete are held; the first that
  // doesn't shows the queue is full.
  std::vector<platform::SocketHandle> held;
  for (int i = 0; i < 16; ++i) {
    const platform::SocketHandle s = platform::CreateTcpSocket();
    held.push_back(s);
    if (platform::ConnectTo(s, port, "127.0.0.1", 200) != 0) break;
  }
  TanNetworkSettings settings;
  settings.connectTimeoutMs = 300;
  TanPDUClients clients(settings);
  int failures = 0;
  clients.OnFailure = [&](const std::string&, std::uint16_t) { ++failures; };
  const auto start = std::chrono::steady_clock::now();
  clients.GetClient("127.0.0.1", port).Send(pdu::kReadFile, Body(20));
  clients.Clear();
  EXPECT_EQ(failures, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  for (platform::SocketHandle s : held) platform::CloseSocket(s);
  platform::CloseSocket(listener);
}

TEST(FreePort, FirstEvenPortThatBindsFrom1026) {
  // Addresses of the loopback network that the other tests don't use.
  std::vector<platform::SocketHandle> taken;
  auto take = [&](const char* address, std::uint16_t port) {
    const platform::SocketHandle s = platform::CreateTcpSocket();
    if (platform::BindAndListen(s, port, address) == 0) taken.push_back(s);
    else platform::CloseSocket(s);
  };
  take("127.0.0.2", 1026);
  TgbFreePort freePort;
  EXPECT_EQ(freePort.FindFreePort("127.0.0.2"), 1028);

  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  const rlimit saved = limit;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
  for (std::uint16_t port = 1026; port < 5000; port += 2) take("127.0.0.3", port);
  take("127.0.0.3", 5000);
  EXPECT_EQ(freePort.FindFreePort("127.0.0.3"), 0);  // 5000 is never tried
  for (platform::SocketHandle s : taken) platform::CloseSocket(s);
  ::setrlimit(RLIMIT_NOFILE, &saved);
}

TEST(FreePort, OwnAddressDiscovery) {
  TanGate gate;
  // Nothing listens on a bound, not listening socket's port.
  const platform::SocketHandle s = platform::CreateTcpSocket();
  ASSERT_EQ(platform::BindAndListen(s, 0, "127.0.0.1"), 0);
  const std::uint16_t port = platform::LocalPort(s);
  EXPECT_EQ(gate.DiscoverOwnIP(port, "127.0.0.1"), "127.0.0.1");
  platform::CloseSocket(s);
  EXPECT_EQ(gate.DiscoverOwnIP(port, "127.0.0.1"), "");
}

class ListenerTest : public ::testing::Test {
 protected:
  void Start(const TanNetworkSettings& settings = {}) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      gate = std::make_unique<TanGate>(settings);
      TgbFreePort freePort;
      const std::uint16_t port = freePort.FindFreePort("127.0.0.1");
      ASSERT_EQ(gate->Initialization(port, "127.0.0.1"), "");
      if (gate->StartListening()) return;
    }
    FAIL();
  }
  platform::SocketHandle Connect() {
    const platform::SocketHandle s = platform::CreateTcpSocket();
    EXPECT_EQ(platform::ConnectTo(s, gate->OwnPort(), "127.0.0.1", 2000), 0);
    return s;
  }
  // True when the peer closed the connection (read gives 0 or an error).
  // The main thread keeps running the listener's hand-overs meanwhile.
  static bool ClosedByPeer(platform::SocketHandle s) {
    return WaitOnMain(
        [s] {
          char c;
          const ssize_t n = ::recv(s, &c, 1, MSG_DONTWAIT);
          return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        },
        5000);
  }
  std::unique_ptr<TanGate> gate;
};

std::vector<std::size_t> gAllocations;
bool RecordAllocation(std::size_t bytes) {
  gAllocations.push_back(bytes);
  return true;
}

TEST_F(ListenerTest, AnAnnouncedLengthPastTheCapClosesWithoutAllocating) {
  TanNetworkSettings settings;
  settings.maxBodyBytes = 100000;
  Start(settings);
  for (std::uint32_t length : {0xFFFFFFFFu, 100001u}) {
    const platform::SocketHandle s = Connect();
    const auto header = pdu::EncodeHeader(pdu::kFileData, length);
    gAllocations.clear();
    TanBufferObject::SetAllocationFilter(RecordAllocation);
    ASSERT_EQ(::send(s, header.data(), header.size(), MSG_NOSIGNAL), 12);
    EXPECT_TRUE(ClosedByPeer(s));
    WaitOnMain([] { return false; }, 50);
    TanBufferObject::SetAllocationFilter(nullptr);
    for (std::size_t n : gAllocations) EXPECT_LT(n, 100000u);
    platform::CloseSocket(s);
  }
}

// A text result (222) with its request id, as a peer sends it.
std::vector<std::uint8_t> TextResult(std::uint32_t id, const std::string& text) {
  const auto header = pdu::EncodeHeader(pdu::kSendToBurnResult, static_cast<std::uint32_t>(4 + 10 + 1 + text.size()));
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  const std::uint8_t block[14] = {10, 0, 0, 0, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
                                  static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 24),
                                  0, 0, 127, 0, 0, 1};
  bytes.insert(bytes.end(), block, block + 14);
  bytes.push_back(static_cast<std::uint8_t>(text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

bool SendAll(platform::SocketHandle s, const std::vector<std::uint8_t>& bytes) {
  return ::send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// A file or range reply as a peer sends it: a return block of `blockSize`
// bytes led by its request id, a byte count, the bytes, then `after` (the
// flag of a range reply, and whatever else).
Bytes DataReply(std::uint8_t type, std::uint32_t id, std::uint32_t blockSize, std::uint32_t count, const Bytes& data,
                const Bytes& after) {
  Bytes body;
  const auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put32(blockSize);
  const std::size_t block = body.size();
  body.resize(block + blockSize, 0);
  for (std::uint32_t i = 0; i < std::min(blockSize, 4u); ++i) body[block + i] = static_cast<std::uint8_t>(id >> (8 * i));
  put32(count);
  body.insert(body.end(), data.begin(), data.end());
  body.insert(body.end(), after.begin(), after.end());
  const auto header = pdu::EncodeHeader(type, static_cast<std::uint32_t>(body.size()));
  body.insert(body.begin(), header.begin(), header.end());
  return body;
}

// File and range replies through the listener and the gate: the bytes reach
// the owner event whole (their fields in front received apart when they lie
// within the first bytes of the body, else the body whole), and a reply with
// a field past its end is dropped while the connection serves on.
TEST_F(ListenerTest, FileAndRangeRepliesReachTheirEventsWithTheirBytes) {
  Bytes big(100000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  struct Case {
    std::uint8_t type;
    std::uint32_t blockSize, count;
    Bytes data, after;
    bool arrives;
  };
  const Case cases[] = {
      {pdu::kFileRangeData, 10, 3, {9, 8, 7}, {'1'}, true},
      {pdu::kFileRangeData, 10, 100000, big, {'0', 0xEE, 0xEE}, true},
      {pdu::kFileData, 10, 100000, big, {}, true},
      {pdu::kFileData, 300, 5, {1, 2, 3, 4, 5}, {}, true},  // the fields run past the first 256 bytes
      {pdu::kFileRangeData, 300, 2, {4, 5}, {'1'}, true},
      {pdu::kFileData, 10, 0, {}, {}, true},
      {pdu::kFileData, 8, 0, {}, {}, true},
      {pdu::kFileRangeData, 10, 3, {9, 8, 7}, {}, false},  // no flag
      {pdu::kFileData, 10, 6, {1, 2, 3, 4, 5}, {}, false},  // a count past the end
      {pdu::kFileRangeData, 300, 3, {1, 2}, {}, false},
      {pdu::kFileData, 3, 0, {}, {}, false},  // a return block shorter than the request id
  };
  Start();
  struct Seen {
    std::uint32_t id;
    Bytes bytes;
    int flag;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  const auto idOf = [](const TanBufferObject& block) {
    return block.FBuffer[0] | (block.FBuffer[1] << 8) | (block.FBuffer[2] << 16) | (std::uint32_t(block.FBuffer[3]) << 24);
  };
  gate->OnFileData = [&](std::unique_ptr<TanBufferObject> block, std::unique_ptr<TanBufferObject> bytes) {
    seen.push_back({idOf(*block), Bytes(bytes->FBuffer, bytes->FBuffer + bytes->FSize), -1});
  };
  gate->OnFileRangeData = [&](std::unique_ptr<TanBufferObject> block, std::unique_ptr<TanBufferObject> bytes,
                              std::uint8_t flag) {
    seen.push_back({idOf(*block), Bytes(bytes->FBuffer, bytes->FBuffer + bytes->FSize), flag});
  };
  bool done = false;
  gate->OnTextResult = [&](std::unique_ptr<TanBufferObject>, std::string) { done = true; };
  const platform::SocketHandle s = Connect();
  std::vector<Seen> expected;
  for (std::uint32_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ASSERT_TRUE(SendAll(s, DataReply(c.type, 100 + i, c.blockSize, c.count, c.data, c.after)));
    if (c.arrives) expected.push_back({100 + i, c.data, c.type == pdu::kFileData ? -1 : c.after.at(0)});
  }
  ASSERT_TRUE(SendAll(s, TextResult(1, "end")));
  ASSERT_TRUE(WaitOnMain([&] { return done; }, 10000));
  std::string ids;
  for (const Seen& e : seen) ids += std::to_string(e.id) + " ";
  EXPECT_TRUE(seen == expected) << "arrived: " << ids;
  platform::CloseSocket(s);
}

// Idle connections hold every place: the one longest without a message is
// closed for a new one, which is served.
TEST_F(ListenerTest, AtTheConnectionCapTheLongestSilentOneMakesRoom) {
  TanNetworkSettings settings;
  settings.maxConnections = 2;
  Start(settings);
  std::vector<std::string> texts;
  gate->OnTextResult = [&](std::unique_ptr<TanBufferObject>, std::string text) { texts.push_back(text); };
  const platform::SocketHandle a = Connect();
  // Each connection is taken in turn on the main thread.
  WaitOnMain([] { return false; }, 100);
  const platform::SocketHandle b = Connect();
  WaitOnMain([] { return false; }, 100);
  const platform::SocketHandle c = Connect();
  EXPECT_TRUE(ClosedByPeer(a));
  ASSERT_TRUE(SendAll(c, TextResult(1, "served")));
  EXPECT_TRUE(WaitOnMain([&] { return texts.size() == 1; }, 5000));
  EXPECT_EQ(texts, std::vector<std::string>{"served"});
  for (platform::SocketHandle s : {a, b, c}) platform::CloseSocket(s);
}

// At the cap, a connection on which a reply to a request of ours is arriving
// (its request id, right after the header, is one the gate awaits) is not
// closed to make room, however long ago the reply began: the idle one gives
// way, and the reply, once whole, is delivered. A message whose id is not
// awaited is a stranger's: its connection, the oldest, gives way instead.
TEST_F(ListenerTest, AtTheConnectionCapAReplyArrivingIsNeverClosedForRoom) {
  for (const std::uint32_t id : {1u, 7u}) {
    SCOPED_TRACE(id);
    const bool awaited = id == 1;
    TanNetworkSettings settings;
    settings.maxConnections = 2;
    Start(settings);
    gate->AwaitReply(1);
    std::vector<std::string> texts;
    gate->OnTextResult = [&](std::unique_ptr<TanBufferObject>, std::string text) { texts.push_back(text); };
    const auto message = TextResult(id, "whole");
    const std::vector<std::uint8_t> begun(message.begin(), message.begin() + 20);  // the header and the request id
    const std::vector<std::uint8_t> rest(message.begin() + 20, message.end());
    const platform::SocketHandle arriving = Connect();
    ASSERT_TRUE(SendAll(arriving, begun));
    WaitOnMain([] { return false; }, 100);
    const platform::SocketHandle idle = Connect();
    WaitOnMain([] { return false; }, 100);
    const platform::SocketHandle late = Connect();
    EXPECT_TRUE(ClosedByPeer(awaited ? idle : arriving));
    SendAll(arriving, rest);
    ASSERT_TRUE(SendAll(late, TextResult(1, "late")));
    const std::vector<std::string> expected =
        awaited ? std::vector<std::string>{"late", "whole"} : std::vector<std::string>{"late"};
    EXPECT_TRUE(WaitOnMain([&] { return texts.size() == expected.size(); }, 5000));
    WaitOnMain([] { return false; }, 100);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, expected);
    for (platform::SocketHandle s : {arriving, idle, late}) platform::CloseSocket(s);
    gate.reset();
  }
}

// A connection that sends nothing for its bound of receive time-outs is
// closed; one that keeps sending is not.
TEST_F(ListenerTest, AConnectionSilentPastItsBoundIsClosed) {
  std::vector<std::string> log;
  netlog::SetSink([&](std::string_view line) { log.emplace_back(line); });
  TanNetworkSettings settings;
  settings.receiveTimeoutMs = 100;
  settings.idleTimeouts = 3;
  Start(settings);
  std::vector<std::string> texts;
  gate->OnTextResult = [&](std::unique_ptr<TanBufferObject>, std::string text) { texts.push_back(text); };
  const platform::SocketHandle silent = Connect();
  const platform::SocketHandle talking = Connect();
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(SendAll(talking, TextResult(1, "t")));
    WaitOnMain([] { return false; }, 80);
  }
  EXPECT_TRUE(ClosedByPeer(silent));
  ASSERT_TRUE(SendAll(talking, TextResult(1, "last")));
  EXPECT_TRUE(WaitOnMain([&] { return !texts.empty() && texts.back() == "last"; }, 5000));
  EXPECT_EQ(texts.size(), 9u);
  gate->Stop();
  netlog::SetSink({});
  EXPECT_NE(std::find(log.begin(), log.end(), "connection closed: nothing received for 300 ms"), log.end());
  for (platform::SocketHandle s : {silent, talking}) platform::CloseSocket(s);
}

// A reply handler that throws on the main thread: the exception comes back
// to the receiving thread, which reports it as the program's exception
// barrier does and serves the connection on.
TEST_F(ListenerTest, AnExceptionInAReplyHandlerIsReportedAndTheConnectionServesOn) {
  std::vector<std::string> log;
  netlog::SetSink([&](std::string_view line) { log.emplace_back(line); });
  Start();
  std::vector<std::string> texts;
  gate->OnTextResult = [&](std::unique_ptr<TanBufferObject>, std::string text) {
    if (text == "throw") throw std::runtime_error("the handler failed");
    texts.push_back(text);
  };
  const platform::SocketHandle s = Connect();
  ASSERT_TRUE(SendAll(s, TextResult(1, "throw")));
  ASSERT_TRUE(SendAll(s, TextResult(2, "after")));
  EXPECT_TRUE(WaitOnMain([&] { return texts.size() == 1; }, 5000));
  EXPECT_EQ(texts, std::vector<std::string>{"after"});
  gate->Stop();
  netlog::SetSink({});
  EXPECT_NE(std::find(log.begin(), log.end(),
                      std::string("Stopped an exception ") + typeid(std::runtime_error).name() + ": the handler failed"),
            log.end());
  platform::CloseSocket(s);
}

// A stop that cuts a reply arriving says so, not that the reply's peer
// broke off or fell silent.
TEST_F(ListenerTest, AReplyCutByAStopIsLoggedAsCutByTheStop) {
  std::vector<std::string> log;
  netlog::SetSink([&](std::string_view line) { log.emplace_back(line); });
  Start();
  gate->AwaitReply(1);
  const auto message = TextResult(1, std::string(200, 't'));
  const platform::SocketHandle s = Connect();
  ASSERT_TRUE(SendAll(s, std::vector<std::uint8_t>(message.begin(), message.begin() + 40)));
  WaitOnMain([] { return false; }, 200);
  gate->Stop();
  netlog::SetSink({});
  std::string all;
  for (const std::string& line : log) all += line + "\n";
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "connection closed: a reply of " + std::to_string(message.size() - 12) +
                          " bytes was cut after 28: the listener stopped"),
            log.end())
      << all;
  EXPECT_EQ(all.find("broke off"), std::string::npos) << all;
  platform::CloseSocket(s);
}

TEST_F(ListenerTest, StopReturnsPromptlyWithIdleConnectionsOpenAndLeavesNoDescriptor) {
  const int before = OpenDescriptors();
  Start();
  std::vector<platform::SocketHandle> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(Connect());
  WaitOnMain([&] { return false; }, 100);
  const auto start = std::chrono::steady_clock::now();
  gate->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  for (platform::SocketHandle s : idle) {
    EXPECT_TRUE(ClosedByPeer(s));
    platform::CloseSocket(s);
  }
  gate.reset();
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(ListenerTest, StopWithThreeSendsInFlightReturnsAfterAllThree) {
  FakeArchive fake;
  const int before = OpenDescriptors();
  Start();
  int failures = 0;
  gate->OnFailure = [&](const std::string&, std::uint16_t) { ++failures; };
  std::vector<std::string> names(2000, std::string(200, 'n'));
  for (int i = 0; i < 3; ++i) {
    auto block = std::make_unique<TanBufferObject>();
    block->Append(4, "\1\0\0\0");
    ASSERT_EQ(gate->SendDeleteSeries("127.0.0.1", fake.Port(), nullptr, std::move(block), names, nullptr), "");
  }
  gate->Stop();
  // Every message left completely before Stop returned.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(fake.WaitFor("received").isEmpty());
  EXPECT_EQ(failures, 0);
  gate.reset();
  WaitOnMain([&] { return OpenDescriptors() == before; }, 2000);
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
