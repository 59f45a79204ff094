#include "dicom/encoding/TanExplicitDDEFactory.h"

#include <cstring>
#include <string>
#include <type_traits>

#include "dicom/elements/TanDDE.h"
#include "dicom/encoding/TanImplicitDDEFactory.h"
#include "dicom/encoding/TanPixelDataConverter.h"

namespace QVN_dicom {

namespace {

constexpr std::uint16_t kItemGroup = 0xFFFE;

// How a VR is encoded and held: header kind (short: 16-bit length, long:
// 32-bit length) and value class.
enum class Form {
  None,
  Chars,      // short, TanCharArray
  LongChars,  // long, TanCharArray (UC)
  Text,       // short, text array
  LongText,   // long, text array (UT, UR)
  US, SS, UL, SL, FL, FD,  // short, numbers
  SV, UV,     // long, 64-bit numbers
  AT,         // short, 16-bit words
  Bytes,      // long, bytes (OB, UN)
  Words,      // long, 16-bit words (OW)
  Longs,      // long, 32-bit words (OF, OL)
  Quads,      // long, 64-bit words (OD, OV)
  Sequence,   // long, element list
};

constexpr Form FormOf(std::uint16_t vr) {
  switch (vr) {
    case VR_AE: case VR_CS: case VR_DA: case VR_DS: case VR_DT: case VR_IS: case VR_LO: case VR_PN:
    case VR_SH: case VR_TM: case VR_UI:
      return Form::Chars;
    case VR_UC: return Form::LongChars;
    case VR_AS: case VR_LT: case VR_ST: return Form::Text;
    case VR_UT: case VR_UR: return Form::LongText;
    case VR_US: return Form::US;
    case VR_SS: return Form::SS;
    case VR_UL: return Form::UL;
    case VR_SL: return Form::SL;
    case VR_FL: return Form::FL;
    case VR_FD: return Form::FD;
    case VR_SV: return Form::SV;
    case VR_UV: return Form::UV;
    case VR_AT: return Form::AT;
    case VR_OB: case VR_UN: return Form::Bytes;
    case VR_OW: return Form::Words;
    case VR_OF: case VR_OL: return Form::Longs;
    case VR_OD: case VR_OV: return Form::Quads;
    case VR_SQ: return Form::Sequence;
    default: return Form::None;
  }
}

// The VRs added to the standard after the original set; their values are
// taken from any byte buffer when converted.
constexpr bool IsNewerVR(std::uint16_t vr) {
  return vr == VR_UC || vr == VR_UR || vr == VR_OD || vr == VR_OL || vr == VR_OV || vr == VR_SV || vr == VR_UV;
}

// Two upper-case letters: a VR code, perhaps one this library does not know.
constexpr bool LooksLikeVR(std::uint16_t vr) {
  const unsigned lo = vr & 0xFFu, hi = vr >> 8;
  return lo >= 'A' && lo <= 'Z' && hi >= 'A' && hi <= 'Z';
}

std::size_t Remaining(const unsigned char* p, const unsigned char* end) {
  return static_cast<std::size_t>(end - p);
}

// Sets a member for the duration of a nested read or conversion and puts the
// previous value back on every way out.
template <class T>
class Scoped {
 public:
  Scoped(T& member, T value) : FMember(member), FSaved(member) { member = value; }
  ~Scoped() { FMember = FSaved; }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;

 private:
  T& FMember;
  T FSaved;
};

// Header kinds and byte order of one instance.
template <template <class> class BO>
struct Wire {
  using Short = TanDDEHeader<0, std::uint16_t, BO>;
  using Long = TanDDEHeader<1, std::uint32_t, BO>;
  using Item = TanDDEHeader<0, std::uint32_t, BO>;
  using ItemDDE = TanDDE<Item, TanDDEItemValue>;
  using DelimiterDDE = TanDDE<Item, TanValueNull>;
  using SequenceDDE = TanDDE<Long, TanDDESequenceValue>;
  using BytesDDE = TanDDE<Long, TanOBArray>;
  using WordsDDE = TanDDE<Long, TanCVArray<std::uint16_t, BO>>;

