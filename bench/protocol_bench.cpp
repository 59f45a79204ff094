// The archive protocol: decoding against a plain copy of the same bytes, and
// 5 MB file-range replies over loopback through our client and listener
// against socket pairs moving the same bytes: plainly, and with the gate's
// calls of at most 8192 bytes, threads and buffers (the gate's peer for its
// CPU per message, measured in alternating rounds).
//
// Needs a QCoreApplication: the listener hands received messages to the main
// thread.
#include <benchmark/benchmark.h>

#include <time.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/MainThread.h"
#include "platform/TcpSocket.h"
#include "sources/network/TanGate.h"
#include "sources/network/TgbFreePort.h"
#include "sources/protocol/PduHeader.h"
#include "sources/protocol/TanField.h"
#include "sources/protocol/TanQVNProtocolDecoder.h"

namespace {

constexpr std::uint32_t kFrame = 5 * 1024 * 1024;

void Block(TanFieldWriter& w) {
  TanBufferObject block;
  const unsigned char bytes[10] = {1, 0, 0, 0, 4, 4, 127, 0, 0, 1};
  block.Append(10, bytes);
  w.Buffer(&block);
}

std::unique_ptr<TanBufferObject> RangeReply(std::uint32_t n) {
  TanBufferObject data;
  data.Assign(n);
  for (std::uint32_t i = 0; i < n; ++i) data.FBuffer[i] = static_cast<unsigned char>(i * 7);
  return TanFieldWriter::Encode([&](TanFieldWriter& w) {
    Block(w);
    w.Buffer(&data);
    w.Byte('1');
  });
}

// A 212 of `series` series: 10 patients, each with studies of 10 series.
std::unique_ptr<TanBufferObject> PatientList(int series) {
  return TanFieldWriter::Encode([&](TanFieldWriter& w) {
    Block(w);
    w.Long(0);
    const int patients = 10;
    const int perPatient = series / patients;
    w.Word(patients);
    for (int p = 0; p < patients; ++p) {
      w.Short("PATIENT" + std::to_string(p));
      w.Short("DOE^JOHN^^^");
      w.Short("01/02/1960");
      w.Short("M");
      w.Short("ISO_IR 100");
      w.Word(static_cast<std::uint16_t>(perPatient / 10));
      for (int s = 0; s < perPatient / 10; ++s) {
        for (const char* t : {"1234", "1.2.840.113619.2.55.3.1234.5678", "03/04/2020", "10:00:00", "CT", "Head CT",
                              "ACC12345", "REF^PHYS", "ISO_IR 100"})
          w.Short(t);
        w.Word(10);
        for (int e = 0; e < 10; ++e) {
          w.Word(120);
          for (const char* t : {"3", "1.2.840.113619.2.55.3.1234.5678.3", "03/04/2020", "10:01:00", "CT", "Axial",
                                "General Hospital", "ISO_IR 100"})
            w.Short(t);
          w.Short("PATIENT/STUDY/SERIES/");
          w.Byte(1);
        }
      }
    }
  });
}

std::unique_ptr<TanBufferObject> HeaderRows(int rows) {
  return TanFieldWriter::Encode([&](TanFieldWriter& w) {
    Block(w);
    for (int i = 0; i < rows; ++i) {
      w.Long(0x00080000u + static_cast<std::uint32_t>(i));
      w.Long(16);
      w.Short("VALUE TEXT 12345");
    }
  });
}

// CPU seconds of the whole process (every thread, user and system) so far:
// on a loaded machine the wall time of a transfer mostly measures how soon
// its threads get a processor, its CPU time what it costs.
double ProcessCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ReportProcessCpu(benchmark::State& state, double since) {
  state.counters["process_cpu_ms"] =
      benchmark::Counter((ProcessCpuSeconds() - since) * 1e3 / double(std::max<std::int64_t>(state.iterations(), 1)));
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Memcpy(benchmark::State& state, std::uint32_t bytes) {
  std::vector<unsigned char> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

void Decode(benchmark::State& state, std::uint8_t type, const TanBufferObject& body) {
  TanQVNProtocolDecoder decoder;
  for (auto _ : state) benchmark::DoNotOptimize(decoder.Dispatch(type, body.FBuffer, body.FSize));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * body.FSize);
}

void BM_Memcpy5MB(benchmark::State& state) { Memcpy(state, RangeReply(kFrame)->FSize); }
// As received: the body in a block of its own, handed to the decoder. A
// fresh copy of the body is made outside the timing for each round.
void BM_Decode216_5MB(benchmark::State& state) {
  const auto reply = RangeReply(kFrame);
  TanQVNProtocolDecoder decoder;
  for (auto _ : state) {
    state.PauseTiming();
    auto body = reply->Clone();
    state.ResumeTiming();
    benchmark::DoNotOptimize(decoder.Dispatch(pdu::kFileRangeData, std::move(body)));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * reply->FSize);
}
void BM_Memcpy212(benchmark::State& state) { Memcpy(state, PatientList(10000)->FSize); }
void Encode(benchmark::State& state, std::unique_ptr<TanBufferObject> (*encode)(int), int count) {
  std::uint32_t size = 0;
  for (auto _ : state) {
    auto body = encode(count);
    size = body->FSize;
    benchmark::DoNotOptimize(body->FBuffer);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}
void BM_Encode212_10000Series(benchmark::State& state) { Encode(state, PatientList, 10000); }
void BM_Decode212_10000Series(benchmark::State& state) { Decode(state, pdu::kPatientList, *PatientList(10000)); }
void BM_Memcpy218(benchmark::State& state) { Memcpy(state, HeaderRows(5000)->FSize); }
void BM_Encode218_5000Rows(benchmark::State& state) { Encode(state, HeaderRows, 5000); }
void BM_Decode218_5000Rows(benchmark::State& state) { Decode(state, pdu::kHeaderInfo, *HeaderRows(5000)); }

// The roads below move 5 MB range replies over loopback, one message at a
// time; Move hands one message over and returns when the main thread has
// received it and the sending thread has ended.

// Through our client and a listening gate, each message counted when its
// event has run on the main thread. `socketBufferBytes`: 0 for the kernel's.
class GateRoad {
 public:
  explicit GateRoad(int socketBufferBytes) : gate_(Settings(socketBufferBytes)), clients_(Settings(socketBufferBytes)) {
    TgbFreePort freePort;
    gate_.Initialization(freePort.FindFreePort("127.0.0.1"), "127.0.0.1");
    ok_ = gate_.StartListening();
    // The main thread runs its event loop as in the program, until the
    // reply has arrived.
    gate_.OnFileRangeData = [this](auto, auto, std::uint8_t) { loop_.quit(); };
    if (ok_) client_ = &clients_.GetClient("127.0.0.1", gate_.OwnPort());
  }
  ~GateRoad() {
    clients_.Clear();
    gate_.Stop();
  }
  bool Ok() const { return ok_; }
  void Move(std::unique_ptr<TanBufferObject> message) {
    client_->Send(pdu::kFileRangeData, std::move(message));
    loop_.exec();
    // The sending thread's end frees the persistent connection for the next
    // message (otherwise it would go on a new one-shot connection).
    client_->WaitForSends();
  }

 private:
  static TanNetworkSettings Settings(int socketBufferBytes) {
    TanNetworkSettings settings;
    settings.socketBufferBytes = socketBufferBytes;
    return settings;
  }
  TanGate gate_;
  TanPDUClients clients_;
  TanPDUClient* client_ = nullptr;
  QEventLoop loop_;
  bool ok_ = false;
};

// The gate's work without the gate: a loopback connection driven through the
// message layer's socket operations, so that both sides send and receive in
// calls of at most 8192 bytes, with the gate's threads and buffers. A
// sending thread per message writes the header and then the body, which it
// releases; a receiving thread of the connection reads the header, takes a
// block of the body's length, reads the body into it and hands it to the
// main thread, which waits in its event loop and releases it.
class ChunkedPairRoad {
 public:
  ChunkedPairRoad() {
    TanNetworkSettings settings;
    const platform::SocketHandle listener = platform::CreateTcpSocket();
    platform::BindAndListen(listener, 0, "127.0.0.1");
    sender_ = std::make_unique<TanPDUServer>(platform::CreateTcpSocket(), settings);
    sender_->SetSendTimeout(settings.sendTimeoutMs);
    ok_ = platform::ConnectTo(sender_->Socket(), platform::LocalPort(listener), "127.0.0.1", 1000) == 0;
    receiver_ = std::make_unique<TanPDUServer>(ok_ ? platform::AcceptConnection(listener) : platform::kNoSocket, settings);
    platform::CloseSocket(listener);
    ok_ = ok_ && receiver_->Socket() != platform::kNoSocket &&
          receiver_->SetReceiveTimeout(settings.receiveTimeoutMs) == 0;
    if (ok_) receiving_ = std::thread([this] { Receive(); });
  }
  ~ChunkedPairRoad() {
    if (sender_) sender_->Shutdown();
    if (receiving_.joinable()) receiving_.join();
  }
  bool Ok() const { return ok_; }
  void Move(std::unique_ptr<TanBufferObject> message) {
    std::thread sending([this, body = std::move(message)]() mutable {
      const std::uint32_t length = body->FSize;
      if (sender_->SendHeader(pdu::kFileRangeData, length) == 0) sender_->SendBody(std::move(body));
    });
    loop_.exec();
    sending.join();
  }

 private:
  void Receive() {
    for (;;) {
      std::uint8_t type = 0;
      std::uint32_t length = 0;
      if (receiver_->ReceiveHeader(type, length) != 0) return;
      auto body = std::make_unique<TanBufferObject>();
      if (!body->AssignForWriting(length) || receiver_->ReceiveBody(*body) != 0) return;
      platform::RunOnMain([&] {
        body.reset();
        loop_.quit();
      });
    }
  }
  std::unique_ptr<TanPDUServer> sender_;
  std::unique_ptr<TanPDUServer> receiver_;
  std::thread receiving_;
  QEventLoop loop_;
  bool ok_ = false;
};

// Each message is made before its timing starts, as the plain pair's bytes
// are; only its move counts.
template <typename Road>
void MoveMessages(benchmark::State& state, Road& road) {
  if (!road.Ok()) {
    state.SkipWithError("no loopback connection");
    return;
  }
  const auto reply = RangeReply(kFrame);
  double cpu = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto message = reply->Clone();
    const double before = ProcessCpuSeconds();
    state.ResumeTiming();
    road.Move(std::move(message));
    cpu += ProcessCpuSeconds() - before;
  }
  state.counters["process_cpu_ms"] =
      benchmark::Counter(cpu * 1e3 / double(std::max<std::int64_t>(state.iterations(), 1)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (reply->FSize + pdu::kHeaderSize));
}

// Argument: the socket buffer size (0 for the kernel's).
void BM_Loopback216ThroughGate(benchmark::State& state) {
  GateRoad road(static_cast<int>(state.range(0)));
  MoveMessages(state, road);
}

void BM_LoopbackSocketPairInChunks(benchmark::State& state) {
  ChunkedPairRoad road;
  MoveMessages(state, road);
}

// What the gate costs beside the same work without it: each round moves one
// message through the chunked pair and one through the gate, in alternating
// order; medians of the per-message process CPU and wall time.
struct GateBesidePair {
  double pairCpuMs = 0, gateCpuMs = 0, pairWallMs = 0, gateWallMs = 0;
  int rounds = 0;
};
GateBesidePair gGateBesidePair;
constexpr double kGateCpuTarget = 1.2;

void BM_GateBesideChunkedPair(benchmark::State& state) {
  GateRoad gate(0);
  ChunkedPairRoad pair;
  if (!gate.Ok() || !pair.Ok()) {
    state.SkipWithError("no loopback connection");
    return;
  }
  const auto reply = RangeReply(kFrame);
  std::vector<double> cpu[2], wall[2];
  int round = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const int which = (round + k) % 2;  // 0 the pair, 1 the gate
      state.PauseTiming();
      auto message = reply->Clone();
      const double cpuBefore = ProcessCpuSeconds();
      const double wallBefore = WallSeconds();
      state.ResumeTiming();
      if (which == 0) pair.Move(std::move(message));
      else gate.Move(std::move(message));
      wall[which].push_back((WallSeconds() - wallBefore) * 1e3);
      cpu[which].push_back((ProcessCpuSeconds() - cpuBefore) * 1e3);
    }
    ++round;
  }
  GateBesidePair& r = gGateBesidePair;
  r = {Median(cpu[0]), Median(cpu[1]), Median(wall[0]), Median(wall[1]), round};
  state.counters["pair_cpu_ms"] = r.pairCpuMs;
  state.counters["gate_cpu_ms"] = r.gateCpuMs;
  state.counters["pair_wall_ms"] = r.pairWallMs;
  state.counters["gate_wall_ms"] = r.gateWallMs;
  state.counters["gate_over_pair_cpu"] = r.pairCpuMs > 0 ? r.gateCpuMs / r.pairCpuMs : 0.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * (reply->FSize + pdu::kHeaderSize));
}

