// A DICOM Part 10 file: the 132 bytes of preamble and prefix, the File Meta
// Information group (explicit VR little endian) and the data set in the
// transfer syntax that the meta group names. Reads a file's header or the whole
// file into two data sets, lists them, and writes them back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dicom/encoding/TanIOD.h"

namespace QVN_dicom {

class TanDicomFileObjectInfo;

// The preamble (128 bytes) and the prefix (4 bytes) in front of the meta group.
class TanPreamble {
 public:
  static constexpr std::size_t kSize = 132;

  TanPreamble() { Assign(nullptr); }
  explicit TanPreamble(const unsigned char* bytes) { Assign(bytes); }

  // Copies kSize bytes from `bytes`, or without them sets 128 zero bytes and "DICM".
  void Assign(const unsigned char* bytes);
  // The 4 prefix bytes as text.
  std::string GetPrefix() const;
  bool IsDicom() const { return GetPrefix() == "DICM"; }
  // Writes 128 zero bytes and "DICM" (not the bytes held).
  void Write(unsigned char* out) const;

  unsigned char FBytes[kSize];
};

class TanDicomFileObject {
 public:
  // Bytes of a file a header read looks at.
  static constexpr std::uint32_t kHeaderWindow = 102400;
  // Bytes a header read looks at first; the whole window follows when the
  // header goes on past them.
  static constexpr std::uint32_t kHeaderFirstPart = 16384;

  TanDicomFileObject();
  ~TanDicomFileObject();
  TanDicomFileObject(const TanDicomFileObject&) = delete;
  TanDicomFileObject& operator=(const TanDicomFileObject&) = delete;

  // Reads the meta group and the data set up to the Pixel Data, from at most the
  // first kHeaderWindow bytes. "" on success, else the message. With `skip`, an
  // element out of tag order is dropped instead of failing the read.
  std::string ReadHeader(const std::string& name, bool skip = false);
  // Whether the last read, a header read (ReadHeader, or ReadBytes of a
  // header) that succeeded, stopped at the end of its kHeaderWindow bytes
  // before the header ended there, with the file going on past them: the
  // elements after that point (an element running past the window, and
  // those after it) were not read.
  bool IsHeaderCut() const { return FHeaderCut; }
  // Reads the meta group and the whole data set. "" on success, else the message.
  // Of both reads, a file that opens but holds no bytes is said to be empty.
  std::string ReadFile(const std::string& name, bool skip = false);
  // Reads `size` bytes held in memory as ReadFile (or, with `headerOnly`,
  // ReadHeader) reads a file of those bytes; `name` stands for their source in
  // the messages. Nothing read refers to the bytes afterwards.
  std::string ReadBytes(const unsigned char* bytes, std::uint64_t size, const std::string& name,
                        bool headerOnly = false, bool skip = false);
  // Reads the meta group and the data set up to the Pixel Data element
  // (7FE0,0010) from the first `size` bytes of a file held in memory, however
  // many there are (no header window): for a header read again from a file's
  // head of any length. Elements of the Pixel Data group before it (an
  // Extended Offset Table) are read with the header. A head of more than
  // kLargestHeadElements elements before its Pixel Data is not parsed: the
  // message says so.
  std::string ReadHeadBytes(const unsigned char* bytes, std::uint64_t size, const std::string& name);
  // The most elements (items included, at any depth) ReadHeadBytes parses.
  static constexpr std::uint64_t kLargestHeadElements = 250000;

  // Writes preamble, meta group and data set to the file, replacing it only once
  // everything is written. An empty meta group is built first; a meta group that
  // was read has its transfer syntax UID and group length brought in line with
  // the data set. False, with a reason in GetSaveError(), on failure.
  bool Save(const std::string& name);
  // Writes what Save would write to a file into `out` instead; `name` stands
  // for the destination in GetSaveError().
  bool SaveBytes(std::vector<unsigned char>& out, const std::string& name = std::string());
  const std::string& GetSaveError() const { return FSaveError; }

  // The code of the data set's syntax, taken from (0002,0010) when not yet known.
  std::uint8_t GetTransferSyntaxType();
  static std::uint8_t TypeOfTransferSyntax(std::string_view uid);

  // Deletes every element of both data sets; codes and UIDs stay.
  void Clear();
  // Fills the listing with the rows of the meta group and the data set.
  void Dump(TanDicomFileObjectInfo& info) const;

  std::uint8_t FType = 0;
  TanPreamble FPreamble;
  TanIOD FMeta;
  TanIOD FData;

 private:
  std::string Read(const std::string& name, bool skip, bool headerOnly);
  std::string ReadPart(const unsigned char* bytes, std::uint64_t size, const std::string& name, bool headerOnly,
                       bool skip, bool* complete, bool windowed = true);
  bool BuildMeta();
  bool UpdateMeta();
  bool SaveFailed(const std::string& name, const std::string& reason);
  // Brings the meta group in line for saving and gives the encoded size; false
  // (with the reason recorded) when the object cannot be encoded.
  bool PrepareSave(const std::string& name, std::uint64_t& size);
  void WriteTo(unsigned char* out) const;

  std::string FSaveError;
  // The last windowed header parse stopped at a tag past the Pixel Data
  // group's start (ReadPart); the last header read stopped short of it.
  bool FHeaderEnded = false;
  bool FHeaderCut = false;
};

}  // namespace QVN_dicom
