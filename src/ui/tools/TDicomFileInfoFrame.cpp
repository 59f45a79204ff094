#include "ui/tools/TDicomFileInfoFrame.h"

#include <algorithm>

#include "dicom/files/TanDicomFileObjectInfo.h"
#include "platform/gui/PlatformForm.h"
#include "platform/gui/PlatformScreens.h"
#include "records/patients/TabConvertCharSet.h"

namespace {

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Whether `text` holds `lowerNeedle` in any letter case (ASCII letters).
bool ContainsNoCase(const std::string& text, const std::string& lowerNeedle)
{
    if (lowerNeedle.empty() || text.size() < lowerNeedle.size()) return false;
    const auto it = std::search(text.begin(), text.end(), lowerNeedle.begin(), lowerNeedle.end(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
    });
    return it != text.end();
}

bool IsTextVR(const std::string& vr)
{
    static const char* const kText[] = {"SH", "LO", "ST", "LT", "UT", "PN", "UC"};
    for (const char* t : kText)
        if (vr == t) return true;
    return false;
}

}  // namespace

TDicomFileInfoFrame::TDicomFileInfoFrame(platform::PlatformControl* parent) : platform::PlatformPanel(parent)
{
    platform::SetControlName(*this, "DicomFileInfoFrame");
    SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    StrGr = std::make_unique<platform::PlatformStringGrid>(this);
    platform::SetControlName(*StrGr, "StrGr");
    StrGr->SetColCount(3);
    StrGr->SetFixedCols(1);
    StrGr->SetDefaultRowHeight(kRowHeight);
    StrGr->SetFont("Arial", 8, false);
    StrGr->SetColor(kWhite);
    FLife.Bind(StrGr->OnSelectRow, [this](std::int32_t row) { FSearchPosition = row + 1; });
    // The width of the cells' area is known only once the grid is laid out:
    // a size given while the frame is hidden (as it is while it is filled)
    // takes effect when it shows, and the value column follows it then.
    FLife.Bind(StrGr->OnResize, [this] { FitValueColumn(); });
    SetVisible(false);
}

TDicomFileInfoFrame::~TDicomFileInfoFrame()
{
    FLife.End();
}

std::string TDicomFileInfoFrame::ShowInfo(QVN_dicom::TanDicomFileObjectInfo& table)
{
    const int rows = table.GetRowCount();
    if (rows <= 0) {
        Clear();
        return "Unknown file name!";
    }
    // 1. What was selected (before the grid was emptied, when it was) and
    // searched.
    const std::string selectedTag = StrGr->GetRow() >= 0 ? StrGr->GetCell(0, StrGr->GetRow()) : FClearedTag;
    FClearedTag.clear();
    const std::string searchText = FSearchText;
    const std::int32_t selectedRow = StrGr->GetRow();

    // 2. The rows, their values decoded by the listing's own character set.
    std::string characterSet;
    if (table.FindTopLevelTag("(0008,0005)") >= 0) characterSet = table.GetValue();
    const bool decode = !characterSet.empty() && characterSet != "ISO_IR 6";
    const TabConvertCharSet converter;
    SetVisible(false);
    const std::int32_t depth = platform::PlatformScreens::ActiveDepth();
    StrGr->SetColor(depth == 24 || depth == 32 ? kOrange : kWhite);
    StrGr->SetColCount(3);
    StrGr->SetDefaultRowHeight(kRowHeight);
    StrGr->SetRowCount(0);
    StrGr->SetRowCount(rows);
    StrGr->SetTopRow(0);
    StrGr->SetRow(0);
    FSearchPosition = -1;
    FSearchText.clear();
    for (int r = 0; r < rows; ++r) {
        table.SetRow(r);
        StrGr->SetCell(0, r, " " + table.GetTag());
        StrGr->SetCell(1, r, " " + table.GetName());
        const std::string& value = table.GetValue();
        if (decode && IsTextVR(table.GetVR()))
            StrGr->SetCell(2, r, " " + converter.ToUnicode(value, characterSet, table.GetVR() == "PN"));
        else
            StrGr->SetCell(2, r, " " + value);
    }
    // Column widths: column 0 from row 1 (empty with a single row), the others
    // from their widest cell.
    const std::int32_t u = StrGr->TextWidth("U");
    StrGr->SetColWidth(0, StrGr->TextWidth(StrGr->GetCell(0, 1)) + u);
    for (std::int32_t c = 1; c <= 2; ++c) {
        // The widest text is found by length first: measuring every cell of a
        // long listing costs more than the listing itself.
        std::size_t longest = 0;
        for (std::int32_t r = 0; r < rows; ++r) longest = std::max(longest, StrGr->GetCell(c, r).size());
        std::int32_t width = 0;
        for (std::int32_t r = 0; r < rows; ++r) {
            const std::string& cell = StrGr->GetCell(c, r);
            if (cell.size() * 4 < longest * 3) continue;  // far shorter: cannot be wider
            width = std::max(width, StrGr->TextWidth(cell) + u);
        }
        StrGr->SetColWidth(c, width);
    }
    FrameResize();
    SetVisible(true);

    // 3. The element selected before, else the text searched before, else
    // the same row.
    if (!(!selectedTag.empty() && FindFirst(selectedTag)) && !FindFirst(searchText))
        SelectRow(std::clamp(selectedRow, 0, rows - 1));
    // 4. The search text stays.
    FSearchText = Lower(searchText);
    return std::string();
}

void TDicomFileInfoFrame::Clear()
{
    if (StrGr->GetRow() >= 0) FClearedTag = StrGr->GetCell(0, StrGr->GetRow());
    StrGr->SetRowCount(0);
    StrGr->SetTopRow(0);
    FSearchPosition = -1;
}

void TDicomFileInfoFrame::FrameResize()
{
    StrGr->SetBounds(0, 0, Width(), Height());
    FitValueColumn();
    if (StrGr->GetRow() >= 0) SelectRow(StrGr->GetRow());
}

void TDicomFileInfoFrame::FitValueColumn()
{
    StrGr->SetColWidth(2, std::max(StrGr->ClientWidth() - StrGr->GetColWidth(0) - StrGr->GetColWidth(1), 0));
}

bool TDicomFileInfoFrame::Scan(std::int32_t from)
{
    if (FSearchText.empty()) return false;
    const std::int32_t rows = StrGr->GetRowCount();
    for (std::int32_t r = std::max(from, 0); r < rows; ++r) {
        for (std::int32_t c = 0; c < 3; ++c) {
            if (ContainsNoCase(StrGr->GetCell(c, r), FSearchText)) {
                SelectRow(r);
                return true;
            }
        }
    }
    return false;
}

bool TDicomFileInfoFrame::FindFirst(const std::string& text)
{
    FSearchText = Lower(text);
    if (Scan(0)) return true;
    FSearchPosition = -1;
    return false;
}

bool TDicomFileInfoFrame::FindNext()
{
    if (Scan(FSearchPosition)) return true;
    FSearchPosition = 0;
    return false;
}

void TDicomFileInfoFrame::SelectRow(std::int32_t row)
{
    if (row < 0 || row >= StrGr->GetRowCount()) return;
    const std::int32_t page = std::max(StrGr->VisibleRowCount(), 1);
    const std::int32_t top = StrGr->GetTopRow();
    // Scrolled only when the row is outside the page shown.
    if (row < top || row >= top + page) StrGr->SetTopRow(row);
    StrGr->SetRow(row);
    FSearchPosition = row + 1;
}
