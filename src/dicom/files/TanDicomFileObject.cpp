#include "dicom/files/TanDicomFileObject.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <type_traits>
#include <typeinfo>
#include <new>
#include <vector>

#include "dicom/elements/DDEInfoTable.h"
#include "dicom/elements/TanDDE.h"
#include "dicom/elements/TanElementExtent.h"
#include "dicom/encoding/TanDDEFactory.h"
#include "dicom/files/TanDicomFileObjectInfo.h"
#include "dicom/elements/TanFrames.h"
#include "dicom/encoding/TanIODFactory.h"
#include "dicom/encoding/TanTransferSyntax.h"
#include "platform/AtomicFileWriter.h"
#include "platform/MappedFile.h"
#include "platform/MappingRelease.h"
#include "platform/TextFormat.h"

namespace QVN_dicom {

namespace {

constexpr std::uint32_t kTransferSyntaxTag = tags::TransferSyntaxUID;
constexpr std::uint32_t kMetaGroupLengthTag = tags::FileMetaInformationGroupLength;
// The largest file whose data set lengths fit in 32 bits.
constexpr std::uint64_t kLargestFile = 0xFFFFFFFFull;

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// The syntaxes whose data sets this library reads.
bool IsReadable(std::uint8_t code) {
  const TanTransferSyntaxInfo* syntax = TransferSyntaxInfo(code);
  return syntax && syntax->readable;
}

bool IsBigEndian(std::uint8_t code) {
  const TanTransferSyntaxInfo* syntax = TransferSyntaxInfo(code);
  return syntax && syntax->bigEndian;
}

// True when every element, at any depth, is valid, and no list's byte length
// has run past what a 32-bit length can hold.
bool EncodesWhole(const TanDDESet& root) {
  std::vector<const TanDDESet*> pending{&root};
  while (!pending.empty()) {
    const TanDDESet* list = pending.back();
    pending.pop_back();
    std::uint64_t sum = 0;
    for (int i = 0; i < list->Count(); ++i) {
      const iDDE* e = list->At(i);
      if (!e->IsValid()) return false;
      sum += e->TotalSize();
      if (const auto* children = e->Cast<TanDDESet>()) pending.push_back(children);
    }
    if (sum != list->ByteLength()) return false;
  }
  return true;
}

// Fills a listing row by row. The texts of a row are made in buffers that
// are used again for every row, so a row costs no allocation of its own.
class ListingWriter {
 public:
  explicit ListingWriter(TanDicomFileObjectInfo& info) : FInfo(info) {}

  // The rows of a list whose elements lie at `level`, depth first:
  // sequences and items before their children (one level deeper),
  // encapsulated pixel data with its offset table and fragments. A
  // delimiter lies at the level of the item or sequence it ends.
  void Set(const TanDDESet& list, int level = 0) {
    for (int i = 0; i < list.Count(); ++i) {
      const iDDE& e = *list.At(i);
      const std::uint16_t vr = e.VR();
      const std::uint32_t tag = e.Tag();
      // A UN of undefined length is read as a sequence too.
      const auto* items = vr == VR_SQ || vr == VR_UN ? e.Cast<TanDDESequenceValue>() : nullptr;
      if (vr == VR_SQ || items) {
        Row(e, {}, level);
        if (items) Set(*items, level + 1);
      } else if (tag == kItemTag) {
        Row(e, {}, level);
        if (const auto* elements = e.Cast<TanDDEItemValue>()) Set(*elements, level + 1);
      } else if (tag == kPixelDataTag) {
        PixelData(e, level);
      } else if (tag == kItemDelimitationTag || tag == kSequenceDelimitationTag) {
        Row(e, Value(e), level > 0 ? level - 1 : 0);
      } else {
        Row(e, Value(e), level);
      }
    }
  }