  static std::uint16_t U16(const unsigned char* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return BO<std::uint16_t>::ToHost(v);
  }
  static std::uint32_t U32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return BO<std::uint32_t>::ToHost(v);
  }
  static std::uint32_t Tag(const unsigned char* p) { return MakeTag(U16(p), U16(p + 2)); }
  // The VR letters are never byte-swapped.
  static std::uint16_t VR(const unsigned char* p) {
    std::uint16_t v;
    std::memcpy(&v, p + 4, 2);
    return TanLEV<std::uint16_t>::ToHost(v);
  }
};

template <class H, class V>
struct ClassOf {
  using Header = H;
  using Value = V;
  static constexpr bool kShort = H::kMaxLength == 0xFFFFu;
};

// Calls fn with the element class of a form (not for Sequence and None).
template <template <class> class BO, class F>
std::unique_ptr<iDDE> WithClassOf(Form form, F&& fn) {
  using S = typename Wire<BO>::Short;
  using L = typename Wire<BO>::Long;
  switch (form) {
    case Form::Chars: return fn(ClassOf<S, TanCharArray>{});
    case Form::LongChars: return fn(ClassOf<L, TanCharArray>{});
    case Form::Text: return fn(ClassOf<S, TanTextArray>{});
    case Form::LongText: return fn(ClassOf<L, TanTextArray>{});
    case Form::US: return fn(ClassOf<S, TanCVSingle<std::uint16_t, BO>>{});
    case Form::SS: return fn(ClassOf<S, TanCVSingle<std::int16_t, BO>>{});
    case Form::UL: return fn(ClassOf<S, TanCVSingle<std::uint32_t, BO>>{});
    case Form::SL: return fn(ClassOf<S, TanCVSingle<std::int32_t, BO>>{});
    case Form::FL: return fn(ClassOf<S, TanCVSingle<float, BO>>{});
    case Form::FD: return fn(ClassOf<S, TanCVSingle<double, BO>>{});
    case Form::SV: return fn(ClassOf<L, TanCVSingle<std::int64_t, BO>>{});
    case Form::UV: return fn(ClassOf<L, TanCVSingle<std::uint64_t, BO>>{});
    case Form::AT: return fn(ClassOf<S, TanCVArray<std::uint16_t, BO>>{});
    case Form::Bytes: return fn(ClassOf<L, TanOBArray>{});
    case Form::Words: return fn(ClassOf<L, TanCVArray<std::uint16_t, BO>>{});
    case Form::Longs: return fn(ClassOf<L, TanCVArray<std::uint32_t, BO>>{});
    case Form::Quads: return fn(ClassOf<L, TanCVArray<std::uint64_t, BO>>{});
    default: return nullptr;
  }
}

// The number type of a numeric value class, the word type of an array class.
template <class V>
struct ValueTraits {
  static constexpr bool kNumbers = false;
  using Type = unsigned char;
};
template <class T, template <class> class BO>
struct ValueTraits<TanCVSingle<T, BO>> {
  static constexpr bool kNumbers = true;
  using Type = T;
};
template <class T, template <class> class BO>
struct ValueTraits<TanCVArray<T, BO>> {
  static constexpr bool kNumbers = false;
  using Type = T;
};

// An element whose value is taken from the stream as it stands. A long-kind
// undefined length keeps its header length and gets an empty value.
template <class H, class V>
std::unique_ptr<iDDE> ReadPlain(const unsigned char* p, const unsigned char* end, std::uint16_t asVR) {
  if (Remaining(p, end) < H::kSize) return nullptr;
  H header(p);
  if (asVR) header.FVR.FValue.Set(asVR);
  const std::uint32_t length = header.Length();
  const std::uint32_t n = (H::kMaxLength == 0xFFFFFFFFu && length == kUndefinedLength) ? 0 : length;
  if (n > Remaining(p, end) - H::kSize) return nullptr;
  const unsigned char* value = p + H::kSize;
  if constexpr (std::is_base_of_v<TanValueBuffer, V>)
    return std::make_unique<TanDDE<H, V>>(header, kAsRead, header.VR(), value, n);
  else  // numbers: whole values, then the bytes after the last whole one
    return std::make_unique<TanDDE<H, V>>(header, header.VR(), static_cast<const void*>(value), n);
}

// Byte length a new buffer value of `length` bytes takes (odd rounded up).
constexpr std::uint64_t PaddedLength(std::uint32_t length) {
  return static_cast<std::uint64_t>(length) + (length & 1u);
}

// Reverses each whole T of a buffer in place.
template <class T>
void SwapWords(unsigned char* data, std::uint32_t length) {
  if (!data) return;
  for (std::uint32_t i = 0; i + sizeof(T) <= length; i += sizeof(T)) {
    T v;
    std::memcpy(&v, data + i, sizeof(T));
    v = ReverseBytes(v);
    std::memcpy(data + i, &v, sizeof(T));
  }
}

// A word array of the target byte order BO from a word array of either order
// (or, when `anyBuffer`, from any byte buffer taken as little endian).
template <template <class> class BO, class H, class T>
std::unique_ptr<iDDE> ConvertWordArray(iDDE* source, bool anyBuffer) {
  const TanValueBuffer* raw = nullptr;
  bool sourceBigEndian = false;
  if (auto* le = source->Cast<TanCVArray<T, TanLEV>>()) {
    raw = le;
  } else if (auto* be = source->Cast<TanCVArray<T, TanBEV>>()) {
    raw = be;
    sourceBigEndian = true;
  } else if (anyBuffer) {
    raw = source->Cast<TanValueBuffer>();
  }
  if (!raw) return nullptr;
  if (H::kMaxLength == 0xFFFFu && PaddedLength(raw->FLength) > 0xFFFFu) return nullptr;
  auto e = std::make_unique<TanDDE<H, TanCVArray<T, BO>>>(source->Group(), source->Element(), source->VR(),
                                                          raw->FLength, raw->FData);
  if (sourceBigEndian != BO<T>::kBigEndian) SwapWords<T>(e->FDDEValue.FData, raw->FLength);
  return e;
}

// Numbers of type T in the target byte order from numbers of either order
// (or, when `anyBuffer`, from any byte buffer taken as little endian). Whole
// values only. A US or SS value too long for a 16-bit length becomes OW.
template <template <class> class BO, class H, class T>
std::unique_ptr<iDDE> ConvertNumbers(iDDE* source, bool anyBuffer) {
  const TanValueSet<T, TanLEV>* le = source->Cast<TanValueSet<T, TanLEV>>();
  const TanValueSet<T, TanBEV>* be = le ? nullptr : source->Cast<TanValueSet<T, TanBEV>>();
  std::unique_ptr<TanValueSet<T, TanLEV>> fromBytes;
  if (!le && !be && anyBuffer) {
    if (auto* raw = source->Cast<TanValueBuffer>()) {
      fromBytes = std::make_unique<TanValueSet<T, TanLEV>>(raw->FVR, raw->FData, raw->FLength);
      le = fromBytes.get();
    }
  }
  if (!le && !be) return nullptr;
  const std::size_t n = le ? le->FValues.size() : be->FValues.size();
  auto value = [&](std::size_t i) { return le ? le->FValues[i].Get() : be->FValues[i].Get(); };

  if (H::kMaxLength == 0xFFFFu && n * sizeof(T) > 0xFFFFu) {
    if constexpr (sizeof(T) == 2) {
      // LUT data: too long for the short header, written as OW words.
      using WordsDDE = typename Wire<BO>::WordsDDE;
      auto words = std::make_unique<WordsDDE>(source->Group(), source->Element(), VR_OW,
                                              static_cast<std::uint32_t>(n * 2), nullptr);
      if (words->FDDEValue.FLength != n * 2) return words;  // allocation failed: invalid element
      for (std::size_t i = 0; i < n; ++i)
        words->FDDEValue.SetAt(static_cast<unsigned>(i), static_cast<std::uint16_t>(value(i)));
      return words;
    } else {
      return nullptr;
    }
  }

  using E = TanDDE<H, TanCVSingle<T, BO>>;
  auto e = std::make_unique<E>(source->Group(), source->Element(), source->VR(), static_cast<int>(n));
  if (!e->FDDEValue.FValid) return e;  // the reservation fell short: invalid, with its error text
  auto& out = e->FDDEValue.FValues;
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i) out[i].Set(value(i));
  e->OnValueLengthChanged(e->FDDEValue.ByteLength());
  return e;
}

}  // namespace

