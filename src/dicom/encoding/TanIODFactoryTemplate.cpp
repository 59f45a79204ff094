#include "dicom/encoding/TanIODFactoryTemplate.h"

#include <new>
#include <type_traits>

#include "dicom/elements/TanDDE.h"
#include "dicom/elements/TanElementExtent.h"
#include "dicom/encoding/TanExplicitDDEFactory.h"
#include "dicom/encoding/TanImplicitDDEFactory.h"
#include "dicom/elements/TanItems.h"
#include "dicom/elements/TanValueGetters.h"
#include "dicom/encoding/TanLosslessDDEFactory.h"
#include "dicom/encoding/TanLossyDDEFactory.h"
#include "dicom/encoding/TanTransferSyntax.h"
#include "platform/Check.h"

namespace QVN_dicom {

namespace {

constexpr const char* kUnableToMake = "Unable to make DDE.";
constexpr const char* kUnexpected = "Unrecognized or unexpected DDE.";

bool AllZero(const unsigned char* p, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

// The tag at p, big endian for data sets of type 3.
std::uint32_t PeekTag(const unsigned char* p, bool bigEndian) {
  return bigEndian ? MakeTagBE(p) : MakeTagLE(p);
}

// An even-group element that the dictionary does not know, held as UN.
bool IsUnknownStandardElement(const iDDE& e) {
  return (e.Group() & 1) == 0 && e.VR() == VR_UN && e.Name() == "UNKNOWN";
}

template <class F>
constexpr bool kExplicitVR = !std::is_same_v<F, TanImplicitDDEFactory>;
template <class F>
constexpr bool kEncapsulating = std::is_base_of_v<TanLosslessDDEFactory, F>;

// The error text for an element the factory could not make: for Pixel Data
// with the reason the conversion gave.
template <class F>
std::string UnableToMake(const F& factory, const iDDE& source) {
  if (source.Tag() == 0x7FE00010u && !factory.FPixelError.empty())
    return std::string(kUnableToMake) + " " + factory.FPixelError;
  return kUnableToMake;
}

// Before a conversion: the source's syntax for the factory, and no error or
// written syntax left from an earlier one.
template <class F>
void BeginConversion(F& factory, const TanIOD& source) {
  factory.FSourceSyntax = source.GetType();
  factory.FPixelError.clear();
  if constexpr (kEncapsulating<F>) factory.FWrittenSyntax = 0;
}

// After a conversion that succeeded: a data set that received encapsulated
// Pixel Data is labelled with the syntax of the codec that wrote it.
template <class F>
void EndConversion(F& factory, TanIOD& target, bool ok) {
  factory.FSourceSyntax = 0;
  if constexpr (kEncapsulating<F>) {
    if (ok && factory.FWrittenSyntax) target.SetType(factory.FWrittenSyntax);
    factory.FWrittenSyntax = 0;
  }
}
template <class F>
constexpr bool kBigEndian = std::is_same_v<F, TanExplicitDDEFactory<TanBEV>>;

}  // namespace

template <class F>
TanIODFactoryTemplate<F>::TanIODFactoryTemplate(std::uint8_t type) : FType(type) {
  FFactory.FOnReplaceDDE = {&OnReplace, this};
  FFactory.FOnFindDDE = {&OnFind, this};
  FFactory.FOnRemoveDDE = {&OnRemove, this};
  FFactory.FOnGetImageInfo = {&OnImageInfo, this};
  FFactory.FOnGetIconImageInfo = {&OnIconImageInfo, this};
}

template <class F>
TanIODFactoryTemplate<F>::~TanIODFactoryTemplate() = default;

template <class F>
TanIOD* TanIODFactoryTemplate<F>::NewIOD() {
  FLastError.clear();
  TanIOD* set = new (std::nothrow) TanIOD();
  if (!set) {
    FLastError = "Unable to make IOD.";
    return nullptr;
  }
  set->SetType(FType);
  return set;
}

template <class F>
bool TanIODFactoryTemplate<F>::RunsPastEnd(const unsigned char* position, const unsigned char* end) const {
  std::uint64_t size = 0;
  return TanElementExtent::Measure(position, end, kExplicitVR<F>, kBigEndian<F>, size) == TanElementExtent::PastEnd;
}

template <class F>
bool TanIODFactoryTemplate<F>::Parse(TanIOD& set, const unsigned char* buffer, std::uint32_t& length, bool upTo,
                                     std::uint32_t stop, bool skip) {
  FLastError.clear();
  FTarget = &set;
  const std::uint32_t n = buffer ? length : 0;
  const unsigned char* end = buffer + n;
  const TanTransferSyntaxInfo* syntax = TransferSyntaxInfo(set.GetType());
  const bool bigEndian = syntax && syntax->bigEndian;
  std::uint32_t p = 0;
  bool ok = true;
  // Tag of the set's last element; the order check compares with it only.
  bool any = !set.IsEmpty();
  std::uint32_t last = any ? set.At(set.Count() - 1)->Tag() : 0;
  while (p < n) {
    const unsigned char* at = buffer + p;
    const std::uint32_t left = n - p;
    // Zero bytes to the end are padding after the last element, not an element.
    if ((left < 4 || PeekTag(at, bigEndian) == 0) && AllZero(at, left)) {
      p = n;
      break;
    }
    if (upTo) {
      if (left < 4) break;  // too short for a tag: cut off by the end of the buffer
      if (PeekTag(at, bigEndian) > stop) break;
    }
    iDDE* e = FFactory.ReadElement(at, end);
    // A reader must not claim bytes it was not given, and only sequences, items
    // and encapsulated pixel data may have an undefined length: anything else
    // stating one cannot be read.
    if (e && (e->TotalSize() > left || (e->Length() == kUndefinedLength && !e->template Cast<TanDDESet>()))) {
      delete e;
      e = nullptr;
    }
    if (!e) {
      if (upTo && RunsPastEnd(at, end)) break;  // the element lies partly beyond the buffer
      if (!skip && left >= 4) {
        const std::uint32_t tag = PeekTag(at, bigEndian);
        if (iDDE* placeholder = FFactory.NewElement(static_cast<std::uint16_t>(tag >> 16),
                                                    static_cast<std::uint16_t>(tag), TanValueArgs())) {
          if (!set.Append(placeholder)) delete placeholder;
        }
      }
      FLastError = kUnableToMake;
      ok = false;
      break;
    }
    if (!e->IsValid()) {
      FLastError = e->ErrorText();
      if (!set.Append(e)) delete e;
      ok = false;
      break;
    }
    const std::uint32_t tag = e->Tag();
    const bool unexpected = any && tag < last;
    StampValueOffsets(*e, set.FStreamOffset + p);
    p += e->TotalSize();
    if (unexpected && skip) {
      delete e;
      continue;
    }
    if (!set.Append(e)) {
      delete e;
      FLastError = kUnableToMake;
      ok = false;
      break;
    }
    any = true;
    last = tag;
    if (unexpected) {
      FLastError = kUnexpected;
      ok = false;
      break;
    }
  }
  FTarget = nullptr;
  length = p;
  return ok && (upTo || p == n);
}

template <class F>
bool TanIODFactoryTemplate<F>::ReadIOD(TanIOD& set, const unsigned char* buffer, std::uint32_t& length, bool skip) {
  return Parse(set, buffer, length, false, 0, skip);
}

template <class F>
bool TanIODFactoryTemplate<F>::ReadIODUpTo(TanIOD& set, const unsigned char* buffer, std::uint32_t& length,
                                           std::uint16_t group, std::uint16_t element, bool skip) {
  return Parse(set, buffer, length, true, MakeTag(group, element), skip);
}

template <class F>
bool TanIODFactoryTemplate<F>::Merge(TanIOD& target, int count, TanIOD* const* sources) {
  FLastError.clear();
  FTarget = &target;
  bool ok = true;
  for (int i = 0; ok && sources && i < count; ++i) {
    TanIOD* source = sources[i];
    if (!source || !TAN_CHECK(source != &target)) continue;
    FSource = source;
    BeginConversion(FFactory, *source);
    for (int k = 0; k < source->Count(); ++k) {
      iDDE* y = FFactory.ImportElement(source->At(k));
      if (!y) {
        FLastError = UnableToMake(FFactory, *source->At(k));
        ok = false;
        break;
      }
      if (!target.InsertSorted(y)) {
        delete y;
        FLastError = kUnableToMake;
        ok = false;
        break;
      }
      if (!y->IsValid()) {
        FLastError = y->ErrorText();
        if (FLastError.empty()) FLastError = kUnableToMake;
        ok = false;
        break;
      }
    }
    EndConversion(FFactory, target, ok);
  }
  FTarget = nullptr;
  FSource = nullptr;
  return ok;
}

template <class F>
bool TanIODFactoryTemplate<F>::ConvertIOD(TanIOD& target, TanIOD& source, bool dropUnknown) {
  FLastError.clear();
  if (!TAN_CHECK(&source != &target)) return false;
  FTarget = &target;
  FSource = &source;
  BeginConversion(FFactory, source);
  bool ok = true;
  for (int k = 0; k < source.Count(); ++k) {
    iDDE* x = source.At(k);
    if (x->Group() > 0x0002 && x->Element() == 0x0000) continue;  // group lengths are not carried over
    if (dropUnknown && IsUnknownStandardElement(*x)) continue;
    iDDE* y = FFactory.ImportElement(x);
    if (y) {
      ok = y->IsValid();
    } else {
      ok = false;
      FLastError = UnableToMake(FFactory, *x);
      y = FFactory.NewElement(x->Group(), x->Element(), TanValueArgs());
    }
    if (y && !target.InsertSorted(y)) {
      delete y;
      y = nullptr;
      ok = false;
    }
    if (!ok) {
      if (FLastError.empty() && y) FLastError = y->ErrorText();
      // An element that cannot be encoded in this syntax (a value too long for
      // its length field, for one) fails the conversion with a text.
      if (FLastError.empty()) FLastError = kUnableToMake;
      break;
    }
  }
  EndConversion(FFactory, target, ok);
  FTarget = nullptr;
  FSource = nullptr;
  return ok;
}

template <class F>
void TanIODFactoryTemplate<F>::OnReplace(void* context, iDDE* element) {
  auto* self = static_cast<TanIODFactoryTemplate*>(context);
  if (!element) return;
  if (!TAN_CHECK(self->FTarget != nullptr)) {
    delete element;
    return;
  }
  self->FTarget->Remove(element->Tag());
  if (!self->FTarget->InsertSorted(element)) delete element;
}

template <class F>
iDDE* TanIODFactoryTemplate<F>::OnFind(void* context, std::uint32_t tag, iDDE*& out, bool target) {
  auto* self = static_cast<TanIODFactoryTemplate*>(context);
  TanDDESet* set = target ? self->FTarget : self->FSource;
  out = set ? set->Find(tag) : nullptr;
  return out;
}

template <class F>
void TanIODFactoryTemplate<F>::OnRemove(void* context, std::uint32_t tag) {
  auto* self = static_cast<TanIODFactoryTemplate*>(context);
  if (self->FTarget) self->FTarget->Remove(tag);
}

template <class F>
void TanIODFactoryTemplate<F>::OnImageInfo(void* context, std::int32_t& columns, std::int32_t& rows,
                                           std::int32_t& bitsStored, std::int32_t& bitsAllocated,
                                           std::string& photometric, std::int32_t& planar, std::int32_t& frames) {
  auto* self = static_cast<TanIODFactoryTemplate*>(context);
  if (!self->FTarget) return;
  TanDDEFactoryBasis::ImageInfoOf(*self->FTarget, self->FFactory, true, columns, rows, bitsStored, bitsAllocated,
                                  photometric, planar, frames);
}

template <class F>
void TanIODFactoryTemplate<F>::OnIconImageInfo(void* context, std::int32_t& columns, std::int32_t& rows,
                                               std::int32_t& bitsStored, std::int32_t& bitsAllocated,
                                               std::int32_t& samplesPerPixel) {
  auto* self = static_cast<TanIODFactoryTemplate*>(context);
  // The first item of the Icon Image Sequence of the data set being converted;
  // without one, every wanted answer is 0.
  TanDDESet* item = nullptr;
  if (self->FSource) {
    if (iDDE* icon = self->FSource->Find(0x00880200)) {
      if (auto* items = icon->template Cast<TanDDESequenceValue>()) {
        TanItems view(items);
        if (!view.IsEmpty()) item = view.Item(0);
      }
    }
  }
  auto ushort = [&](std::uint32_t tag, std::int32_t& out) {
    if (out < 0) return;
    iDDE* e = item ? item->Find(tag) : nullptr;
    out = e ? static_cast<std::int32_t>(e->GetUShort()) : 0;
  };
  ushort(0x00280010, rows);
  ushort(0x00280011, columns);
  ushort(0x00280100, bitsAllocated);
  ushort(0x00280101, bitsStored);
  if (samplesPerPixel >= 0) {
    iDDE* pi = item ? item->Find(0x00280004) : nullptr;
    samplesPerPixel = !item ? 0 : (pi && pi->GetText().find("MONOCHROME") != std::string::npos) ? 1 : 3;
  }
}

template class TanIODFactoryTemplate<TanImplicitDDEFactory>;
template class TanIODFactoryTemplate<TanExplicitDDEFactory<TanLEV>>;
template class TanIODFactoryTemplate<TanExplicitDDEFactory<TanBEV>>;
template class TanIODFactoryTemplate<TanLosslessDDEFactory>;
template class TanIODFactoryTemplate<TanLossyDDEFactory>;

}  // namespace QVN_dicom
