/*
 * Turns whole Pixel Data elements from encapsulated to native form and back, one frame at a time,
 * and keeps the image attributes in step. Both directions start from ReadLayout. Decoding lets
 * SplitFrames assign fragments to frames, FrameBytes presents each frame as one run of bytes, and
 * a compressor writes it into its slot of a single allocation; encoding appends one fragment per
 * native frame. Attributes change after the frame loop has succeeded, so a frame that fails leaves
 * them as they were. Errors go through Fail into the factory's FPixelError, which Decode, Encode
 * and Rewrap clear on entry.
 */
#include "dicom/encoding/TanPixelDataConverter.h"

#include <cstring>
#include <new>

#include "codecs/JpegMarkers.h"
#include "dicom/elements/TanDDE.h"
#include "dicom/encoding/TanDDEFactoryBasis.h"
#include "dicom/elements/TanFrames.h"
#include "dicom/encoding/TanTransferSyntax.h"
#include "platform/TextFormat.h"

namespace QVN_dicom {

namespace {

constexpr std::uint64_t kLargestValue = 0xFFFFFFFEu;  // an even length below the undefined length
// No codec here turns one compressed byte into more than a few hundred bytes
// of pixels (RLE: 64, lossless JPEG: 16, baseline JPEG: about 500), so a frame
// that claims more than this many pixel bytes per compressed byte is not
// what its attributes say, and nothing that large is allocated for it.
constexpr std::uint64_t kMostExpansion = 1024;
// Allowance per frame on top of kMostExpansion, so that small images with very short streams are
// not refused by the ratio alone.
constexpr std::uint64_t kSmallFrame = 65536;

std::string Decimal(std::uint64_t v) { return std::to_string(v); }

// The bytes of one frame: those of its only fragment, or all joined.
struct FrameBytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::vector<std::uint8_t> joined;

  // A single fragment is borrowed, not copied, so the source element must outlive this object.
  // Otherwise data points into the joined member, and a copy of this struct would still point into
  // the original's vector. A frame without fragments gives size 0.
  explicit FrameBytes(const TanPixelDataConverter::Frame& frame) {
    if (frame.fragments.size() == 1) {
      data = frame.fragments[0]->Data();
      size = frame.fragments[0]->ByteLength();
      return;
    }
    std::size_t total = 0;
    for (const iDDE* f : frame.fragments) total += f->ByteLength();
    joined.resize(total);
    std::size_t at = 0;
    for (const iDDE* f : frame.fragments) {
      // An empty fragment may have no data pointer, and memcpy must not get a null pointer even
      // for zero bytes.
      if (f->ByteLength()) std::memcpy(joined.data() + at, f->Data(), f->ByteLength());
      at += f->ByteLength();
    }
    data = joined.data();
    size = joined.size();
  }
};

bool StartsJpeg(const iDDE* fragment) { return codecs::StartsJpeg(fragment->Data(), fragment->ByteLength()); }

// Lossless JPEG has two codes: predictor 1 gives TS_JPEG_LOSSLESS, any other predictor
// TS_JPEG_LOSSLESS_ANY.
std::uint8_t SyntaxOfStream(const TanFrameStream& s) {
  switch (s.codec) {
    case TanPixelCodec::LosslessJpeg: return s.predictor == 1 ? TS_JPEG_LOSSLESS : TS_JPEG_LOSSLESS_ANY;
    case TanPixelCodec::Rle: return TS_RLE;
    case TanPixelCodec::BaselineJpeg: return TS_JPEG_BASELINE;
    default: return TS_UNSUPPORTED;
  }
}

// A compression ratio as Decimal String text: at most 16 characters.
std::string RatioText(double native, double compressed) {
  // Avoids dividing by zero when nothing was compressed.
  if (compressed <= 0) return "1";
  const double ratio = native / compressed;
  // Gives up precision step by step, from 10 digits down to 2, until the text fits; the last
  // resort with 1 digit is returned whatever its length.
  for (int digits = 10; digits > 1; --digits) {
    std::string text = platform::FloatToText(ratio, digits);
    if (text.size() <= 16) return text;
  }
  return platform::FloatToText(ratio, 1);
}

// Used by ReadLayout to guess the sample count when Samples per Pixel is absent. The rfind call
// with position 0 is a prefix test, so YBR_FULL and YBR_FULL_422 both match.
bool IsColourName(const std::string& photometric) {
  return photometric == "RGB" || photometric.rfind("YBR", 0) == 0 || photometric == "HSV" ||
         photometric == "ARGB" || photometric == "CMYK";
}

}  // namespace

