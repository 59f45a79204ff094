// The message decoder over arbitrary bodies: the first byte is the message
// type, the rest the body. Every event is bound and walks what it is given,
// so that a decoded object that is not whole shows. The decoder runs with
// small caps on what one message decodes into (far below the defaults, so
// that inputs of the fuzzing length pass them): what it hands over stays
// within them, and the heap it holds at once within a bound of the input's
// size and the caps.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzMemory.h"
#include "sources/protocol/NetworkLog.h"
#include "sources/protocol/TanQVNProtocolDecoder.h"

namespace {

std::size_t Touch(const TanBufferObject* b) {
  std::size_t sum = 0;
  if (b != nullptr)
    for (std::uint32_t i = 0; i < b->FSize; ++i) sum += b->FBuffer[i];
  return sum;
}

std::size_t Touch(const std::string& s) { return s.size() ? static_cast<unsigned char>(s.back()) : 0; }

std::size_t Touch(const std::vector<std::string>& names) {
  std::size_t sum = 0;
  for (const auto& n : names) sum += Touch(n);
  return sum;
}

std::size_t Touch(const TabFiltersContainer* f) {
  std::size_t sum = 0;
  for (int i = 0; i < f->GetCount(); ++i) sum += Touch(f->GetField(i)->GetText());
  return sum;
}

volatile std::size_t gSink;

TanDecodeLimits Caps() {
  TanDecodeLimits caps;
  caps.maxPatients = 100;
  caps.maxStudies = 200;
  caps.maxSeries = 400;
  caps.maxImages = 20000;
  caps.maxRows = 400;
  return caps;
}

// The heap one message may take at once: the body and its copies of texts,
// plus a fixed share for each decoded object the caps let through.
std::size_t Bound(std::size_t n) {
  const TanDecodeLimits caps = Caps();
  const std::size_t objects = caps.maxPatients + caps.maxStudies + caps.maxSeries + caps.maxRows;
  return 16 * n + objects * 4096 + (std::size_t{1} << 20);
}

void Check(bool held) {
  if (!held) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Dropped messages are reported; the reports would only slow the run.
  static const bool quiet = (netlog::SetSink([](std::string_view) {}), true);
  (void)quiet;
  if (size < 1) return 0;
  TanQVNProtocolDecoder d;
  d.FLimits = Caps();
  using Buffer = TanQVNProtocolDecoder::Buffer;
  using Names = TanQVNProtocolDecoder::Names;
  d.OnQueryPatients = [](Buffer b, auto f, std::string u, std::string p) { gSink = Touch(b.get()) + Touch(f.get()) + Touch(u) + Touch(p); };
  d.OnPatientList = [](Buffer b, Buffer r, std::unique_ptr<TabPatientList> l) {
    std::size_t sum = Touch(b.get()) + Touch(r.get());
    std::size_t studies = 0, series = 0, images = 0;
    for (const auto& p : l->FPatients)
      for (const auto& s : p->FStudies) {
        ++studies;
        sum += Touch(s->GetField(4)) + (s->FPatient == p.get());
        for (const auto& e : s->FSeriesList) {
          ++series;
          images += static_cast<std::size_t>(e->FImageCount);
          sum += Touch(e->FFolder) + e->FImageCount + (e->FStudy == s.get());
        }
      }
    const TanDecodeLimits caps = Caps();
    Check(l->FPatients.size() <= caps.maxPatients && studies <= caps.maxStudies && series <= caps.maxSeries &&
          images <= caps.maxImages);
    gSink = sum;
  };
  d.OnReadFile = [](Buffer r, Buffer b, std::string p) { gSink = Touch(r.get()) + Touch(b.get()) + Touch(p); };
  d.OnFileData = [](Buffer b, Buffer x) { gSink = Touch(b.get()) + Touch(x.get()); };
  d.OnReadFileRange = [](Buffer r, Buffer b, std::string p, std::uint32_t o, std::uint32_t c, std::uint8_t f1,
                         std::uint8_t f2) { gSink = Touch(r.get()) + Touch(b.get()) + Touch(p) + o + c + f1 + f2; };
  d.OnFileRangeData = [](Buffer b, Buffer x, std::uint8_t f) { gSink = Touch(b.get()) + Touch(x.get()) + f; };
  d.OnReadHeaderInfo = d.OnReadFile;
  d.OnHeaderInfo = [](Buffer b, auto rows) {
    Check(static_cast<std::uint64_t>(rows->GetRowCount()) <= Caps().maxRows);
    std::size_t sum = Touch(b.get());
    for (int i = 0; i < rows->GetRowCount(); ++i) {
      rows->SetRow(i);
      sum += Touch(rows->GetTag()) + Touch(rows->GetName()) + Touch(rows->GetValue()) + Touch(rows->GetLength());
    }
    gSink = sum;
  };
  d.OnSendToBurn = [](Buffer r, Buffer b, Names n) { gSink = Touch(r.get()) + Touch(b.get()) + Touch(n); };
  d.OnTextResult = [](Buffer b, std::string t) { gSink = Touch(b.get()) + Touch(t); };
  d.OnEditSeries = [](Buffer r, Buffer b, Names n, std::unique_ptr<TabEditContainer> e, auto f) {
    std::size_t sum = Touch(r.get()) + Touch(b.get()) + Touch(n) + Touch(f.get());
    for (int i = 0; i < e->GetCount(); ++i) sum += Touch(*e->FieldByIndex(i));
    gSink = sum;
  };
  d.OnDeleteSeries = [](Buffer r, Buffer b, Names n, auto f) {
    gSink = Touch(r.get()) + Touch(b.get()) + Touch(n) + Touch(f.get());
  };
  d.OnNameList = [](Buffer b, Names n) {
    Check(n.size() <= Caps().maxRows);
    gSink = Touch(b.get()) + Touch(n);
  };
  // The body in a block of its own size, so that any read past it is seen.
  const std::size_t peak = fuzzmemory::Peak([&] {
    auto body = std::make_unique<TanBufferObject>();
    if (size > 1) body->Append(static_cast<std::uint32_t>(size - 1), data + 1);
    d.Dispatch(data[0], std::move(body));
  });
  Check(peak <= Bound(size));
  return 0;
}