 private:
  void PixelData(const iDDE& e, int level) {
    Row(e, Value(e), level);
    if (e.Length() != kUndefinedLength) return;
    auto* list = e.Cast<TanEPDValue>();
    if (!list || list->IsEmpty()) return;
    TanFrames& frames = list->FFrames;
    const bool table = frames.HasOffsetTable();
    Row(*list->At(0), table ? "Basic Offset Table with Item Value " : "Basic Offset Table is not presented",
        level + 1);
    const int count = frames.Count();
    for (int k = 0; k < count; ++k) {
      TanFrame frame(frames, k);
      const int fragments = frame.FragmentCount();
      for (int j = 0; j < fragments; ++j) {
        const iDDE* fragment = frame.Fragment(j);
        if (!fragment) break;
        std::string value = "Fragment : " + platform::ToDecimal(static_cast<std::int32_t>(j));
        if (j == 0) {
          value += " - Frame : " + platform::ToDecimal(static_cast<std::int32_t>(k));
          if (table) value += " - Offset : " + platform::ToDecimal(frames.Offset(k));
        }
        Row(*fragment, value, level + 1);
      }
    }
    if (list->Count() > 1) Row(*list->At(list->Count() - 1), {}, level);
  }

  // Tag in parentheses, VR, length (decimal or "FFFFFFFFh"), dictionary name
  // ("RETIRED - " in front for retired entries), the given value and the
  // row's nesting level.
  void Row(const iDDE& e, std::string_view value, int level) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::uint32_t tag = e.Tag();
    char tagText[11];
    tagText[0] = '(';
    for (int i = 0; i < 4; ++i) {
      tagText[1 + i] = kHex[(tag >> (28 - 4 * i)) & 0xF];
      tagText[6 + i] = kHex[(tag >> (12 - 4 * i)) & 0xF];
    }
    tagText[5] = ',';
    tagText[10] = ')';
    const std::uint16_t vr = e.VR();
    const char vrText[2] = {static_cast<char>(vr & 0xFF), static_cast<char>(vr >> 8)};
    char lengthText[16];
    std::string_view length = "FFFFFFFFh";
    if (const std::uint32_t n = e.Length(); n != kUndefinedLength)
      length = std::string_view(lengthText, std::to_chars(lengthText, lengthText + sizeof lengthText, n).ptr);
    const ndl::DDE_ENTRY* entry =
        FDictionary.Find(static_cast<std::uint16_t>(tag >> 16), static_cast<std::uint16_t>(tag & 0xFFFF));
    std::string_view name = entry->name;
    if (ndl::DDEInfoTable::IsRetired(*entry)) {
      FName.assign("RETIRED - ").append(entry->name);
      name = FName;
    }
    FInfo.AddRow(std::string_view(tagText, sizeof tagText), std::string_view(vrText, 2), length, name, value, level);
  }

  // The value's text, as GetText gives it. The class the VR names is looked
  // at first (one type comparison): text values are trimmed in place and
  // numbers written directly; GetText decides for every other value.
  std::string_view Value(const iDDE& e) {
    const TanValueBasis* v = e.FValue;
    if (!v) return {};
    switch (e.VR()) {
      case VR_AE: case VR_CS: case VR_DA: case VR_DS: case VR_DT: case VR_IS: case VR_LO: case VR_PN:
      case VR_SH: case VR_TM: case VR_UI:
        if (typeid(*v) == typeid(TanCharArray)) return Trimmed(*static_cast<const TanValueBuffer*>(v));
        break;
      case VR_AS: case VR_LT: case VR_ST: case VR_UT:
        if (typeid(*v) == typeid(TanTextArray)) return Trimmed(*static_cast<const TanValueBuffer*>(v));
        break;
      case VR_US: if (NumbersOf<std::uint16_t>(v)) return FValue; break;
      case VR_SS: if (NumbersOf<std::int16_t>(v)) return FValue; break;
      case VR_UL: if (NumbersOf<std::uint32_t>(v)) return FValue; break;
      case VR_SL: if (NumbersOf<std::int32_t>(v)) return FValue; break;
      case VR_FL: if (NumbersOf<float>(v)) return FValue; break;
      case VR_FD: if (NumbersOf<double>(v)) return FValue; break;
      case VR_no:
        if (e.Tag() != kItemTag) return {};  // delimiters hold nothing
        break;
      default: break;
    }
    FValue = e.GetText();
    return FValue;
  }