// ---------------------------------------------------------------------------
// Attributes

TanImageLayout TanPixelDataConverter::ReadLayout() {
  // The -1 tells GetImageInfo that the planar value is not wanted; it is read from its own tag
  // further down.
  std::int32_t columns = 0, rows = 0, bitsStored = 0, bitsAllocated = 0, planar = -1, frames = 0;
  std::string photometric;
  FFactory.GetImageInfo(columns, rows, bitsStored, bitsAllocated, photometric, planar, frames);
  TanImageLayout layout;
  layout.columns = columns;
  layout.rows = rows;
  layout.bitsStored = bitsStored;
  layout.bitsAllocated = bitsAllocated;
  layout.photometric = photometric;
  layout.frames = frames > 0 ? frames : 1;
  const iDDE* samples = FindAttribute(0x00280002);
  // The attribute wins when present. Without it, a photometric of RGB counts as 3 samples and
  // MONOCHROME2 as 1.
  layout.samplesPerPixel = samples ? samples->GetUShort() : (IsColourName(photometric) ? 3 : 1);
  const iDDE* pc = FindAttribute(0x00280006);
  layout.planar = pc ? pc->GetUShort() : 0;
  return layout;
}

// Looks in FPixelTarget when one is set, without falling back to the callback if the tag is
// missing there. With neither source the result is null. The element stays the property of its
// data set, and replacing or removing the tag may end its life.
iDDE* TanPixelDataConverter::FindAttribute(std::uint32_t tag) {
  if (FFactory.FPixelTarget) return FFactory.FPixelTarget->Find(tag);
  iDDE* found = nullptr;
  if (FFactory.FOnFindDDE) FFactory.FOnFindDDE.FFunction(FFactory.FOnFindDDE.FContext, tag, found, true);
  return found;
}

// Takes ownership of the element: it goes into the target list, is handed to the replace callback,
// or is deleted. Null, from a NewElement that failed, leaves the existing attribute in place.
void TanPixelDataConverter::PutAttribute(iDDE* made) {
  if (!made) return;
  if (TanDDESet* list = FFactory.FPixelTarget) {
    // The old element goes first so that the tag does not stand twice in the list.
    list->Remove(made->Tag());
    if (!list->InsertSorted(made)) delete made;
  } else if (FFactory.FOnReplaceDDE) {
    FFactory.FOnReplaceDDE.FFunction(FFactory.FOnReplaceDDE.FContext, made);
  } else {
    delete made;
  }
}

// Group 0028 is fixed, so callers pass the element number alone. They type small values as
// std::uint16_t because a bare 0 would convert equally well to the const char* overload and make
// the call ambiguous.
void TanPixelDataConverter::SetAttribute(std::uint16_t element, std::uint16_t value) {
  PutAttribute(FFactory.NewElement(0x0028, element, {static_cast<int>(value)}));
}

void TanPixelDataConverter::SetAttribute(std::uint16_t element, const char* text) {
  PutAttribute(FFactory.NewElement(0x0028, element, {text}));
}

void TanPixelDataConverter::RemoveAttribute(std::uint32_t tag) {
  if (FFactory.FPixelTarget) FFactory.FPixelTarget->Remove(tag);
  else if (FFactory.FOnRemoveDDE) FFactory.FOnRemoveDDE.FFunction(FFactory.FOnRemoveDDE.FContext, tag);
}