template <template <class> class BO>
TanExplicitDDEFactory<BO>::~TanExplicitDDEFactory() = default;

// ---------------------------------------------------------------------------
// Reading

template <template <class> class BO>
iDDE* TanExplicitDDEFactory<BO>::ReadElement(const unsigned char* position, const unsigned char* end) {
  if (!position || !end || position > end) return nullptr;
  try {
    return ReadAt(position, end, 0).release();
  } catch (...) {
    return nullptr;
  }
}

template <template <class> class BO>
typename TanExplicitDDEFactory<BO>::Owned TanExplicitDDEFactory<BO>::ReadAt(const unsigned char* p,
                                                                             const unsigned char* end, int depth) {
  using W = Wire<BO>;
  if (Remaining(p, end) < 8) return nullptr;
  const std::uint32_t tag = W::Tag(p);
  if (tag == kItemTag) return ReadItem(p, end, depth);
  // Delimiters stand only inside items and sequences; their bytes 4-7 are a length, not a VR.
  if ((tag >> 16) == kItemGroup) return nullptr;
  const std::uint16_t vr = W::VR(p);
  if (tag == kPixelDataTag) {
    if (iDDE* pixels = ReadPixelData(p, end)) return Owned(pixels);
    // OB and OW are the Pixel Data reader's own: what it refused is no element.
    if (vr == VR_OB || vr == VR_OW) return nullptr;
  }
  const Form form = FormOf(vr);
  if (form == Form::Sequence) return ReadSequence(p, end, depth);
  if (vr == VR_UN && Remaining(p, end) >= 12 && W::U32(p + 8) == kUndefinedLength)
    return ReadUnknownSequence(p, end, depth);
  std::uint16_t asVR = 0;
  Form readAs = form;
  if (form == Form::None) {
    // A VR newer than this library: long header, kept as UN.
    if (!LooksLikeVR(vr)) return nullptr;
    readAs = Form::Bytes;
    asVR = VR_UN;
  }
  return WithClassOf<BO>(readAs, [&](auto c) {
    using C = decltype(c);
    return ReadPlain<typename C::Header, typename C::Value>(p, end, asVR);
  });
}