  static std::string_view Trimmed(const TanValueBuffer& buffer) {
    if (buffer.FLength == 0 || !buffer.FData) return {};
    return platform::TrimView(std::string_view(reinterpret_cast<const char*>(buffer.FData), buffer.FLength));
  }

  template <class T>
  bool NumbersOf(const TanValueBasis* v) {
    if (typeid(*v) != typeid(TanCVSingle<T, TanLEV>)) return false;
    const auto& set = *static_cast<const TanCVSingle<T, TanLEV>*>(v);
    if constexpr (std::is_integral_v<T>) {
      // As TanValueSet::ToText writes them: plain decimal numbers joined by
      // "|", from 46 values on the first 46 each followed by "|" and "...".
      const std::size_t n = set.FValues.size();
      const std::size_t shown = n > 45 ? 46 : n;
      FValue.clear();
      char number[24];
      for (std::size_t i = 0; i < shown; ++i) {
        FValue.append(number, std::to_chars(number, number + sizeof number, set.FValues[i].Get()).ptr);
        FValue.push_back('|');
      }
      if (n > 45) FValue += "...";
      else if (!FValue.empty()) FValue.pop_back();
    } else {
      FValue = set.ToText();
    }
    return true;
  }

  TanDicomFileObjectInfo& FInfo;
  ndl::DDEInfoTable FDictionary;
  std::string FName;
  std::string FValue;
};

}  // namespace

void TanPreamble::Assign(const unsigned char* bytes) {
  if (bytes) {
    std::memcpy(FBytes, bytes, kSize);
  } else {
    std::memset(FBytes, 0, 128);
    std::memcpy(FBytes + 128, "DICM", 4);
  }
}

std::string TanPreamble::GetPrefix() const { return std::string(reinterpret_cast<const char*>(FBytes) + 128, 4); }

void TanPreamble::Write(unsigned char* out) const {
  std::memset(out, 0, 128);
  std::memcpy(out + 128, "DICM", 4);
}

TanDicomFileObject::TanDicomFileObject() { FMeta.SetType(TS_EXPLICIT_LE); }

TanDicomFileObject::~TanDicomFileObject() { Clear(); }

void TanDicomFileObject::Clear() {
  FMeta.Clear();
  FData.Clear();
}

std::uint8_t TanDicomFileObject::TypeOfTransferSyntax(std::string_view uid) {
  return QVN_dicom::TypeOfTransferSyntax(uid);
}

std::uint8_t TanDicomFileObject::GetTransferSyntaxType() {
  if (FType == TS_UNSUPPORTED)
    if (iDDE* uid = FMeta.Find(kTransferSyntaxTag)) FType = TypeOfTransferSyntax(uid->GetText());
  return FType;
}

std::string TanDicomFileObject::ReadHeader(const std::string& name, bool skip) { return Read(name, skip, true); }

std::string TanDicomFileObject::ReadFile(const std::string& name, bool skip) { return Read(name, skip, false); }

std::string TanDicomFileObject::Read(const std::string& name, bool skip, bool headerOnly) {
  Clear();
  FHeaderCut = false;
  // Messages are made only when they are returned.
  auto open = [&name] { return "Unable to open the file " + Quoted(name) + " to read."; };
  // A file that opens with no bytes is said to be empty, not unopened.
  auto empty = [&name] { return "The file " + Quoted(name) + " is empty."; };
  platform::MappedFile file;
  if (headerOnly) {
    // Most headers end well inside the first part of the window: that part is
    // read first, and the whole window only when the header goes on past it.
    unsigned char first[kHeaderFirstPart];
    if (!file.OpenInto(name, first, sizeof first)) return open();
    if (file.Size() == 0) return empty();
    const std::uint64_t window = std::min<std::uint64_t>(file.FileSize(), kHeaderWindow);
    bool complete = file.Size() >= window;
    std::string message = ReadPart(file.Data(), file.Size(), name, true, skip, complete ? nullptr : &complete);
    if (complete) return message;
    Clear();
    if (!file.Open(name, kHeaderWindow)) return open();
    if (file.Size() == 0) return empty();
  } else {
    if (!file.Open(name, platform::MappedFile::kWholeFile)) return open();
    if (file.Size() == 0) return empty();
    if (file.FileSize() > kLargestFile) return "The file " + Quoted(name) + " is too large to read (4 GiB or more).";
  }
  // Values copied out of the mapping give its pages back: a large value is not held twice.
  platform::MappingRelease release;
  if (!headerOnly) release.Watch(file);
  std::string message = ReadPart(file.Data(), file.Size(), name, headerOnly, skip, nullptr);
  FHeaderCut = headerOnly && message.empty() && !FHeaderEnded && file.FileSize() > file.Size();
  return message;
}

