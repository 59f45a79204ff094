#pragma once
// Which frame of a record an image object shows, and where that frame's bytes
// lie in the file. A record of fewer than one frame (or without frame tables)
// has no displayable frame: the index stays 0 and the offset and size answer
// none.

#include <cstdint>
#include <optional>

class TabDICOMFileInfo;

class TnaMultiFrame {
public:
    explicit TnaMultiFrame(const TabDICOMFileInfo* record);

    // Below 0 becomes 0; at or above the frame count becomes the last frame.
    void SetFrame(std::int32_t index);
    std::int32_t GetFrame() const { return FFrame; }
    std::int32_t GetFrameCount() const;

    std::optional<std::uint32_t> GetFrameOffset() const;
    std::optional<std::uint32_t> GetFrameSize() const;

private:
    bool HasFrame() const;

    const TabDICOMFileInfo* FFileInfo = nullptr;
    std::int32_t FFrame = 0;
};
