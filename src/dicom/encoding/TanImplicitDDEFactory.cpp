/*
 * Reads, converts and builds DICOM data elements in implicit VR little endian, where a header
 * holds only a tag and a 32-bit length. Reading recurses: ReadElement picks a reader by tag or by
 * the VR from the dictionary, sequences read items, and items read elements again, each loop
 * moving on by the size its child reports. Converting walks an existing element tree the same way
 * and makes new elements from it, while building starts from the caller's values. Input that is
 * refused gives a null pointer, and a returned element belongs to the caller. Nesting depth and
 * the icon and pixel settings are members changed during a call, so calls on one factory must not
 * overlap between threads.
 */
#include "dicom/encoding/TanImplicitDDEFactory.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string_view>

#include "dicom/elements/DDEInfoTable.h"
#include "dicom/encoding/TanPixelDataConverter.h"

namespace QVN_dicom {

namespace {

using Header = ImplicitLEHeader;

// PeekHeader copies 2 + 2 + 4 bytes, so its bounds check holds only while this is at least 8.
constexpr std::uint32_t kHeaderSize = Header::kSize;

// The three numbers of an encoded header.
struct RawHeader {
  // The zeros stand only until PeekHeader succeeds; after a false return the fields say nothing
  // about the input.
  std::uint16_t group = 0;
  std::uint16_t element = 0;
  std::uint32_t length = 0;
  std::uint32_t Tag() const { return MakeTag(group, element); }
  bool IsUndefined() const { return length == kUndefinedLength; }
};

// Reads the header at `p` when all its bytes lie before `end`.
bool PeekHeader(const unsigned char* p, const unsigned char* end, RawHeader& h) {
  // The order check comes before the subtraction, so `end - p` cannot be negative when it is
  // compared with the header size.
  if (!p || !end || p > end || end - p < static_cast<std::ptrdiff_t>(kHeaderSize)) return false;
  // Elements can start at an odd address, hence memcpy instead of a cast pointer. The bytes land
  // in host order, which matches the stream on a little-endian host.
  std::memcpy(&h.group, p, 2);
  std::memcpy(&h.element, p + 2, 2);
  std::memcpy(&h.length, p + 4, 4);
  return true;
}

// Bytes from the value start of the header at `p` to `end` (the header fits).
std::uint64_t ValueRoom(const unsigned char* p, const unsigned char* end) {
  // The result is 64 bits wide so that any 32-bit length can be compared with it directly. With 20
  // bytes from `p` to `end`, the room is 12. A shorter range than one header would wrap to a huge
  // number, hence the precondition.
  return static_cast<std::uint64_t>(end - p) - kHeaderSize;
}

// Sets a member for the life of the guard and then gives it back its old value.
template <class T>
class Override {
 public:
  // FSaved takes the old value in the initialiser list, before the body overwrites the target.
  // Nested guards on one member therefore unwind in reverse order, each to the value it found.
  Override(T& target, T value) : FTarget(target), FSaved(target) { FTarget = value; }
  ~Override() { FTarget = FSaved; }
  Override(const Override&) = delete;
  Override& operator=(const Override&) = delete;

