// The archive protocol: decoding against a plain copy of the same bytes, and
// 5 MB file-range replies over loopback through our client and listener
// against a plain socket pair moving the same bytes.
//
// Needs a QCoreApplication: the listener hands received messages to the main
// thread.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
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
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

void ReportProcessCpu(benchmark::State& state, double since) {
  state.counters["process_cpu_ms"] =
      benchmark::Counter((ProcessCpuSeconds() - since) * 1e3 / double(std::max<std::int64_t>(state.iterations(), 1)));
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

// 5 MB range replies from a client to a listening gate, one at a time, each
// counted when its event has run on the main thread. Argument: the socket
// buffer size (0 for the kernel's).
void BM_Loopback216ThroughGate(benchmark::State& state) {
  TanNetworkSettings settings;
  settings.socketBufferBytes = static_cast<int>(state.range(0));
  TanGate gate(settings);
  TgbFreePort freePort;
  gate.Initialization(freePort.FindFreePort("127.0.0.1"), "127.0.0.1");
  if (!gate.StartListening()) {
    state.SkipWithError("no listening port");
    return;
  }
  // The main thread runs its event loop as in the program, until the reply
  // has arrived.
  QEventLoop loop;
  gate.OnFileRangeData = [&](auto, auto, std::uint8_t) { loop.quit(); };
  TanPDUClients clients(settings);
  TanPDUClient& client = clients.GetClient("127.0.0.1", gate.OwnPort());
  const auto reply = RangeReply(kFrame);
  // Each message is made before its timing starts, as the plain pair's bytes
  // are; only its move counts.
  double cpu = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto message = reply->Clone();
    const double before = ProcessCpuSeconds();
    state.ResumeTiming();
    client.Send(pdu::kFileRangeData, std::move(message));
    loop.exec();
    // The sending thread's end frees the persistent connection for the next
    // message (otherwise it would go on a new one-shot connection).
    client.WaitForSends();
    cpu += ProcessCpuSeconds() - before;
  }
  state.counters["process_cpu_ms"] =
      benchmark::Counter(cpu * 1e3 / double(std::max<std::int64_t>(state.iterations(), 1)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (reply->FSize + pdu::kHeaderSize));
  clients.Clear();
  gate.Stop();
}

// The same bytes over a plain loopback TCP connection, a thread writing and
// the main thread reading.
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

// The same connection driven through the message layer's socket operations
// (runs of at most 8192 bytes per call on both sides), without threads
// handing over to the main thread.
void BM_LoopbackSocketPairInChunks(benchmark::State& state) {
  const std::uint32_t bytes = RangeReply(kFrame)->FSize + pdu::kHeaderSize;
  const platform::SocketHandle listener = platform::CreateTcpSocket();
  platform::BindAndListen(listener, 0, "127.0.0.1");
  const platform::SocketHandle writer = platform::CreateTcpSocket();
  platform::ConnectTo(writer, platform::LocalPort(listener), "127.0.0.1", 1000);
  TanPDUServer sender(writer);
  TanPDUServer receiver(platform::AcceptConnection(listener));
  std::vector<unsigned char> out(bytes, 3), in(bytes);
  const double cpu = ProcessCpuSeconds();
  for (auto _ : state) {
    std::thread t([&] { sender.SendBytes(bytes, out.data()); });
    receiver.ReceiveBytes(bytes, in.data());
    t.join();
  }
  ReportProcessCpu(state, cpu);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
  platform::CloseSocket(listener);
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

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