template <template <class> class BO>
typename TanExplicitDDEFactory<BO>::Owned TanExplicitDDEFactory<BO>::ReadItem(const unsigned char* p,
                                                                               const unsigned char* end,
                                                                               int depth) {
  using W = Wire<BO>;
  if (depth >= kMaxNesting || Remaining(p, end) < 8) return nullptr;
  const std::uint32_t length = W::U32(p + 4);
  const unsigned char* body = p + 8;
  const unsigned char* limit = end;
  if (length != kUndefinedLength) {
    if (length > Remaining(body, end)) return nullptr;
    limit = body + length;
  }
  auto item = std::make_unique<typename W::ItemDDE>(typename W::Item(kItemGroup, 0xE000, VR_no, length), VR_no);
  std::uint64_t offset = 0;
  std::uint32_t last = 0;
  while (offset < length && last != kItemDelimitationTag) {
    const unsigned char* q = body + offset;
    if (Remaining(q, limit) < 8) return nullptr;
    last = W::Tag(q);
    Owned child;
    if (last == kItemTag) {
      return nullptr;  // no item directly inside an item
    } else if (last == kItemDelimitationTag) {
      child = std::make_unique<typename W::DelimiterDDE>(typename W::Item(kItemGroup, 0xE00D, VR_no, W::U32(q + 4)),
                                                         VR_no);
    } else if (last == kPixelDataTag) {
      Scoped<bool> inItem(FPixelInItem, true);
      child = ReadAt(q, limit, depth + 1);
    } else {
      child = ReadAt(q, limit, depth + 1);
    }
    if (!child) return nullptr;
    const std::uint32_t size = child->TotalSize();
    if (!item->FDDEValue.Append(child.get())) return nullptr;
    child.release();
    offset += size;
  }
  if (offset == length || last == kItemDelimitationTag) return item;
  return nullptr;
}