// Gives a null element so that a caller can record the reason and return in one statement;
// SplitFrames ignores that result and returns false itself.
iDDE* TanPixelDataConverter::Fail(const std::string& text) {
  FFactory.FPixelError = text;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Frames

bool TanPixelDataConverter::SplitFrames(const iDDE* source, int frames, std::vector<Frame>& out) {
  // The result may be used after a true return only: a failure inside the offset-table branch
  // leaves it partly filled. The fragment pointers are borrowed from the source.
  out.clear();
  TanEPDValue* value = source ? source->AsEPD() : nullptr;
  if (!value) {
    Fail("The Pixel Data is not encapsulated.");
    return false;
  }
  std::vector<const iDDE*> fragments;
  // Leaves out the first entry, the Basic Offset Table item, and the last, the sequence delimiter.
  // With a count of 5, positions 1 to 3 are examined.
  for (int p = 1; p <= value->Count() - 2; ++p)
    if (value->At(p)->Tag() == kItemTag) fragments.push_back(value->At(p));
  if (fragments.empty()) {
    Fail("The encapsulated Pixel Data holds no frame.");
    return false;
  }
  const std::size_t n = static_cast<std::size_t>(frames > 0 ? frames : 1);

  TanFrames& table = value->FFrames;
  // A table whose count differs from the expected number of frames is ignored, and the fragment
  // rules below decide instead.
  if (table.HasOffsetTable() && static_cast<std::size_t>(table.Count()) == n) {
    out.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      TanFrame frame(table, static_cast<int>(k));
      const int count = frame.FragmentCount();
      for (int j = 0; j < count; ++j)
        if (const iDDE* f = frame.Fragment(j)) out[k].fragments.push_back(f);
      // A table of the right length with an empty frame is an error; the rules below are not tried
      // after it.
      if (out[k].fragments.empty()) {
        Fail("Frame " + Decimal(k) + " of the Basic Offset Table holds no fragment.");
        return false;
      }
    }
    return true;
  }
  if (fragments.size() == n) {
    out.resize(n);
    for (std::size_t k = 0; k < n; ++k) out[k].fragments.push_back(fragments[k]);
    return true;
  }
  if (n == 1) {
    out.resize(1);
    out[0].fragments = fragments;
    return true;
  }
  // Several frames in more fragments than frames, with no usable table: each
  // frame starts with the JPEG start-of-image marker.
  if (StartsJpeg(fragments[0])) {
    // The first fragment is known to start a JPEG stream, so a frame exists before out.back() is
    // used. With n = 2 and five fragments of which the first and third carry the marker, the
    // frames get 2 and 3 fragments.
    for (const iDDE* f : fragments) {
      if (StartsJpeg(f)) out.emplace_back();
      out.back().fragments.push_back(f);
    }
    if (out.size() == n) return true;
  }
  out.clear();
  Fail("The " + Decimal(fragments.size()) + " fragments of the Pixel Data cannot be split into " + Decimal(n) +
       " frames.");
  return false;
}