 private:
  T& FTarget;
  T FSaved;
};

// Counts one level of recursion for as long as it is in scope. The destructor lowers the count on
// early returns and exceptions too, so a refused sequence does not use up depth for later calls.
class NestingLevel {
 public:
  explicit NestingLevel(int& depth) : FDepth(depth) { ++FDepth; }
  ~NestingLevel() { --FDepth; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;

 private:
  int& FDepth;
};

// The nothrow form covers only the allocation of the element itself, which then gives null. A
// constructor that throws still does so, and the try blocks in ReadElement, ConvertElement and
// NewElement turn that into null. The caller must take ownership of the result at once.
template <class V, class... A>
TanDDE<Header, V>* Make(A&&... args) {
  return new (std::nothrow) TanDDE<Header, V>(std::forward<A>(args)...);
}

// Closes a list-valued element with its delimiter: undefined length, the
// delimiter as last child. False when the delimiter could not be added.
template <class E>
bool CloseWith(E& element, iDDE* delimiter) {
  // Accepting null lets callers pass the result of NewDelimiter straight in.
  if (!delimiter) return false;
  element.SetUndefinedLength();
  // A refused delimiter still belongs to this function and is freed here. The element is already
  // marked as undefined in length by then, so callers must drop it when they get false.
  if (!element.FDDEValue.Append(delimiter)) {
    delete delimiter;
    return false;
  }
  return true;
}

// An empty text or numeric element filled with the values as NewElement takes them.
template <class T>
iDDE* Filled(std::uint16_t vr, TanValueArgs values, iDDE* made) {
  // Ownership is taken before Fill runs, so an exception there frees the element. A failed
  // allocation passes through as null.
  std::unique_ptr<iDDE> owned(made);
  if (owned) TanDDEFactoryBasis::TInitDDE<T>{owned.get()}.Fill(vr, values);
  return owned.release();
}

// Takes over `child` in both outcomes: the list owns it on true, and it is deleted on false. The
// caller must not touch it after a false return.
bool AppendChild(TanDDESet& list, iDDE* child) {
  if (list.Append(child)) return true;
  delete child;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- reading

iDDE* TanImplicitDDEFactory::ReadElement(const unsigned char* position, const unsigned char* end) {
  // An exception anywhere below ends as null here, and the owning pointers on the way up free the
  // partly read tree.
  try {
    RawHeader h;
    if (!PeekHeader(position, end, h)) return nullptr;
    const std::uint32_t tag = h.Tag();
    // Items and pixel data are settled by tag before the dictionary is asked, because their
    // readers do not depend on a VR found there.
    if (tag == kItemTag) return ReadItem(position, end);
    if (tag == kPixelDataTag) return ReadPixelData(position, end);
    // A private element of undefined length can only be a sequence.
    if ((h.group & 1) && h.IsUndefined()) return ReadSequence(position, end);

    ndl::DDEInfoTable table;
    // The header carries no VR, so the dictionary entry for the tag decides which value class is
    // made.
    const std::uint16_t vr = ndl::DDEInfoTable::VRCode(*table.Find(h.group, h.element));
    switch (vr) {
      case VR_US: return ReadValue<TanCVSingle<std::uint16_t, TanLEV>>(position, end, vr);
      case VR_SS: return ReadValue<TanCVSingle<std::int16_t, TanLEV>>(position, end, vr);
      case VR_UL: return ReadValue<TanCVSingle<std::uint32_t, TanLEV>>(position, end, vr);
      case VR_SL: return ReadValue<TanCVSingle<std::int32_t, TanLEV>>(position, end, vr);
      case VR_FL: return ReadValue<TanCVSingle<float, TanLEV>>(position, end, vr);
      case VR_FD: return ReadValue<TanCVSingle<double, TanLEV>>(position, end, vr);
      case VR_AE: case VR_CS: case VR_DA: case VR_DS: case VR_DT: case VR_IS:
      case VR_LO: case VR_PN: case VR_SH: case VR_TM: case VR_UI: case VR_UC:
        return ReadValue<TanCharArray>(position, end, vr);
      case VR_AS: case VR_LT: case VR_ST: case VR_UT: case VR_UR:
        return ReadValue<TanTextArray>(position, end, vr);
      case VR_OB: case VR_OD: case VR_OL: case VR_OV: case VR_SV: case VR_UV:
        return ReadValue<TanOBArray>(position, end, vr);
      // An AT value is a pair of 16-bit words, group then element, so it can share the word array
      // with OW; byte swapping must work per word, not over all four bytes.
      case VR_OW: case VR_AT: return ReadValue<TanOWArrayLE>(position, end, vr);
      case VR_OF: return ReadValue<TanOFArrayLE>(position, end, vr);
      case VR_SQ: return ReadSequence(position, end);
      case VR_UN: return ReadUnknown(position, end);
      default: return nullptr;  // the delimiters, met outside their item or sequence
    }
  } catch (const std::exception&) {
    return nullptr;
  }
}

// An element whose value is a copy of the bytes after its header. The header
// keeps the length as stored; an undefined length gives an empty value.
template <class V>
iDDE* TanImplicitDDEFactory::ReadValue(const unsigned char* position, const unsigned char* end, std::uint16_t vr) {
  RawHeader h;
  if (!PeekHeader(position, end, h)) return nullptr;
  const std::uint32_t n = h.IsUndefined() ? 0 : h.length;
  // The value must lie wholly before `end`. A stated length of 10 passes with 18 bytes left from
  // the header start (room 10) and fails with 17 (room 9).
  if (n > ValueRoom(position, end)) return nullptr;
  const Header header(h.group, h.element, vr, h.length);
  const unsigned char* value = position + kHeaderSize;
  // The choice is made at compile time because the two kinds of value class take different
  // constructor arguments, and the call not chosen need not compile for V.
  if constexpr (std::is_base_of_v<TanValueBuffer, V>) return Make<V>(header, kAsRead, vr, value, n);
  else return Make<V>(header, vr, static_cast<const void*>(value), n);
}

iDDE* TanImplicitDDEFactory::ReadSequence(const unsigned char* position, const unsigned char* end) {
  RawHeader h;
  if (!PeekHeader(position, end, h)) return nullptr;
  // A stated length must fit in the range given by the parent. An undefined one cannot be checked
  // here and is bounded by `limit` during the loop.
  if (!h.IsUndefined() && h.length > ValueRoom(position, end)) return nullptr;
  // Depth comes from the input and each level uses stack, through sequence, item, element and
  // sequence again. The test precedes the count, so at most kMaxNesting sequences are open at
  // once. ConvertSequence uses the same counter.
  if (FNesting >= kMaxNesting) return nullptr;
  NestingLevel level(FNesting);

  std::unique_ptr<SequenceDDE> sequence(Make<TanDDESequenceValue>(Header(h.group, h.element, VR_SQ, h.length), VR_SQ));
  if (!sequence) return nullptr;
  // The old value is part of the condition, so sequences nested at any depth inside the icon image
  // sequence keep the flag set. It goes back to its former value on return.
  Override<bool> icon(FIconSequence, FIconSequence || h.Tag() == kIconImageSequenceTag);

  const unsigned char* body = position + kHeaderSize;
  const unsigned char* limit = h.IsUndefined() ? end : body + h.length;
  std::uint64_t pos = 0;
  std::uint32_t last = 0;
  // With a stated length the loop runs until `pos` reaches it: for 24, items of 16 and 8 bytes
  // move `pos` to 16 and then 24. A length of 0 gives an empty sequence. The undefined length is
  // the largest 32-bit number, so there it is in practice the delimiter that ends the loop.
  while (pos < h.length && last != kSequenceDelimitationTag) {
    const unsigned char* q = body + pos;
    // Checked before MakeTagLE reads from `q`. An undefined-length sequence whose delimiter never
    // comes also ends here, once the bytes run out.
    if (limit - q < static_cast<std::ptrdiff_t>(kHeaderSize)) return nullptr;
    last = MakeTagLE(q);
    iDDE* child = nullptr;
    if (last == kItemTag) child = ReadItem(q, limit);
    else if (last == kSequenceDelimitationTag) child = ReadDelimiter(q, limit);
    // Any tag other than item or sequence delimiter leaves `child` null, which refuses the whole
    // sequence.
    if (!child) return nullptr;
    // A child that could not hold its value no longer tells where the next one starts.
    if (!child->IsValid()) {
      // The child is not yet owned by the sequence, so it has to be freed by hand.
      delete child;
      return nullptr;
    }
    // TotalSize has to equal the bytes the child occupied in the buffer, or the next header is
    // read from the wrong place. It is also read before AppendChild, which may delete the child.
    pos += child->TotalSize();
    if (!AppendChild(sequence->FDDEValue, child)) return nullptr;
  }
  // Catches a child that reports more bytes than the stated length had left, which carries `pos`
  // past the end of the list.
  if (pos != h.length && last != kSequenceDelimitationTag) return nullptr;
  return sequence.release();
}

iDDE* TanImplicitDDEFactory::ReadItem(const unsigned char* position, const unsigned char* end) {
  RawHeader h;
  if (!PeekHeader(position, end, h)) return nullptr;
  if (!h.IsUndefined() && h.length > ValueRoom(position, end)) return nullptr;

  // Until release, each early return below frees the item together with the children already
  // appended.
  std::unique_ptr<TanItemDDE> item(Make<TanDDEItemValue>(Header(h.group, h.element, VR_no, h.length), VR_no));
  if (!item) return nullptr;

  const unsigned char* body = position + kHeaderSize;
  const unsigned char* limit = h.IsUndefined() ? end : body + h.length;
  std::uint64_t pos = 0;
  std::uint32_t last = 0;
  // Works like the loop in ReadSequence, except that children are arbitrary elements and the
  // closing tag is the item delimiter.
  while (pos < h.length && last != kItemDelimitationTag) {
    const unsigned char* q = body + pos;
    if (limit - q < static_cast<std::ptrdiff_t>(kHeaderSize)) return nullptr;
    last = MakeTagLE(q);
    iDDE* child = nullptr;
    if (last == kItemTag) {
      return nullptr;  // an item directly inside an item
    } else if (last == kItemDelimitationTag) {
      // The delimiter is kept as the last child, so its 8 bytes count towards the size of the
      // item.
      child = ReadDelimiter(q, limit);
    } else if (last == kPixelDataTag) {
      // The flag is true only while this one element is read, so pixel data of the outer data set
      // is not taken for that of an item.
      Override<bool> inItem(FPixelInItem, true);
      child = ReadElement(q, limit);
    } else {
      child = ReadElement(q, limit);
    }
    if (!child) return nullptr;
    // A child that could not hold its value no longer tells where the next one starts.
    if (!child->IsValid()) {
      delete child;
      return nullptr;
    }
    pos += child->TotalSize();
    if (!AppendChild(item->FDDEValue, child)) return nullptr;
  }
  // As in ReadSequence, an overshoot of the stated length is refused unless the delimiter closed
  // the item.
  if (pos != h.length && last != kItemDelimitationTag) return nullptr;
  return item.release();
}

iDDE* TanImplicitDDEFactory::ReadUnknown(const unsigned char* position, const unsigned char* end) {
  RawHeader h;
  if (!PeekHeader(position, end, h)) return nullptr;
  // Of undefined length, UN holds a sequence in implicit VR little endian.
  if (h.IsUndefined()) return ReadSequence(position, end);
  // With a stated length the content stays as raw bytes under UN. ConvertItem later leaves such an
  // element out when its group is even.
  return ReadValue<TanOBArray>(position, end, VR_UN);
}

iDDE* TanImplicitDDEFactory::ReadPixelData(const unsigned char* position, const unsigned char* end) {
  // Implicit VR little endian has pixel data as OW, whatever the bit depth. An undefined length
  // comes out of ReadValue as an empty value with the length kept in the header.
  return ReadValue<TanOWArrayLE>(position, end, VR_OW);
}

iDDE* TanImplicitDDEFactory::ReadDelimiter(const unsigned char* position, const unsigned char* end) {
  RawHeader h;
  if (!PeekHeader(position, end, h)) return nullptr;
  // A delimiter is 8 bytes whatever length it states; it is kept with length 0
  // so that it encodes to what it occupies.
  return Make<TanValueNull>(Header(h.group, h.element, VR_no, 0), VR_no);
}

// ---------------------------------------------------------------- converting

iDDE* TanImplicitDDEFactory::ImportElement(iDDE* source) { return ConvertElement(source); }

iDDE* TanImplicitDDEFactory::ConvertElement(iDDE* source) {
  if (!source) return nullptr;
  try {
    const std::uint32_t tag = source->Tag();
    // Items and pixel data are told apart by tag first, since an item has no VR to switch on and
    // pixel data may need decoding.
    if (tag == kItemTag) return ConvertItem(source);
    if (tag == kPixelDataTag) return ConvertPixelData(source);
    // A sequence whatever its VR says (UN of undefined length read as items).
    if (source->Cast<TanDDESequenceValue>()) return ConvertSequence(source);
    // The VR comes from the source element, not the dictionary, so a private element keeps the VR
    // it was read with.
    switch (source->VR()) {
      case VR_AE: case VR_CS: case VR_DA: case VR_DS: case VR_DT: case VR_IS:
      case VR_LO: case VR_PN: case VR_SH: case VR_TM: case VR_UI: case VR_UC:
        return CopyBytes<TanCharArray>(source);
      case VR_AS: case VR_LT: case VR_ST: case VR_UT: case VR_UR:
        return CopyBytes<TanTextArray>(source);
      case VR_OB: case VR_UN: case VR_OD: case VR_OL: case VR_OV: case VR_SV: case VR_UV:
        return CopyBytes<TanOBArray>(source);
      case VR_US: return ConvertNumbers<std::uint16_t>(source);
      case VR_SS: return ConvertNumbers<std::int16_t>(source);
      case VR_UL: return ConvertNumbers<std::uint32_t>(source);
      case VR_SL: return ConvertNumbers<std::int32_t>(source);
      case VR_FL: return ConvertNumbers<float>(source);
      case VR_FD: return ConvertNumbers<double>(source);
      case VR_OW: case VR_AT: return ConvertWords<std::uint16_t>(source);
      case VR_OF: return ConvertWords<std::uint32_t>(source);
      // Delimiters end here, as does an element marked SQ whose value is not a sequence.
      // ConvertItem leaves out what comes back null.
      default: return nullptr;
    }
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Text and byte values are the same bytes in every syntax: a copy, an odd
// length padded to even.
template <class V>
iDDE* TanImplicitDDEFactory::CopyBytes(iDDE* source) {
  // A value class that is not a byte buffer cannot be copied this way and gives null, even if the
  // VR fits.
  auto* buffer = source->Cast<TanValueBuffer>();
  if (!buffer) return nullptr;
  return Make<V>(source->Group(), source->Element(), source->VR(), buffer->FLength,
                 static_cast<const void*>(buffer->FData));
}

// US, SS, UL, SL, FL, FD: the same numbers, stored little endian. Bytes past the
// last whole number stay as they are.
template <class T>
iDDE* TanImplicitDDEFactory::ConvertNumbers(iDDE* source) {
  using Target = TanCVSingle<T, TanLEV>;
  // The value may be stored in either byte order whatever the VR says, so both are tried; a value
  // of another number type gives null.
  const auto* le = source->Cast<TanValueSet<T, TanLEV>>();
  const auto* be = le ? nullptr : source->Cast<TanValueSet<T, TanBEV>>();
  if (!le && !be) return nullptr;
  const int count = le ? le->Count() : be->Count();
  std::unique_ptr<TanDDE<Header, Target>> made(Make<Target>(source->Group(), source->Element(), source->VR(), count));
  if (!made) return nullptr;
  Target& value = made->FDDEValue;
  if (value.FValid) {  // else the reservation fell short: kept invalid and empty
    if (le) {
      value.FValues = le->FValues;
      value.FTrailing = le->FTrailing;
    } else {
      // Get yields the number itself, and storing it in the new field writes it little endian. For
      // US, the big-endian bytes 02 00 are 512 and become 00 02.
      for (const auto& field : be->FValues) value.FValues.emplace_back(field.Get());
      value.FTrailing = be->FTrailing;
    }
    // The values were put into FValues directly, so the element has to be told its new length or
    // its header would not match.
    made->OnValueLengthChanged(value.ByteLength());
  }
  return made.release();
}

// OW, AT (16-bit words) and OF (32-bit words) of either byte order.
template <class T>
iDDE* TanImplicitDDEFactory::ConvertWords(iDDE* source) {
  using LE = TanCVArray<T, TanLEV>;
  using BE = TanCVArray<T, TanBEV>;
  // Words that are already little endian are copied as bytes, including any remainder after the
  // last whole word.
  if (const auto* words = source->Cast<LE>())
    return Make<LE>(source->Group(), source->Element(), source->VR(), words->FLength,
                    static_cast<const void*>(words->FData));
  const auto* words = source->Cast<BE>();
  if (!words) return nullptr;
  std::unique_ptr<TanDDE<Header, LE>> made(Make<LE>(source->Group(), source->Element(), source->VR(), words->FLength));
  if (!made) return nullptr;
  LE& value = made->FDDEValue;
  // Without a buffer, as for an empty value, there is nothing to fill and the element is returned
  // as made.
  if (value.FData) {
    const unsigned count = words->Count();
    for (unsigned i = 0; i < count; ++i) value.SetAt(i, words->At(i));
    // Bytes after the last whole word cannot be swapped and are copied as they stand. With 4-byte
    // words and a length of 10, a count of 2 gives `whole` = 8, and bytes 8 and 9 are copied.
    const std::uint32_t whole = count * static_cast<std::uint32_t>(sizeof(T));
    if (words->FLength > whole) std::memcpy(value.FData + whole, words->FData + whole, words->FLength - whole);
  }
  return made.release();
}

iDDE* TanImplicitDDEFactory::ConvertSequence(iDDE* source) {
  if (!source) return nullptr;
  auto* items = source->Cast<TanDDESequenceValue>();
  if (!items) return nullptr;
  // Same limit as in reading, needed here as well because a tree can be built in memory as well as
  // read.
  if (FNesting >= kMaxNesting) return nullptr;
  NestingLevel level(FNesting);

  // Made without a delimiter, because the delimiter must follow the items and the need for one is
  // known only after the loop.
  std::unique_ptr<SequenceDDE> made(MakeSequence(source->Group(), source->Element(), false));
  if (!made) return nullptr;
  Override<bool> icon(FIconSequence, FIconSequence || source->Tag() == kIconImageSequenceTag);

  // Read back, a private sequence is recognised only by its undefined length.
  bool undefined = (source->Group() & 1) != 0;
  for (int i = 0; i < items->Count(); ++i) {
    iDDE* child = items->At(i);
    // The source's own delimiter is not copied: one is added below when needed.
    if (child->Tag() != kItemTag) continue;
    iDDE* item = ConvertItem(child);
    // An item that cannot be converted is left out and the others are kept; the sequence as a
    // whole does not fail.
    if (!item) continue;
    // One item of undefined length makes the sequence undefined too.
    undefined = undefined || IsUndefinedLength(item);
    AppendChild(made->FDDEValue, item);
  }
  if (undefined && !CloseWith(*made, NewDelimiter(0xFFFE, 0xE0DD))) return nullptr;
  return made.release();
}

iDDE* TanImplicitDDEFactory::ConvertItem(iDDE* source) {
  if (!source) return nullptr;
  auto* elements = source->Cast<TanDDEItemValue>();
  if (!elements) return nullptr;
  // Starts with a defined length for the same reason as in ConvertSequence: the delimiter can only
  // be added after the last element.
  std::unique_ptr<TanItemDDE> made(MakeItem(false));
  if (!made) return nullptr;

  bool undefined = false;
  for (int i = 0; i < elements->Count(); ++i) {
    iDDE* child = elements->At(i);
    const std::uint16_t group = child->Group();
    const std::uint32_t tag = child->Tag();
    // Group 0002 is exempt: (0008,0000) is dropped while (0002,0000) goes on to be converted.
    if (child->Element() == 0 && group > 0x0002) continue;  // group lengths go stale
    // A standard element with VR UN is dropped, while a private one is kept as bytes. The test
    // comes before ConvertElement, so it also drops a standard UN element that holds items.
    if ((group & 1) == 0 && child->VR() == VR_UN) continue;
    // The source's delimiter is skipped because the new item gets its own below if it needs one.
    if (tag == kItemTag || tag == kItemDelimitationTag) continue;
    iDDE* converted = nullptr;
    if (tag == kPixelDataTag) {
      Override<bool> inItem(FPixelInItem, true);
      // While the pixel data is converted, FPixelTarget points at the elements of this new item.
      // The guard ends before `made` is returned or freed, so the member is not left pointing at
      // an item that is gone.
      Override<TanDDESet*> target(FPixelTarget, &made->FDDEValue);
      converted = ConvertPixelData(child);
    } else {
      converted = ConvertElement(child);
      // Only elements other than pixel data count here, since a nested sequence may have been
      // closed with a delimiter.
      undefined = undefined || IsUndefinedLength(converted);
    }
    // Elements are placed by tag, so the new item is in order even if the source was not. A
    // refused element was not taken over and is deleted.
    if (converted && !made->FDDEValue.InsertSorted(converted)) delete converted;
  }
  // Appended after all sorted inserts, so the delimiter ends up as the last child.
  if (undefined && !CloseWith(*made, NewDelimiter(0xFFFE, 0xE00D))) return nullptr;
  return made.release();
}

iDDE* TanImplicitDDEFactory::ConvertPixelData(iDDE* source) {
  if (!source) return nullptr;
  // Clears what an earlier call left, so that text found here afterwards belongs to this
  // conversion.
  FPixelError.clear();
  if (IsUndefinedLength(source)) {
    // Encapsulated: every frame decoded into OB (8 bits allocated or fewer) or OW.
    TanPixelDataConverter converter(*this);
    // The converter knows VR and length only after looking at the frames, so it calls back to have
    // the value made with this syntax's classes.
    return converter.Decode(source, [](std::uint16_t vr, std::uint32_t length) -> iDDE* {
      if (vr == VR_OB) return Make<TanOBArray>(0x7FE0, 0x0010, VR_OB, length);
      return Make<TanOWArrayLE>(0x7FE0, 0x0010, VR_OW, length);
    });
  }
  try {
    // Big-endian words have to be swapped, so they take the word path and stay OW without a look
    // at Bits Allocated.
    if (source->VR() == VR_OW && source->Cast<TanOWArrayBE>()) return ConvertWords<std::uint16_t>(source);
    auto* buffer = source->Cast<TanValueBuffer>();
    if (!buffer) return nullptr;
    // Only Bits Allocated is wanted: it picks OB or OW.
    std::int32_t columns = -1, rows = -1, bitsStored = -1, bitsAllocated = 0, planar = -1, frames = -1;
    std::string photometric = "-1";
    // If the call leaves `bitsAllocated` at its starting 0, the test below picks OB. A value of 8
    // also gives OB, and 16 gives OW.
    GetImageInfo(columns, rows, bitsStored, bitsAllocated, photometric, planar, frames);
    const void* bytes = buffer->FData;
    if (bitsAllocated <= 8) return Make<TanOBArray>(0x7FE0, 0x0010, VR_OB, buffer->FLength, bytes);
    return Make<TanOWArrayLE>(0x7FE0, 0x0010, VR_OW, buffer->FLength, bytes);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// ---------------------------------------------------------------- building

iDDE* TanImplicitDDEFactory::NewElement(std::uint16_t group, std::uint16_t element, TanValueArgs values) {
  try {
    const std::uint32_t tag = MakeTag(group, element);
    // For items and sequences the first value is a switch for undefined length, and only its low
    // byte counts: 1 turns it on, 256 (0x100) does not.
    const bool flag = !values.empty() && (values[0].AsInteger() & 0xFF) != 0;
    const TanBytes bytes = values.empty() ? TanBytes{} : values[0].AsBytes();
    if (tag == kItemTag) return NewItem(flag);
    if (tag == kPixelDataTag) return NewPixelData(VR_OW, bytes.length, bytes.data);

    ndl::DDEInfoTable table;
    const std::uint16_t vr = ndl::DDEInfoTable::VRCode(*table.Find(group, element));
    switch (vr) {
      case VR_AE: case VR_CS: case VR_DA: case VR_DS: case VR_DT: case VR_IS:
      case VR_LO: case VR_PN: case VR_SH: case VR_TM: case VR_UI: case VR_UC:
        // The element is made with length 0 and Filled then adds the values, so a list of several
        // values is handled in one place.
        return Filled<std::string>(vr, values, Make<TanCharArray>(group, element, vr, std::uint32_t{0}));
      case VR_US:
        return Filled<std::uint16_t>(vr, values, Make<TanCVSingle<std::uint16_t, TanLEV>>(group, element, vr, 0));
      case VR_SS:
        return Filled<std::int16_t>(vr, values, Make<TanCVSingle<std::int16_t, TanLEV>>(group, element, vr, 0));
      case VR_UL:
        return Filled<std::uint32_t>(vr, values, Make<TanCVSingle<std::uint32_t, TanLEV>>(group, element, vr, 0));
      case VR_SL:
        return Filled<std::int32_t>(vr, values, Make<TanCVSingle<std::int32_t, TanLEV>>(group, element, vr, 0));
      case VR_FL:
        return Filled<float>(vr, values, Make<TanCVSingle<float, TanLEV>>(group, element, vr, 0));
      case VR_FD:
        return Filled<double>(vr, values, Make<TanCVSingle<double, TanLEV>>(group, element, vr, 0));
      case VR_AS: case VR_LT: case VR_ST: case VR_UT: case VR_UR: {
        // These VRs take the first value as one whole text; further values are ignored.
        const std::string_view text = values.empty() ? std::string_view() : values[0].AsText();
        return Make<TanTextArray>(group, element, vr, text);
      }
      case VR_OB: case VR_UN: case VR_OD: case VR_OL: case VR_OV: case VR_SV: case VR_UV:
        return Make<TanOBArray>(group, element, vr, bytes.length, bytes.data);
      // The bytes are copied as given, so the caller has to supply the words in little-endian
      // order.
      case VR_OW: case VR_AT: return Make<TanOWArrayLE>(group, element, vr, bytes.length, bytes.data);
      case VR_OF: return Make<TanOFArrayLE>(group, element, vr, bytes.length, bytes.data);
      case VR_SQ: return NewSequence(group, element, flag);
      default: return nullptr;  // the item and delimiter tags
    }
  } catch (const std::exception&) {
    return nullptr;
  }
}

TanImplicitDDEFactory::SequenceDDE* TanImplicitDDEFactory::MakeSequence(std::uint16_t group, std::uint16_t element,
                                                                        bool undefinedLength) {
  std::unique_ptr<SequenceDDE> sequence(Make<TanDDESequenceValue>(group, element, VR_SQ));
  if (!sequence) return nullptr;
  // With `undefinedLength` the delimiter is already the last child on return. ConvertSequence
  // therefore passes false and closes the sequence itself after adding the items.
  if (undefinedLength && !CloseWith(*sequence, NewDelimiter(0xFFFE, 0xE0DD))) return nullptr;
  return sequence.release();
}

TanItemDDE* TanImplicitDDEFactory::MakeItem(bool undefinedLength) {
  std::unique_ptr<TanItemDDE> item(Make<TanDDEItemValue>(0xFFFE, 0xE000, VR_no));
  if (!item) return nullptr;
  // Items close with E00D and sequences with E0DD; the read loops stop only at their own tag, so
  // the two must not be swapped.
  if (undefinedLength && !CloseWith(*item, NewDelimiter(0xFFFE, 0xE00D))) return nullptr;
  return item.release();
}

iDDE* TanImplicitDDEFactory::NewSequence(std::uint16_t group, std::uint16_t element, bool undefinedLength) {
  return MakeSequence(group, element, undefinedLength);
}

iDDE* TanImplicitDDEFactory::NewItem(bool undefinedLength) { return MakeItem(undefinedLength); }

iDDE* TanImplicitDDEFactory::NewDelimiter(std::uint16_t group, std::uint16_t element) {
  return Make<TanValueNull>(group, element, VR_no);
}

iDDE* TanImplicitDDEFactory::CopyDelimiter(const iDDE* delimiter) {
  // Only the tag is carried over; a null delimiter gives null.
  return delimiter ? NewDelimiter(delimiter->Group(), delimiter->Element()) : nullptr;
}

iDDE* TanImplicitDDEFactory::NewPixelData(std::uint16_t /*vr*/, std::uint32_t length, const void* bytes) {
  if (length == kUndefinedLength) return nullptr;  // no byte count
  // The VR argument is ignored, as this syntax stores pixel data as OW.
  return Make<TanOWArrayLE>(0x7FE0, 0x0010, VR_OW, length, bytes);
}

iDDE* TanImplicitDDEFactory::NewPixelDataFromFragments(std::uint16_t /*vr*/, int count, const TanBytes* fragments) {
  if (count <= 0 || !fragments) return NewPixelData(VR_OW, 0, nullptr);
  std::uint64_t total = 0;
  // The sum is 64 bits wide so it cannot wrap: two fragments of 0x80000000 bytes give 0x100000000,
  // which would be 0 in 32 bits and pass the check below.
  for (int i = 0; i < count; ++i) total += fragments[i].length;
  if (total >= kUndefinedLength) return nullptr;  // more than one value can hold
  // The joined fragments go straight into the new value.
  std::unique_ptr<TanDDE<Header, TanOWArrayLE>> pixels(
      Make<TanOWArrayLE>(0x7FE0, 0x0010, VR_OW, static_cast<std::uint32_t>(total)));
  if (!pixels) return nullptr;
  if (unsigned char* out = pixels->FDDEValue.FData) {
    for (int i = 0; i < count; ++i) {
      // A fragment without data is not copied, but `out` still moves on by its length, so later
      // fragments keep their offsets. Lengths 4 and 6 start at 0 and 4 and end at the total of 10.
      if (fragments[i].data && fragments[i].length) std::memcpy(out, fragments[i].data, fragments[i].length);
      out += fragments[i].length;
    }
  }
  return pixels.release();
}

}  // namespace QVN_dicom
