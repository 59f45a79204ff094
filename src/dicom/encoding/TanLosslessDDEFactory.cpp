/*
 * Builds, reads and converts encapsulated Pixel Data and leaves the rest of the data set to the
 * explicit VR base class. Conversion first sorts out the cases that need no decoding: icons go to
 * the base class and native data goes straight to the encoder. Compressed data is split into
 * frames, which are rewrapped as they are if their syntax may be kept, and otherwise decoded by
 * the base class and encoded again. Both encoding routes go through the virtual EncodePixelData,
 * so a derived factory changes the codec by overriding it. Failures give null; FPixelError and
 * FWrittenSyntax carry the outcome of a conversion to the caller.
 */
#include "dicom/encoding/TanLosslessDDEFactory.h"

#include <cstring>
#include <memory>
#include <vector>

#include "dicom/elements/TanDDE.h"
#include "dicom/elements/TanFrames.h"
#include "dicom/encoding/TanPixelDataConverter.h"

namespace QVN_dicom {

namespace {

using EncapsulatedDDE = TanDDE<ExplicitLongLEHeader, TanEPDValue>;

// Copies the bytes because `p` may point at any offset in the stream, where a direct 32-bit load
// could be misaligned. The value comes out in the byte order of the host.
std::uint32_t Word32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

TanLosslessDDEFactory::~TanLosslessDDEFactory() = default;

// Puts the offset table and the delimiter in the list before any frame. Three pairs give three
// frames of one fragment each; a null `fragments` or a count of zero or less leaves just the table
// and the delimiter. If one insertion fails or throws, the whole element is dropped and null is
// returned.
iDDE* TanLosslessDDEFactory::NewPixelDataFromFragments(std::uint16_t, int count, const TanBytes* fragments) {
  try {
    auto e = std::make_unique<EncapsulatedDDE>(0x7FE0, 0x0010, VR_OB);
    e->SetUndefinedLength();
    TanEPDValue& list = e->FDDEValue;
    auto table = std::make_unique<TanOffsetTableDDE>(0xFFFE, 0xE000, VR_no, std::uint32_t{0});
    if (!list.InsertSorted(table.get())) return nullptr;
    // Ownership is given up only after the list has accepted the item, so a refused item is still
    // freed here. The delimiter below follows the same order.
    table.release();
    auto delimiter = std::make_unique<TanDelimiterDDE>(0xFFFE, 0xE0DD, VR_no);
    if (!list.InsertSorted(delimiter.get())) return nullptr;
    delimiter.release();
    if (fragments) {
      for (int i = 0; i < count; ++i) {
        // A new TanFrame for each pair is what keeps the pairs apart as separate frames.
        TanFrame frame(list.FFrames);
        if (!frame.AddFragment(fragments[i].length, fragments[i].data, true)) return nullptr;
      }
    }
    return e.release();
  } catch (...) {
    return nullptr;
  }
}

iDDE* TanLosslessDDEFactory::ReadPixelData(const unsigned char* position, const unsigned char* end) {
  if (!position || !end || position > end) return nullptr;
  // The length field of a long explicit header is at offset 8 (tag 4, VR 2, reserved 2), so 12
  // bytes must be present before it is read. The order of these tests matters: a shorter element
  // goes to the base reader without the length being touched.
  if (FPixelInItem || end - position < 12 || Word32(position + 8) != kUndefinedLength)
    return TanExplicitDDEFactory<TanLEV>::ReadPixelData(position, end);
  try {
    return ReadEncapsulated(position, end).release();
  } catch (...) {
    return nullptr;
  }
}

// Walks the items from just behind the 12-byte header until the sequence delimiter, the only
// successful way out. The caller has already made sure that the header is complete and the length
// undefined. Any other tag, or a buffer that ends before the delimiter, discards what was read so
// far.
TanLosslessDDEFactory::Owned TanLosslessDDEFactory::ReadEncapsulated(const unsigned char* p,
                                                                     const unsigned char* end) {
  ExplicitLongLEHeader header(p);
  if (header.VR() != VR_OB && header.VR() != VR_OW) return nullptr;
  auto e = std::make_unique<EncapsulatedDDE>(header, header.VR());
  TanEPDValue& list = e->FDDEValue;
  const unsigned char* q = p + ExplicitLongLEHeader::kSize;
  for (bool first = true;; first = false) {
    if (end - q < 8) return nullptr;
    const std::uint32_t tag = MakeTagLE(q);
    const std::uint32_t length = Word32(q + 4);
    Owned item;
    if (tag == kSequenceDelimitationTag) {
      item = std::make_unique<TanDelimiterDDE>(ImplicitLEHeader(0xFFFE, 0xE0DD, VR_no, length), VR_no);
    } else if (tag == kItemTag) {
      // The length is compared with what is left after the 8-byte item header, not added to `q`,
      // so a huge length cannot overflow the pointer. With 20 bytes left, a length of 12 passes
      // and 13 fails. The subtraction cannot wrap because at least 8 bytes were checked above.
      if (length == kUndefinedLength || length > static_cast<std::size_t>(end - q) - 8) return nullptr;
      const ImplicitLEHeader itemHeader(0xFFFE, 0xE000, VR_no, length);
      if (first)  // the Basic Offset Table: 32-bit offsets
        item = std::make_unique<TanOffsetTableDDE>(itemHeader, kAsRead, VR_no, q + 8, length);
      else
        item = std::make_unique<TanFragmentDDE>(itemHeader, kAsRead, VR_no, q + 8, length);
    } else {
      return nullptr;
    }
    // Taken now because `item` is null once it has been released to the list.
    const std::uint32_t size = item->TotalSize();
    if (!list.Append(item.get())) return nullptr;
    item.release();
    if (tag == kSequenceDelimitationTag) return e;
    q += size;
  }
}

// The source is only read; the result is a new element. An exception is reported as lack of
// memory, and FWrittenSyntax changes only when an element was made.
iDDE* TanLosslessDDEFactory::ConvertPixelData(iDDE* source) {
  if (!source) return nullptr;
  FPixelError.clear();
  if (FIconSequence) return TanExplicitDDEFactory<TanLEV>::ConvertPixelData(source);
  if (source->Length() != kUndefinedLength) return EncodePixelData(source);
  try {
    TanPixelDataConverter converter(*this);
    const TanImageLayout layout = converter.ReadLayout();
    std::vector<TanPixelDataConverter::Frame> frames;
    if (!converter.SplitFrames(source, layout.frames, frames)) return nullptr;
    // The syntax the frames are in: what their content says, except that
    // lossless JPEG labelled .57 stays .57 even when every frame uses predictor 1.
    std::uint8_t held = TanPixelDataConverter::SyntaxOfFrames(frames);
    // KeepsSyntax compares exact codes, so this label decides what happens next: a .57 factory
    // carries such frames over, while a .70 factory decodes and encodes them again.
    if (held == TS_JPEG_LOSSLESS && FSourceSyntax == TS_JPEG_LOSSLESS_ANY) held = TS_JPEG_LOSSLESS_ANY;
    if (held != TS_UNSUPPORTED && KeepsSyntax(held, layout)) {
      iDDE* made = converter.Rewrap(frames);
      if (made) FWrittenSyntax = held;
      return made;
    }
    // KeepsSyntax may have left a reason here through EncodingCodec, although nothing has failed
    // yet.
    FPixelError.clear();
    // Decoded into native data in the data set being built, then encoded.
    std::unique_ptr<iDDE> native(TanExplicitDDEFactory<TanLEV>::ConvertPixelData(source));
    if (!native) return nullptr;
    // The encoder reads the image layout afresh, after decoding. The native element is temporary
    // and is freed on return.
    return EncodePixelData(native.get());
  } catch (...) {
    FPixelError = "Not enough memory to convert the Pixel Data.";
    return nullptr;
  }
}

// The syntax table decides first; the photometric interpretation counts only for code 4. There,
// "MONOCHROME2" gives lossless JPEG and "RGB" gives RLE, while "PALETTE COLOR" gives Unknown and
// sets FPixelError.
TanPixelCodec TanLosslessDDEFactory::EncodingCodec(const TanImageLayout& layout) {
  const TanTransferSyntaxInfo* syntax = TransferSyntaxInfo(FSyntax);
  if (syntax && syntax->codec != TanPixelCodec::Unknown) return syntax->codec;
  if (FSyntax == TS_LOSSLESS_NO_UID) {
    if (layout.photometric == "MONOCHROME1" || layout.photometric == "MONOCHROME2") return TanPixelCodec::LosslessJpeg;
    if (layout.photometric == "RGB") return TanPixelCodec::Rle;
    FPixelError = "Lossless compression without a transfer syntax takes MONOCHROME1, MONOCHROME2 or RGB images; "
                  "the image is " + layout.photometric + ".";
    return TanPixelCodec::Unknown;
  }
  FPixelError = "The factory has no codec for its transfer syntax.";
  return TanPixelCodec::Unknown;
}

bool TanLosslessDDEFactory::KeepsSyntax(std::uint8_t syntax, const TanImageLayout& layout) {
  if (FSyntax != TS_LOSSLESS_NO_UID) return syntax == FSyntax;
  const TanTransferSyntaxInfo* held = TransferSyntaxInfo(syntax);
  const TanPixelCodec codec = EncodingCodec(layout);
  return held && codec != TanPixelCodec::Unknown && held->codec == codec;
}

// Unknown asks EncodeWith to choose the codec from the syntax and the image.
iDDE* TanLosslessDDEFactory::EncodePixelData(iDDE* source) { return EncodeWith(source, TanPixelCodec::Unknown); }

iDDE* TanLosslessDDEFactory::EncodeWith(iDDE* source, TanPixelCodec codec) {
  if (!source) return nullptr;
  FPixelError.clear();
  try {
    TanPixelDataConverter converter(*this);
    if (codec == TanPixelCodec::Unknown) codec = EncodingCodec(converter.ReadLayout());
    // EncodingCodec has already put the reason in FPixelError.
    if (codec == TanPixelCodec::Unknown) return nullptr;
    std::uint8_t written = 0;
    iDDE* made = converter.Encode(source, codec, written);
    if (made) FWrittenSyntax = written;
    return made;
  } catch (...) {
    FPixelError = "Not enough memory to encode the Pixel Data.";
    return nullptr;
  }
}

}  // namespace QVN_dicom
