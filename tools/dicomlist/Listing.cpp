#include "dicomlist/Listing.h"

#include <cstdint>
#include <cstring>

#include "dicom/files/TanDicomFileObject.h"
#include "dicom/files/TanDicomFileObjectInfo.h"

namespace dicomlist {

namespace {

// True when the text holds a control character (00h to 1Fh or 7Fh); eight
// bytes are looked at a time.
bool HasControl(const std::string& text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  const char* p = text.data();
  std::size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    const std::uint64_t below = (x - 0x20 * kOnes) & ~x;  // high bit set where a byte is below 20h
    const std::uint64_t del = x ^ (0x7F * kOnes);
    if ((below | ((del - kOnes) & ~del)) & kHigh) return true;
  }
  for (; n > 0; ++p, --n)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return true;
  return false;
}

}  // namespace

void AppendCell(std::string& out, const std::string& text) {
  if (!HasControl(text)) {
    out += text;
    return;
  }
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const char escaped[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
      out.append(escaped, 4);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
}

std::string AppendFileListing(const std::string& name, bool headerOnly, std::string& out) {
  QVN_dicom::TanDicomFileObject file;
  const std::string message = headerOnly ? file.ReadHeader(name) : file.ReadFile(name);
  if (!message.empty()) return message;
  QVN_dicom::TanDicomFileObjectInfo info;
  file.Dump(info);
  for (int row = 0; row < info.GetRowCount(); ++row) {
    info.SetRow(row);
    // Tags, lengths and dictionary names are printable by construction; a VR
    // read from a file and a value may hold anything.
    out += info.GetTag();
    out.push_back('\t');
    AppendCell(out, info.GetVR());
    out.push_back('\t');
    out += info.GetLength();
    out.push_back('\t');
    AppendCell(out, info.GetName());
    out.push_back('\t');
    AppendCell(out, info.GetValue());
    out.push_back('\n');
  }
  return "";
}

}  // namespace dicomlist