template <template <class> class BO>
typename TanExplicitDDEFactory<BO>::Owned TanExplicitDDEFactory<BO>::ReadSequence(const unsigned char* p,
                                                                                   const unsigned char* end,
                                                                                   int depth) {
  using W = Wire<BO>;
  if (Remaining(p, end) < 12) return nullptr;
  typename W::Long header(p);
  const std::uint32_t length = header.Length();
  const unsigned char* body = p + 12;
  const unsigned char* limit = end;
  if (length != kUndefinedLength) {
    if (length > Remaining(body, end)) return nullptr;
    limit = body + length;
  }
  auto sequence = std::make_unique<typename W::SequenceDDE>(header, VR_SQ);
  Scoped<bool> icon(FIconSequence, FIconSequence || header.Tag() == kIconImageSequenceTag);
  std::uint64_t offset = 0;
  std::uint32_t last = 0;
  while (offset < length && last != kSequenceDelimitationTag) {
    const unsigned char* q = body + offset;
    if (Remaining(q, limit) < 8) return nullptr;
    last = W::Tag(q);
    Owned child;
    if (last == kItemTag)
      child = ReadItem(q, limit, depth);
    else if (last == kSequenceDelimitationTag)
      child = std::make_unique<typename W::DelimiterDDE>(typename W::Item(kItemGroup, 0xE0DD, VR_no, W::U32(q + 4)),
                                                         VR_no);
    if (!child) return nullptr;
    const std::uint32_t size = child->TotalSize();
    if (!sequence->FDDEValue.Append(child.get())) return nullptr;
    child.release();
    offset += size;
  }
  if (offset == length || last == kSequenceDelimitationTag) return sequence;
  return nullptr;
}

template <template <class> class BO>
typename TanExplicitDDEFactory<BO>::Owned TanExplicitDDEFactory<BO>::ReadUnknownSequence(const unsigned char* p,
                                                                                          const unsigned char* end,
                                                                                          int depth) {
  using W = Wire<BO>;
  if (depth >= kMaxNesting || Remaining(p, end) < 12) return nullptr;
  typename W::Long header(p);
  auto sequence = std::make_unique<typename W::SequenceDDE>(header, VR_UN);
  // The items of such a sequence are implicit VR little endian in every syntax.
  TanImplicitDDEFactory implicit;
  const unsigned char* q = p + 12;
  for (;;) {
    if (Remaining(q, end) < 8) return nullptr;
    const std::uint32_t tag = MakeTagLE(q);
    Owned child;
    if (tag == kItemTag) {
      child = Owned(implicit.ReadElement(q, end));
    } else if (tag == kSequenceDelimitationTag) {
      std::uint32_t length;
      std::memcpy(&length, q + 4, 4);
      child = std::make_unique<TanDelimiterDDE>(ImplicitLEHeader(kItemGroup, 0xE0DD, VR_no, length), VR_no);
    }
    if (!child || child->Tag() != tag) return nullptr;
    const std::uint32_t size = child->TotalSize();
    if (size > Remaining(q, end) || !sequence->FDDEValue.Append(child.get())) return nullptr;
    child.release();
    q += size;
    if (tag == kSequenceDelimitationTag) return sequence;
  }
}

template <template <class> class BO>
iDDE* TanExplicitDDEFactory<BO>::ReadPixelData(const unsigned char* position, const unsigned char* end) {
  if (!position || !end || position > end) return nullptr;
  try {
    return ReadNativePixelData(position, end).release();
  } catch (...) {
    return nullptr;
  }
}