// Looks at the first fragment of each frame, without joining the rest. One unrecognised or empty
// frame makes the whole result TS_UNSUPPORTED, as does an empty list.
std::uint8_t TanPixelDataConverter::SyntaxOfFrames(const std::vector<Frame>& frames) {
  std::uint8_t result = TS_UNSUPPORTED;
  for (const Frame& frame : frames) {
    if (frame.fragments.empty()) return TS_UNSUPPORTED;
    const iDDE* first = frame.fragments[0];
    const std::uint8_t s = SyntaxOfStream(TanFrameStream::Inspect(first->Data(), first->ByteLength()));
    if (s == TS_UNSUPPORTED) return TS_UNSUPPORTED;
    // TS_UNSUPPORTED also serves as the mark that no frame has been seen yet, which works because
    // an unsupported frame has already returned above. Codes 5, 8, 5 end as 8, while 5 followed by
    // 6 ends as 0.
    if (result == TS_UNSUPPORTED || result == s) {
      result = s;
    } else if ((result == TS_JPEG_LOSSLESS || result == TS_JPEG_LOSSLESS_ANY) &&
               (s == TS_JPEG_LOSSLESS || s == TS_JPEG_LOSSLESS_ANY)) {
      result = TS_JPEG_LOSSLESS_ANY;  // predictor 1 in some frames only
    } else {
      return TS_UNSUPPORTED;
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// Conversions

iDDE* TanPixelDataConverter::Decode(const iDDE* source, const MakeNative& make) {
  // Frame 0 settles the decoded layout, the bytes per frame and the size of the one native
  // element; later frames have to fit that mould.
  FFactory.FPixelError.clear();
  try {
    const TanImageLayout image = ReadLayout();
    if (image.columns <= 0 || image.rows <= 0) return Fail("The image has no Rows or Columns.");
    std::vector<Frame> frames;
    if (!SplitFrames(source, image.frames, frames)) return nullptr;
    std::uint64_t compressed = 0;
    for (const Frame& f : frames)
      for (const iDDE* fragment : f.fragments) compressed += fragment->ByteLength();

    // Owned here until release, so each early return frees the partly filled element.
    std::unique_ptr<iDDE> made;
    TanImageLayout decoded;
    TanFrameStream first;
    std::uint64_t frameBytes = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const std::string where = frames.size() > 1 ? "Frame " + Decimal(i) + ": " : std::string();
      const FrameBytes bytes(frames[i]);
      const TanFrameStream stream = TanFrameStream::Inspect(bytes.data, bytes.size);
      TanPixelDataCompressor compressor;
      if (i == 0) {
        if (!compressor.DecodedLayout(stream, image, decoded)) return Fail(where + compressor.ErrorText());
        frameBytes = decoded.FrameBytes();
        const std::uint64_t total = frameBytes * frames.size();
        if (frameBytes == 0) return Fail("The image attributes describe no frame: " + image.Text() + ".");
        // The length must fit the 32-bit field of an element; this check precedes the narrowing
        // cast in the call to make.
        if (total > kLargestValue)
          return Fail("The decoded Pixel Data (" + Decimal(total) + " bytes) is too large for one element.");
        // Runs before the allocation, so that false attributes cannot demand a huge buffer. One
        // frame of 100 compressed bytes may claim up to 100 * 1024 + 65536 = 167936 bytes.
        if (total > compressed * kMostExpansion + kSmallFrame * frames.size())
          return Fail("The image attributes declare " + Decimal(total) + " bytes of pixels, more than the " +
                      Decimal(compressed) + " compressed bytes can hold.");
        made.reset(make(decoded.bitsAllocated <= 8 ? VR_OB : VR_OW, static_cast<std::uint32_t>(total)));
        if (!made || !made->IsValid() || !made->Data())
          return Fail("Not enough memory for " + Decimal(total) + " bytes of decoded pixels.");
        first = stream;
      } else if (stream.codec != first.codec || stream.components != first.components) {
        return Fail(where + "the frame is coded unlike frame 0.");
      }
      // Frames stand back to back: with 524288 bytes per frame, frame 2 is written at offset
      // 1048576.
      if (!compressor.Decode(bytes.data, bytes.size, stream, image, made->Data() + i * frameBytes,
                             static_cast<std::size_t>(frameBytes))) {
        return Fail(where + compressor.ErrorText());
      }
    }

    // The attributes now describe the decoded samples.
    if (decoded.samplesPerPixel > 1) SetAttribute(0x0006, std::uint16_t{0});
    // Only baseline JPEG changes the sample format: its result is 8-bit, and its sample count and
    // photometric may differ from what the attributes said. After the lossless codecs these
    // attributes are left alone.
    if (first.codec == TanPixelCodec::BaselineJpeg) {
      SetAttribute(0x0002, static_cast<std::uint16_t>(decoded.samplesPerPixel));
      if (decoded.photometric != image.photometric) SetAttribute(0x0004, decoded.photometric.c_str());
      SetAttribute(0x0100, std::uint16_t{8});
      SetAttribute(0x0101, std::uint16_t{8});
      SetAttribute(0x0102, std::uint16_t{7});
      if (decoded.samplesPerPixel == 1) RemoveAttribute(0x00280006);
      // Once lossy, always lossy: the decoded image says so, and keeps the ratio.
      SetAttribute(0x2110, "01");
    }
    return made.release();
  } catch (...) {
    // The unfinished element lives inside the try block, so it has already been freed when this
    // runs.
    return Fail("Not enough memory to decode the Pixel Data.");
  }
}

// Checks the layout and the source length before any frame is coded, then builds the new element
// frame by frame. The value in written counts only together with a non-null result.
iDDE* TanPixelDataConverter::Encode(const iDDE* source, TanPixelCodec codec, std::uint8_t& written) {
  FFactory.FPixelError.clear();
  written = TS_UNSUPPORTED;
  try {
    const TanImageLayout image = ReadLayout();
    const std::string reason = TanPixelDataCompressor::CannotEncode(codec, image);
    if (!reason.empty()) return Fail(reason);
    const TanValueBuffer* raw = source ? source->Cast<TanValueBuffer>() : nullptr;
    if (!raw || (source->VR() != VR_OB && source->VR() != VR_OW))
      return Fail("Native Pixel Data of VR OB or OW is needed to encode.");
    // Words of a big-endian syntax stand swapped in pairs: their bytes are
    // read back in pixel order, as samples of 8 bits and little-endian 16 bits.
    const bool swapped = source->Cast<TanOWArrayBE>() != nullptr;
    const std::uint64_t frameBytes = image.FrameBytes();
    const auto frames = static_cast<std::uint64_t>(image.frames);
    if (frameBytes == 0) return Fail("The image attributes describe no frame: " + image.Text() + ".");
    // Dividing avoids the overflow that frameBytes * frames could cause. With 1000 bytes and 300
    // per frame, 3 frames pass and 4 are refused; surplus bytes at the end are ignored.
    if (raw->FLength / frameBytes < frames)
      return Fail("The Pixel Data holds " + Decimal(raw->FLength) + " bytes, fewer than the " +
                  Decimal(frames) + " frames of " + image.Text() + " need.");

    // Made with no fragments; the loop adds the frames to its FFrames.
    std::unique_ptr<iDDE> made(FFactory.NewPixelDataFromFragments(VR_OB, 0, nullptr));
    TanEPDValue* value = made ? made->AsEPD() : nullptr;
    if (!value) return Fail("No encapsulated Pixel Data can be made.");
    std::vector<std::uint8_t> copy;
    if (swapped) copy.resize(static_cast<std::size_t>(frameBytes));
    bool predictorOne = true;
    std::uint64_t compressed = 0;
    for (int i = 0; i < image.frames; ++i) {
      const std::uint64_t offset = frameBytes * static_cast<std::uint64_t>(i);
      const std::uint8_t* frame = raw->FData + offset;
      if (swapped) {
        for (std::uint64_t k = 0; k < frameBytes; ++k) {
          // Flipping the lowest bit swaps neighbours: byte 4 comes from 5 and byte 5 from 4. The
          // position counts from the start of the element, not of the frame, so pairs stay right
          // when a frame of odd size ends inside a word.
          const std::uint64_t from = (offset + k) ^ 1u;
          copy[static_cast<std::size_t>(k)] = from < raw->FLength ? raw->FData[from] : 0;
        }
        frame = copy.data();
      }
      TanPixelDataCompressor compressor;
      TanPixelDataCompressor::Buffer stream;
      std::size_t size = 0;
      bool ok = false;
      switch (codec) {
        case TanPixelCodec::LosslessJpeg:
          ok = compressor.EncodeMonochrome(frame, static_cast<std::size_t>(frameBytes), image, stream, size);
          // The predictor is read back from the finished stream; a single frame with another
          // predictor decides the code for the whole element.
          if (ok && TanFrameStream::Inspect(stream.get(), size).predictor != 1) predictorOne = false;
          break;
        case TanPixelCodec::Rle:
          ok = compressor.EncodeRLE(frame, static_cast<std::size_t>(frameBytes), image, stream, size);
          break;
        case TanPixelCodec::BaselineJpeg:
          ok = compressor.LossyEncode(frame, static_cast<std::size_t>(frameBytes), image, stream, size);
          break;
        default:
          break;
      }
      if (!ok) {
        const std::string where = image.frames > 1 ? "Frame " + Decimal(static_cast<std::uint64_t>(i)) + ": " : "";
        return Fail(where + compressor.ErrorText());
      }
      TanFrame added(value->FFrames);
      if (!added.AddFragment(static_cast<std::uint32_t>(size), stream.get(), true))
        return Fail("The encoded frames do not fit one Pixel Data element.");
      compressed += size + (size & 1u);  // as stored: a fragment has an even length
    }

    // Reached with all frames encoded. The default branch serves baseline JPEG alone, as any other
    // codec has left ok false and returned in the loop.
    switch (codec) {
      case TanPixelCodec::LosslessJpeg:
        written = predictorOne ? TS_JPEG_LOSSLESS : TS_JPEG_LOSSLESS_ANY;
        break;
      case TanPixelCodec::Rle:
        written = TS_RLE;
        // Each colour stands in planes of its own.
        if (image.samplesPerPixel > 1) SetAttribute(0x0006, std::uint16_t{1});
        break;
      default:
        written = TS_JPEG_BASELINE;
        SetAttribute(0x0002, std::uint16_t{1});
        SetAttribute(0x0004, "MONOCHROME2");
        SetAttribute(0x0100, std::uint16_t{8});
        SetAttribute(0x0101, std::uint16_t{8});
        SetAttribute(0x0102, std::uint16_t{7});
        RemoveAttribute(0x00280006);
        // Native bytes over compressed bytes. A source already compressed
        // lossily keeps its ratio, the new one following it.
        std::string ratio = RatioText(static_cast<double>(frameBytes * frames), static_cast<double>(compressed));
        if (FFactory.IsLossyCompressed())
          if (const iDDE* earlier = FindAttribute(0x00282112)) {
            // Copied as text before the attribute is replaced below. An earlier 10 and a new 5 are
            // stored as two values, 10\5.
            const std::string text = platform::Trim(earlier->GetText());
            if (!text.empty()) ratio = text + "\\" + ratio;
          }
        SetAttribute(0x2110, "01");
        SetAttribute(0x2112, ratio.c_str());
        break;
    }
    return made.release();
  } catch (...) {
    return Fail("Not enough memory to encode the Pixel Data.");
  }
}

// Copies the compressed bytes without decoding them and changes no image attribute. A frame in
// several fragments is joined by FrameBytes first.
iDDE* TanPixelDataConverter::Rewrap(const std::vector<Frame>& frames) {
  FFactory.FPixelError.clear();
  try {
    std::unique_ptr<iDDE> made(FFactory.NewPixelDataFromFragments(VR_OB, 0, nullptr));
    TanEPDValue* value = made ? made->AsEPD() : nullptr;
    if (!value) return Fail("No encapsulated Pixel Data can be made.");
    for (const Frame& frame : frames) {
      const FrameBytes bytes(frame);
      // Has to come before the cast to 32 bits, which would silently cut off a larger size.
      if (bytes.size > kLargestValue) return Fail("A frame is too large for one fragment.");
      TanFrame added(value->FFrames);
      if (!added.AddFragment(static_cast<std::uint32_t>(bytes.size), bytes.data, true))
        return Fail("The frames do not fit one Pixel Data element.");
    }
    return made.release();
  } catch (...) {
    return Fail("Not enough memory to carry the Pixel Data over.");
  }
}

}  // namespace QVN_dicom
