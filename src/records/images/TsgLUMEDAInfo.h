#pragma once
// One partner finding of "Lumeda.dat": a marker position and size on the
// images whose file name contains the key.
//
// The text holds one finding per line (CR LF, LF or CR): key, row, column,
// size and a text, separated by single spaces.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TsgLUMEDAInfo;
using TsgLUMEDAInfoList = std::vector<std::unique_ptr<TsgLUMEDAInfo>>;

class TsgLUMEDAInfo {
public:
    TsgLUMEDAInfo() = default;
    ~TsgLUMEDAInfo() = default;

    std::unique_ptr<TsgLUMEDAInfo> Clone() const;

    // Cuts the line at every space (two spaces give an empty token) into key,
    // row, column, size and text; anything after a fifth space is ignored.
    // Null when the second, third or fourth token is not a decimal integer.
    static std::unique_ptr<TsgLUMEDAInfo> ParseLine(std::string_view line);

    // One finding per line, in line order. Blank lines (empty, or only spaces
    // and tabs) are skipped and a finding with an empty key is dropped; any
    // other line that does not parse makes the whole text give no findings.
    static TsgLUMEDAInfoList ParseText(const void* bytes, std::size_t count);

    // Splits a text into lines at CR LF, LF and CR; a final line end gives no
    // empty line after it.
    static std::vector<std::string_view> SplitLines(std::string_view text);

    std::string FKey;
    std::int32_t FX = 0;
    std::int32_t FY = 0;
    std::int32_t FSize = 0;
    std::string FText;
};
