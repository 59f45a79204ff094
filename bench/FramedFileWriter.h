#pragma once
// A whole native file of many frames, written by hand for the benchmarks that
// need files past what the samples hold: Secondary Capture, explicit VR little
// endian, one monochrome sample per pixel, the Pixel Data as OB.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ElementBytes.h"

namespace benchbytes {

// `text` made even in length with `pad`.
inline std::string Even(std::string text, char pad)
{
    if (text.size() % 2 != 0) text.push_back(pad);
    return text;
}

// What differs between the files written. The UIDs come from `uidStem`:
// instance <stem>.1.<number>, study <stem>.2, series <stem>.3. Bits Stored
// equals Bits Allocated, the High Bit one less.
struct FramedFile {
    std::string uidStem;
    std::string patientId;  // empty: no Patient ID written
    std::uint32_t number = 1;  // the Instance Number
    std::uint32_t frames = 1;
    std::uint16_t rows = 1;
    std::uint16_t columns = 1;
    std::uint16_t bitsAllocated = 8;
    std::uint32_t pixelBytes = 0;  // the Pixel Data's length; even
};

// Writes the file to `path`; `fill(out)` appends the Pixel Data's
// `pixelBytes` bytes to `out`.
template <class Fill>
void WriteFramedFile(const std::filesystem::path& path, const FramedFile& spec, Fill&& fill)
{
    const std::string sopClass = "1.2.840.10008.5.1.4.1.1.7",
                      instance = spec.uidStem + ".1." + std::to_string(spec.number);
    std::vector<std::uint8_t> meta;
    Put16(meta, 0x0002);
    Put16(meta, 0x0001);
    meta.insert(meta.end(), {'O', 'B', 0, 0});
    Put32(meta, 2);
    meta.push_back(0);
    meta.push_back(1);
    Short(meta, 0x0002, 0x0002, "UI", Even(sopClass, '\0'));
    Short(meta, 0x0002, 0x0003, "UI", Even(instance, '\0'));
    Short(meta, 0x0002, 0x0010, "UI", Even("1.2.840.10008.1.2.1", '\0'));
    std::vector<std::uint8_t> out(128, 0);
    out.insert(out.end(), {'D', 'I', 'C', 'M'});
    Short(out, 0x0002, 0x0000, "UL", std::string(4, '\0'));
    const std::uint32_t length = std::uint32_t(meta.size());
    std::memcpy(out.data() + out.size() - 4, &length, 4);
    out.insert(out.end(), meta.begin(), meta.end());
    Short(out, 0x0008, 0x0016, "UI", Even(sopClass, '\0'));
    Short(out, 0x0008, 0x0018, "UI", Even(instance, '\0'));
    Short(out, 0x0008, 0x0060, "CS", "OT");
    Short(out, 0x0010, 0x0010, "PN", "FRAMES^BENCH");
    if (!spec.patientId.empty()) Short(out, 0x0010, 0x0020, "LO", Even(spec.patientId, ' '));
    Short(out, 0x0020, 0x000D, "UI", Even(spec.uidStem + ".2", '\0'));
    Short(out, 0x0020, 0x000E, "UI", Even(spec.uidStem + ".3", '\0'));
    Short(out, 0x0020, 0x0013, "IS", Even(std::to_string(spec.number), ' '));
    UShort(out, 0x0028, 0x0002, 1);
    Short(out, 0x0028, 0x0004, "CS", "MONOCHROME2 ");
    Short(out, 0x0028, 0x0008, "IS", Even(std::to_string(spec.frames), ' '));
    UShort(out, 0x0028, 0x0010, spec.rows);
    UShort(out, 0x0028, 0x0011, spec.columns);
    UShort(out, 0x0028, 0x0100, spec.bitsAllocated);
    UShort(out, 0x0028, 0x0101, spec.bitsAllocated);
    UShort(out, 0x0028, 0x0102, std::uint16_t(spec.bitsAllocated - 1));
    UShort(out, 0x0028, 0x0103, 0);
    Long(out, 0x7FE0, 0x0010, "OB", spec.pixelBytes);
    fill(out);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

}  // namespace benchbytes