// The same bytes over a plain loopback TCP connection, a thread writing and
// the main thread reading, one call for all of a message where the system
// takes it.
void BM_LoopbackPlainSocketPair(benchmark::State& state) {
  const std::uint32_t bytes = RangeReply(kFrame)->FSize + pdu::kHeaderSize;
  const platform::SocketHandle listener = platform::CreateTcpSocket();
  platform::BindAndListen(listener, 0, "127.0.0.1");
  const platform::SocketHandle writer = platform::CreateTcpSocket();
  platform::ConnectTo(writer, platform::LocalPort(listener), "127.0.0.1", 1000);
  const platform::SocketHandle reader = platform::AcceptConnection(listener);
  std::vector<unsigned char> out(bytes, 3), in(bytes);
  const double cpu = ProcessCpuSeconds();
  for (auto _ : state) {
    std::thread t([&] {
      std::size_t sent = 0;
      int error = 0;
      while (sent < bytes) sent += static_cast<std::size_t>(platform::SendSome(writer, out.data() + sent, bytes - sent, &error));
    });
    std::size_t got = 0;
    int error = 0;
    while (got < bytes) got += static_cast<std::size_t>(platform::ReceiveSome(reader, in.data() + got, bytes - got, &error));
    t.join();
  }
  ReportProcessCpu(state, cpu);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
  for (platform::SocketHandle s : {reader, writer, listener}) platform::CloseSocket(s);
}

}  // namespace

