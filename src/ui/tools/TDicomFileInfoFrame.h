#pragma once
// The listing of one DICOM file's elements in a three-column grid (tag,
// name, value; every cell text begins with a blank), with a search over the
// rows. Showing a new listing keeps the element that was selected when the
// new one has it, also across listings without rows in between.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Lifetime.h"
#include "platform/gui/PlatformStringGrid.h"

namespace QVN_dicom {
class TanDicomFileObjectInfo;
}

class TDicomFileInfoFrame : public platform::PlatformPanel {
public:
    static constexpr std::uint32_t kOrange = 0x90D2F8;  // RGB (248, 210, 144)
    static constexpr std::uint32_t kWhite = 0xFFFFFF;
    static constexpr std::int32_t kRowHeight = 20;

    explicit TDicomFileInfoFrame(platform::PlatformControl* parent);
    ~TDicomFileInfoFrame() override;

    // An error text: "Unknown file name!" for a listing without rows (the
    // grid is emptied, as Clear does); empty when the rows are shown.
    std::string ShowInfo(QVN_dicom::TanDicomFileObjectInfo& table);
    // Empties the grid: no rows are shown for an image that has none to
    // show. The element selected is selected again in the next listing that
    // has it; the search text stays.
    void Clear();
    bool FindFirst(const std::string& text);
    bool FindNext();
    void SelectRow(std::int32_t row);
    // Column 2 takes the room left; the current row is selected again.
    void FrameResize();

    std::int32_t GetSearchPosition() const { return FSearchPosition; }
    const std::string& GetSearchText() const { return FSearchText; }

    std::unique_ptr<platform::PlatformStringGrid> StrGr;

private:
    bool Scan(std::int32_t from);
    // Column 2 takes the width of the cells' area less columns 0 and 1.
    void FitValueColumn();
    std::int32_t FSearchPosition = -1;
    std::string FSearchText;
    // The tag of the element selected when the grid was emptied.
    std::string FClearedTag;
    // Ends first in the destructor: the events it filled are emptied.
    platform::Lifetime FLife;
};