std::string TanDicomFileObject::ReadBytes(const unsigned char* bytes, std::uint64_t size, const std::string& name,
                                          bool headerOnly, bool skip) {
  Clear();
  std::string message = ReadPart(bytes, size, name, headerOnly, skip, nullptr);
  FHeaderCut = headerOnly && message.empty() && !FHeaderEnded && size > kHeaderWindow;
  return message;
}

std::string TanDicomFileObject::ReadHeadBytes(const unsigned char* bytes, std::uint64_t size, const std::string& name) {
  Clear();
  FHeaderCut = false;
  return ReadPart(bytes, size, name, true, false, nullptr, false);
}

// Reads from `size` bytes. With `complete`, the bytes are the first part of a
// header window: it is set when the read succeeded and the header ended inside
// them (the data set parse stopped at a tag past the Pixel Data group length),
// so that the rest of the window could change nothing; a read that failed or
// ran to the end of the part is made again over the whole window.
std::string TanDicomFileObject::ReadPart(const unsigned char* bytes, std::uint64_t size, const std::string& name,
                                         bool headerOnly, bool skip, bool* complete, bool windowed) {
  // The syntax is that of these bytes or unknown: none stays from an earlier
  // read, or from the first part of a header read made again over the window.
  FType = 0;
  FHeaderEnded = false;
  // No bytes at all are a file that did not open; none of them, an empty one.
  if (!bytes) return "Unable to open the file " + Quoted(name) + " to read.";
  if (size == 0) return "The file " + Quoted(name) + " is empty.";
  if (headerOnly && windowed && size > kHeaderWindow) size = kHeaderWindow;
  if (size > kLargestFile) return "The file " + Quoted(name) + " is too large to read (4 GiB or more).";
  // Below 4 GiB from here on: a header window is 100 KiB, a head read again is
  // bounded by its reader, whole bytes were checked.
  const auto window = static_cast<std::uint32_t>(size);

  if (window < TanPreamble::kSize) return "The file " + Quoted(name) + " doesn't correspond with DICOM 3.0.";
  FPreamble.Assign(bytes);
  FMeta.FStreamOffset = static_cast<std::uint32_t>(TanPreamble::kSize);
  if (!FPreamble.IsDicom()) return "The file " + Quoted(name) + " doesn't correspond with DICOM 3.0.";

  std::uint32_t metaLength = window - static_cast<std::uint32_t>(TanPreamble::kSize);
  TanIODFactory metaFactory(TS_EXPLICIT_LE);
  if (!metaFactory.Get()->ReadIODUpTo(FMeta, bytes + TanPreamble::kSize, metaLength, 0x0002, 0xFFFF, skip))
    return "Unable to read a header of the file " + Quoted(name) + " (" + metaFactory.Get()->GetLastError() + ").";

  iDDE* uid = FMeta.Find(kTransferSyntaxTag);
  if (!uid) return "Transfer Syntax UID is not presented for the file " + Quoted(name) + " .";
  const std::string uidText = uid->GetText();
  FType = TypeOfTransferSyntax(uidText);
  if (!IsReadable(FType))
    return "The file " + Quoted(name) + " has an unsupported representation type (" + uidText + ") .";

  // The data set starts right after the bytes the meta group parse consumed.
  const std::uint32_t start = static_cast<std::uint32_t>(TanPreamble::kSize) + metaLength;
  std::uint32_t dataLength = window - start;
  FData.SetType(FType);
  FData.FStreamOffset = start;
  TanIODFactory dataFactory(FType);
  iIODFactory* factory = dataFactory.Get();
  if (!windowed) {
    // A head of any length: its parse is bounded by the number of elements
    // it holds, counted from their headers first.
    const std::uint64_t elements = TanElementExtent::CountElements(
        bytes + start, bytes + window, FType != TS_IMPLICIT_LE, IsBigEndian(FType), MakeTag(0x7FE0, 0x000F),
        kLargestHeadElements);
    if (elements > kLargestHeadElements)
      return "The header of the file " + Quoted(name) + " holds more than " + std::to_string(kLargestHeadElements) +
             " elements before its Pixel Data: too many to judge it.";
  }
  // A header window ends at the Pixel Data group; a head at the Pixel Data
  // element itself.
  const std::uint16_t stop = windowed ? 0x0000 : 0x000F;
  const bool read = headerOnly ? factory->ReadIODUpTo(FData, bytes + start, dataLength, 0x7FE0, stop, skip)
                               : factory->ReadIOD(FData, bytes + start, dataLength, skip);
  if (!read) return "Unable to read a content of the file " + Quoted(name) + " (" + factory->GetLastError() + ").";
  if (headerOnly && windowed) {
    // The meta group ended inside the bytes only when the tag after it is
    // there and past where its parse stops, (0002,FFFF): an element it would
    // have taken (groups 0000 to 0002) cut by their end would otherwise be
    // taken for the data set's start.
    const bool metaEnded = window - start >= 4 && MakeTagLE(bytes + start) > MakeTag(0x0002, 0xFFFF);
    const std::uint32_t end = start + dataLength;
    FHeaderEnded = metaEnded && window - end >= 4 &&
                   (IsBigEndian(FType) ? MakeTagBE(bytes + end) : MakeTagLE(bytes + end)) > MakeTag(0x7FE0, 0x0000);
  }
  if (complete) *complete = FHeaderEnded;
  return std::string();
}