template <template <class> class BO>
typename TanExplicitDDEFactory<BO>::Owned TanExplicitDDEFactory<BO>::ReadNativePixelData(const unsigned char* p,
                                                                                          const unsigned char* end) {
  using W = Wire<BO>;
  if (Remaining(p, end) < 12) return nullptr;
  const std::uint16_t vr = W::VR(p);
  if (vr == VR_OB) return ReadPlain<typename W::Long, TanOBArray>(p, end, 0);
  if (vr == VR_OW) return ReadPlain<typename W::Long, TanCVArray<std::uint16_t, BO>>(p, end, 0);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Converting

template <template <class> class BO>
iDDE* TanExplicitDDEFactory<BO>::ConvertElement(iDDE* source) {
  try {
    return ConvertAt(source, 0).release();
  } catch (...) {
    return nullptr;
  }
}

template <template <class> class BO>
iDDE* TanExplicitDDEFactory<BO>::ImportElement(iDDE* source) {
  return ConvertElement(source);
}

template <template <class> class BO>
typename TanExplicitDDEFactory<BO>::Owned TanExplicitDDEFactory<BO>::ConvertAt(iDDE* source, int depth) {
  using W = Wire<BO>;
  if (!source) return nullptr;
  const std::uint32_t tag = source->Tag();
  if (tag == kItemTag) return ConvertItem(source, depth);
  if (tag == kPixelDataTag) return Owned(ConvertPixelData(source));

  const std::uint16_t vr = source->VR();
  const Form form = FormOf(vr);
  if (form == Form::Sequence) return ConvertSequence(source, depth);

  if (vr == VR_UN) {
    if (auto* list = source->Cast<TanDDESequenceValue>()) {
      // A sequence read from UN of undefined length: its items, still in
      // implicit VR little endian, become the bytes of a UN value.
      std::uint64_t total = 0;
      for (int i = 0; i < list->Count(); ++i)
        if (list->At(i)->Tag() != kSequenceDelimitationTag) total += list->At(i)->TotalSize();
      if (total >= kUndefinedLength) return nullptr;
      auto e = std::make_unique<typename W::BytesDDE>(source->Group(), source->Element(), VR_UN,
                                                      static_cast<std::uint32_t>(total), nullptr);
      unsigned char* out = e->FDDEValue.FData;
      if (!out) return e;  // allocation failed: invalid element
      for (int i = 0; i < list->Count(); ++i) {
        const iDDE* c = list->At(i);
        if (c->Tag() == kSequenceDelimitationTag) continue;
        c->Write(out);
        out += c->TotalSize();
      }
      return e;
    }
  }

  const bool anyBuffer = IsNewerVR(vr);
  return WithClassOf<BO>(form, [&](auto c) -> Owned {
    using C = decltype(c);
    using H = typename C::Header;
    using V = typename C::Value;
    if constexpr (std::is_same_v<V, TanCharArray> || std::is_same_v<V, TanTextArray> ||
                  std::is_same_v<V, TanOBArray>) {
      const auto* raw = source->Cast<TanValueBuffer>();
      if (!raw) return nullptr;
      if (C::kShort && PaddedLength(raw->FLength) > 0xFFFFu) return nullptr;
      return std::make_unique<TanDDE<H, V>>(source->Group(), source->Element(), vr, raw->FLength, raw->FData);
    } else if constexpr (ValueTraits<V>::kNumbers) {
      return ConvertNumbers<BO, H, typename ValueTraits<V>::Type>(source, anyBuffer);
    } else {
      return ConvertWordArray<BO, H, typename ValueTraits<V>::Type>(source, anyBuffer);
    }
  });
}

template <template <class> class BO>
typename TanExplicitDDEFactory<BO>::Owned TanExplicitDDEFactory<BO>::ConvertItem(iDDE* source, int depth) {
  using W = Wire<BO>;
  if (depth >= kMaxNesting) return nullptr;
  auto* list = source->Cast<TanDDEItemValue>();
  if (!list) return nullptr;
  auto item = std::make_unique<typename W::ItemDDE>(kItemGroup, 0xE000, VR_no);
  for (int i = 0; i < list->Count(); ++i) {
    iDDE* c = list->At(i);
    const std::uint32_t tag = c->Tag();
    if (c->Element() == 0 && c->Group() > 0x0002) continue;  // group lengths
    if ((c->Group() & 1) == 0 && c->VR() == VR_UN) continue;
    if (tag == kItemTag || tag == kItemDelimitationTag) continue;
    Owned converted;
    if (tag == kPixelDataTag) {
      Scoped<bool> inItem(FPixelInItem, true);
      Scoped<TanDDESet*> target(FPixelTarget, &item->FDDEValue);
      // The Pixel Data of an item is always made native.
      converted = Owned(TanExplicitDDEFactory::ConvertPixelData(c));
    } else {
      converted = ConvertAt(c, depth + 1);
    }
    if (converted && item->FDDEValue.InsertSorted(converted.get())) converted.release();
  }
  return item;
}

template <template <class> class BO>
typename TanExplicitDDEFactory<BO>::Owned TanExplicitDDEFactory<BO>::ConvertSequence(iDDE* source, int depth) {
  using W = Wire<BO>;
  auto* list = source->Cast<TanDDESequenceValue>();
  if (!list) return nullptr;
  auto sequence = std::make_unique<typename W::SequenceDDE>(source->Group(), source->Element(), VR_SQ);
  Scoped<bool> icon(FIconSequence, FIconSequence || source->Tag() == kIconImageSequenceTag);
  for (int i = 0; i < list->Count(); ++i) {
    iDDE* c = list->At(i);
    if (c->Tag() != kItemTag) continue;  // delimiters are dropped: the result has a defined length
    Owned item = ConvertItem(c, depth);
    if (item && sequence->FDDEValue.InsertSorted(item.get())) item.release();
  }
  return sequence;
}

template <template <class> class BO>
iDDE* TanExplicitDDEFactory<BO>::ConvertPixelData(iDDE* source) {
  if (!source) return nullptr;
  FPixelError.clear();
  if (source->Length() == kUndefinedLength) {
    // Encapsulated: every frame decoded into OB (8 bits allocated or fewer) or
    // OW. The decoders write 16-bit samples little endian; a big-endian OW
    // value holds them as its own words.
    TanPixelDataConverter converter(*this);
    iDDE* made = converter.Decode(source, [this](std::uint16_t vr, std::uint32_t length) {
      return TanExplicitDDEFactory::NewPixelData(vr, length, nullptr);
    });
    if (made && BO<std::uint16_t>::kBigEndian && made->VR() == VR_OW)
      SwapWords<std::uint16_t>(made->Data(), made->ByteLength());
    return made;
  }
  try {
    return CopyNativePixelData(source).release();
  } catch (...) {
    return nullptr;
  }
}

template <template <class> class BO>
typename TanExplicitDDEFactory<BO>::Owned TanExplicitDDEFactory<BO>::CopyNativePixelData(iDDE* source) {
  using W = Wire<BO>;
  const auto* raw = source->Cast<TanValueBuffer>();
  if (!raw) return nullptr;
  std::int32_t columns = -1, rows = -1, bitsStored = 0, bitsAllocated = 0, planar = -1, frames = -1;
  std::string photometric = "NO";
  GetImageInfo(columns, rows, bitsStored, bitsAllocated, photometric, planar, frames);
  // Without Bits Allocated the source's own choice of OB or OW stands.
  const bool bytes = bitsAllocated > 0 ? bitsAllocated <= 8 : source->VR() == VR_OB;
  const bool sourceBigEndian = source->Cast<TanOWArrayBE>() != nullptr;
  if (bytes) {
    auto e = std::make_unique<typename W::BytesDDE>(0x7FE0, 0x0010, VR_OB, raw->FLength, raw->FData);
    // 8-bit samples in big-endian words stand swapped in pairs: put them in
    // pixel order before they become a byte stream.
    if (sourceBigEndian) SwapWords<std::uint16_t>(e->FDDEValue.FData, raw->FLength);
    return e;
  }
  // Words of the other byte order are reversed. Any other buffer (OB) is a byte
  // stream whose 16-bit samples are little endian, as in every little-endian
  // syntax and as the decoders write them.
  auto e = std::make_unique<typename W::WordsDDE>(0x7FE0, 0x0010, VR_OW, raw->FLength, raw->FData);
  if (sourceBigEndian != BO<std::uint16_t>::kBigEndian) SwapWords<std::uint16_t>(e->FDDEValue.FData, raw->FLength);
  return e;
}

// ---------------------------------------------------------------------------
// Building

template <template <class> class BO>
iDDE* TanExplicitDDEFactory<BO>::NewElement(std::uint16_t group, std::uint16_t element, TanValueArgs values) {
  const std::uint32_t tag = MakeTag(group, element);
  const bool flag = !values.empty() && (values[0].AsInteger() & 0xFF) != 0;
  if (tag == kItemTag) return NewItem(flag);
  if (tag == kPixelDataTag) {
    const TanBytes b = values.empty() ? TanBytes{} : values[0].AsBytes();
    return NewPixelData(DictionaryVRCode(0x7FE0, 0x0010), b.length, b.data);
  }
  const std::uint16_t vr = DictionaryVRCode(group, element);
  const Form form = FormOf(vr);
  if (form == Form::Sequence) return NewSequence(group, element, flag);
  try {
    Owned made = WithClassOf<BO>(form, [&](auto c) -> Owned {
      using C = decltype(c);
      using H = typename C::Header;
      using V = typename C::Value;
      using E = TanDDE<H, V>;
      std::unique_ptr<E> e;
      if constexpr (std::is_same_v<V, TanCharArray>) {
        e = std::make_unique<E>(group, element, vr, std::uint32_t{0});
        TInitDDE<std::string>{e.get()}.Fill(vr, values);
      } else if constexpr (std::is_same_v<V, TanTextArray>) {
        e = std::make_unique<E>(group, element, vr, values.empty() ? std::string_view() : values[0].AsText());
      } else if constexpr (ValueTraits<V>::kNumbers) {
        using T = typename ValueTraits<V>::Type;
        e = std::make_unique<E>(group, element, vr, 0);
        if constexpr (sizeof(T) == 8 && std::is_integral_v<T>) {
          for (const TanValueArg& v : values) e->FDDEValue.PushBack(static_cast<T>(v.AsInteger()));
        } else {
          TInitDDE<T>{e.get()}.Fill(vr, values);
        }
      } else {
        const TanBytes b = values.empty() ? TanBytes{} : values[0].AsBytes();
        if (b.length == kUndefinedLength) return nullptr;
        e = std::make_unique<E>(group, element, vr, b.length, b.data);
      }
      if (C::kShort && e->FDDEValue.ByteLength() > 0xFFFFu) return nullptr;  // no 16-bit length can hold it
      return e;
    });
    return made.release();
  } catch (...) {
    return nullptr;
  }
}

template <template <class> class BO>
iDDE* TanExplicitDDEFactory<BO>::NewSequence(std::uint16_t group, std::uint16_t element, bool undefinedLength) {
  using W = Wire<BO>;
  try {
    auto sequence = std::make_unique<typename W::SequenceDDE>(group, element, VR_SQ);
    if (undefinedLength) {
      sequence->SetUndefinedLength();
      auto delimiter = std::make_unique<typename W::DelimiterDDE>(kItemGroup, 0xE0DD, VR_no);
      if (sequence->FDDEValue.InsertSorted(delimiter.get())) delimiter.release();
    }
    return sequence.release();
  } catch (...) {
    return nullptr;
  }
}

template <template <class> class BO>
iDDE* TanExplicitDDEFactory<BO>::NewItem(bool undefinedLength) {
  using W = Wire<BO>;
  try {
    auto item = std::make_unique<typename W::ItemDDE>(kItemGroup, 0xE000, VR_no);
    if (undefinedLength) {
      item->SetUndefinedLength();
      auto delimiter = std::make_unique<typename W::DelimiterDDE>(kItemGroup, 0xE00D, VR_no);
      if (item->FDDEValue.InsertSorted(delimiter.get())) delimiter.release();
    }
    return item.release();
  } catch (...) {
    return nullptr;
  }
}

template <template <class> class BO>
iDDE* TanExplicitDDEFactory<BO>::NewPixelData(std::uint16_t vr, std::uint32_t length, const void* bytes) {
  using W = Wire<BO>;
  if (length == kUndefinedLength) return nullptr;
  try {
    if (vr == VR_OB) return new typename W::BytesDDE(0x7FE0, 0x0010, VR_OB, length, bytes);
    if (vr == VR_OW) return new typename W::WordsDDE(0x7FE0, 0x0010, VR_OW, length, bytes);
  } catch (...) {
  }
  return nullptr;
}

template <template <class> class BO>
iDDE* TanExplicitDDEFactory<BO>::NewPixelDataFromFragments(std::uint16_t vr, int count, const TanBytes* fragments) {
  if (count <= 0 || !fragments) return NewPixelData(vr, 0, nullptr);
  std::uint64_t total = 0;
  for (int i = 0; i < count; ++i) total += fragments[i].length;
  if (total >= kUndefinedLength) return nullptr;
  // The value is made once at its full size and the fragments copied into it.
  iDDE* e = NewPixelData(vr, static_cast<std::uint32_t>(total), nullptr);
  if (!e) return nullptr;
  if (unsigned char* out = e->Data()) {
    for (int i = 0; i < count; ++i) {
      if (fragments[i].data && fragments[i].length) std::memcpy(out, fragments[i].data, fragments[i].length);
      out += fragments[i].length;
    }
  }
  return e;
}

template class TanExplicitDDEFactory<TanLEV>;
template class TanExplicitDDEFactory<TanBEV>;

}  // namespace QVN_dicom