BENCHMARK(BM_LoopbackSocketPairInChunks)->UseRealTime();
BENCHMARK(BM_Memcpy5MB);
BENCHMARK(BM_Decode216_5MB);
BENCHMARK(BM_Memcpy212);
BENCHMARK(BM_Encode212_10000Series);
BENCHMARK(BM_Decode212_10000Series);
BENCHMARK(BM_Memcpy218);
BENCHMARK(BM_Encode218_5000Rows);
BENCHMARK(BM_Decode218_5000Rows);
BENCHMARK(BM_LoopbackPlainSocketPair)->UseRealTime();
BENCHMARK(BM_Loopback216ThroughGate)->Arg(0)->Arg(12288)->UseRealTime();
BENCHMARK(BM_GateBesideChunkedPair)->Iterations(60)->UseRealTime();

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const GateBesidePair& r = gGateBesidePair;
  if (r.rounds > 0 && r.pairCpuMs > 0) {
    const double ratio = r.gateCpuMs / r.pairCpuMs;
    std::printf(
        "\n5 MB 216 per message, medians of %d alternating rounds (process CPU, all threads; wall):\n"
        "  socket pair in 8192-byte calls, no gate: %.2f ms CPU, %.2f ms wall\n"
        "  through client and gate:                 %.2f ms CPU, %.2f ms wall\n"
        "target: gate CPU / 8192-byte pair CPU <= %.1f: %.2f (%s)\n",
        r.rounds, r.pairCpuMs, r.pairWallMs, r.gateCpuMs, r.gateWallMs, kGateCpuTarget, ratio,
        ratio <= kGateCpuTarget ? "met" : "not met");
  }
  return 0;
}