bool TanDicomFileObject::BuildMeta() {
  TanDDEFactory maker(TS_EXPLICIT_LE);
  iDDEFactory* f = maker.Get();
  auto text = [this](std::uint32_t tag) {
    iDDE* e = FData.Find(tag);
    return e ? e->GetText() : std::string();
  };
  const std::string sopClass = text(0x00080016);
  const std::string sopInstance = text(0x00080018);
  const std::string uid = FData.GetUID();
  static const unsigned char kVersion[2] = {0x00, 0x01};
  iDDE* made[] = {
      f->NewElement(0x0002, 0x0001, {TanBytes{2, kVersion}}),
      FData.Find(0x00080016) ? f->NewElement(0x0002, 0x0002, {sopClass}) : f->NewElement(0x0002, 0x0002, TanValueArgs()),
      FData.Find(0x00080018) ? f->NewElement(0x0002, 0x0003, {sopInstance}) : f->NewElement(0x0002, 0x0003, TanValueArgs()),
      f->NewElement(0x0002, 0x0010, {uid}),
      f->NewElement(0x0002, 0x0012, {"1.2.376.99999.1.1.20041017"}),
      f->NewElement(0x0002, 0x0013, {"QVN_V3"}),
      f->NewElement(0x0002, 0x0016, {"No AETitle"}),
  };
  bool ok = true;
  for (iDDE* e : made) {
    if (e && ok && FMeta.Append(e)) continue;
    delete e;
    ok = false;
  }
  if (!ok) {
    FMeta.Clear();
    return false;
  }
  iDDE* length = f->NewElement(0x0002, 0x0000, {static_cast<unsigned long>(FMeta.ByteLength())});
  if (!length || !FMeta.InsertSorted(length)) {
    delete length;
    FMeta.Clear();
    return false;
  }
  return true;
}

