#pragma once
// One partner finding of "Lumeda.dat": a marker position and size on the
// images whose file name contains the key.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TsgLUMEDAInfo {
public:
    TsgLUMEDAInfo() = default;
    ~TsgLUMEDAInfo() = default;

    std::unique_ptr<TsgLUMEDAInfo> Clone() const;

    std::string FKey;
    std::int32_t FX = 0;
    std::int32_t FY = 0;
    std::int32_t FSize = 0;
    std::string FText;
};

using TsgLUMEDAInfoList = std::vector<std::unique_ptr<TsgLUMEDAInfo>>;