// Makes (0002,0010) name the data set's syntax and (0002,0000) hold the length
// of the group after it; other elements are left as they are.
bool TanDicomFileObject::UpdateMeta() {
  TanDDEFactory maker(TS_EXPLICIT_LE);
  iDDEFactory* f = maker.Get();
  const std::string uid = FData.GetUID();
  iDDE* syntax = FMeta.Find(kTransferSyntaxTag);
  if (syntax && platform::TrimView(syntax->GetText()) != uid) {
    syntax->SetText(uid);
    if (platform::TrimView(syntax->GetText()) != uid) {
      FMeta.Remove(kTransferSyntaxTag);
      syntax = nullptr;
    }
  }
  if (!syntax) {
    iDDE* made = f->NewElement(0x0002, 0x0010, {uid});
    if (!made || !FMeta.InsertSorted(made)) {
      delete made;
      return false;
    }
  }
  std::uint64_t group = 0;
  for (int i = 0; i < FMeta.Count(); ++i) {
    const iDDE* e = FMeta.At(i);
    if (e->Group() == 0x0002 && e->Element() != 0x0000) group += e->TotalSize();
  }
  if (group > 0xFFFFFFFFull) return false;
  const auto value = static_cast<std::uint32_t>(group);
  iDDE* length = FMeta.Find(kMetaGroupLengthTag);
  if (length && (length->VR() != VR_UL || length->Count() != 1 || length->GetULong() != value)) {
    length->SetULong(value);
    if (length->VR() != VR_UL || length->Count() != 1 || length->GetULong() != value) {
      FMeta.Remove(kMetaGroupLengthTag);
      length = nullptr;
    }
  }
  if (!length) {
    iDDE* made = f->NewElement(0x0002, 0x0000, {static_cast<unsigned long>(value)});
    if (!made || !FMeta.InsertSorted(made)) {
      delete made;
      return false;
    }
  }
  return true;
}

bool TanDicomFileObject::SaveFailed(const std::string& name, const std::string& reason) {
  FSaveError = "Unable to save the file " + Quoted(name) + " (" + reason + ").";
  return false;
}

bool TanDicomFileObject::PrepareSave(const std::string& name, std::uint64_t& size) {
  FSaveError.clear();
  if (FData.GetUID().empty()) return SaveFailed(name, "the data set has no transfer syntax UID");
  if (!(FMeta.IsEmpty() ? BuildMeta() : UpdateMeta()))
    return SaveFailed(name, "the file meta information cannot be made");
  if (!EncodesWhole(FMeta) || !EncodesWhole(FData))
    return SaveFailed(name, "an element cannot be encoded with its length");
  size = TanPreamble::kSize + std::uint64_t{FMeta.ByteLength()} + FData.ByteLength();
  return true;
}

void TanDicomFileObject::WriteTo(unsigned char* out) const {
  FPreamble.Write(out);
  FMeta.WriteElements(out + TanPreamble::kSize);
  FData.WriteElements(out + TanPreamble::kSize + FMeta.ByteLength());
}

bool TanDicomFileObject::Save(const std::string& name) {
  std::uint64_t size = 0;
  if (!PrepareSave(name, size)) return false;
  platform::AtomicFileWriter writer(name);
  if (!writer.Begin(size)) return SaveFailed(name, writer.ErrorText());
  WriteTo(writer.Data());
  if (!writer.Commit()) return SaveFailed(name, writer.ErrorText());
  return true;
}

bool TanDicomFileObject::SaveBytes(std::vector<unsigned char>& out, const std::string& name) {
  out.clear();
  std::uint64_t size = 0;
  if (!PrepareSave(name, size)) return false;
  if (size > out.max_size()) return SaveFailed(name, "the data set is too large");
  try {
    out.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return SaveFailed(name, "not enough memory");
  }
  WriteTo(out.data());
  return true;
}

void TanDicomFileObject::Dump(TanDicomFileObjectInfo& info) const {
  info.Clear();
  ListingWriter writer(info);
  writer.Set(FMeta);
  writer.Set(FData);
}

}  // namespace QVN_dicom
