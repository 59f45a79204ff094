/*
 * Implements the patient tree's copying, linking, counting and text decoding. A clone runs from
 * the top down: a node copies its texts, then clones its children and appends them through
 * AddStudy, AddSeries or AddImage, which point each child at its new parent. The top of a cloned
 * part keeps its old parent link until it is appended somewhere. Decoding takes the last text of a
 * container as the character set of the others.
 */
#include "records/patients/TabPatientList.h"

#include <new>

#include "platform/FileIdPath.h"
#include "records/patients/TabConvertCharSet.h"

std::string& GlobalCharSet()
{
    // Built empty on the first call. A container copies this text in its constructor, so a later
    // change reaches only containers built afterwards.
    static std::string text;
    return text;
}

template <std::size_t N>
std::int32_t TabFieldContainer<N>::GetFontCharset() const
{
    return TabConvertCharSet().FontCharsetOf(FTexts[N - 1]);
}

template <std::size_t N>
std::string TabFieldContainer<N>::GetUnicodeField(std::int32_t index) const
{
    // The range is tested before the cast, because a negative index would become a huge
    // std::size_t.
    if (index < 0 || index >= kCount) return std::string();
    return TabConvertCharSet().ToUnicode(FTexts[static_cast<std::size_t>(index)], FTexts[N - 1], IsPersonName(index));
}

// The member bodies above are visible only here, so a new size used elsewhere needs its own
// instantiation or it will not link.
template class TabFieldContainer<5>;
template class TabFieldContainer<8>;
template class TabFieldContainer<9>;

std::unique_ptr<TabPatientContainer> TabPatientContainer::Clone() const
{
    auto copy = std::make_unique<TabPatientContainer>();
    copy->CopyTexts(*this);
    return copy;
}

std::string TabPatientContainer::Identity(std::string_view id, std::string_view name, std::string_view birthDate)
{
    // With an ID the name and birth date play no part. Without one, "DOE" and "19700101" give NUL,
    // "DOE", NUL, "19700101": 13 bytes, the two NULs being the 2 added in the reserve.
    if (!id.empty()) return std::string(id);
    std::string key;
    key.reserve(name.size() + birthDate.size() + 2);
    key += '\0';
    key += name;
    key += '\0';
    key += birthDate;
    return key;
}

std::unique_ptr<TabStudyContainer> TabStudyContainer::Clone() const
{
    auto copy = std::make_unique<TabStudyContainer>();
    copy->CopyTexts(*this);
    return copy;
}

std::unique_ptr<TabSeriesContainer> TabSeriesContainer::Clone() const
{
    auto copy = std::make_unique<TabSeriesContainer>();
    copy->CopyTexts(*this);
    return copy;
}

TabImageRecord TabImageRecord::Clone() const
{
    if (!FRecord) return TabImageRecord();
    if (auto* withRepresentation = WithPixelRepresentation()) return TabImageRecord(withRepresentation->Clone());
    return TabImageRecord(FRecord->Clone());
}

TabSeriesContainerNode::TabSeriesContainerNode(std::int32_t imageCount, std::int32_t otherCount)
    : FImageCount(imageCount), FOtherCount(otherCount)
{
}

TabSeriesContainerNode::~TabSeriesContainerNode() { Clear(); }

std::int32_t TabSeriesContainerNode::GetImageCount()
{
    // Asking has a lasting effect: with 12 stated and 3 records held this returns 3 and sets the
    // stated count to 0, so after Clear the answer is 0. Had nobody asked before Clear, it would
    // be 12 again.
    if (FImages.empty()) return FImageCount;
    FImageCount = 0;
    return static_cast<std::int32_t>(FImages.size());
}

std::int32_t TabSeriesContainerNode::GetOtherCount()
{
    if (FFiles.empty()) return FOtherCount;
    FOtherCount = 0;
    return static_cast<std::int32_t>(FFiles.size());
}

void TabSeriesContainerNode::SetSourceAddress(std::unique_ptr<TanBufferObject> address)
{
    FSourceAddress = std::move(address);
}

void TabSeriesContainerNode::Clear()
{
    FImages.clear();
    FFiles.clear();
    FSourceAddress.reset();
}

void TabSeriesContainerNode::AddImage(TabImageRecord record)
{
    // An empty entry is appended too and counts as an image; it just has no record to point back.
    if (record) record->FSeries = this;
    FImages.push_back(std::move(record));
}

std::string TabSeriesContainerNode::FilePathOf(std::string_view fileName) const
{
    const std::string& root = FFileSetFolder.empty() ? FFolder : FFileSetFolder;
    if (auto path = platform::FileIdToPath(root, fileName)) return *path;
    // No separator is put in, so the folder text must bring its own at the end.
    return root + std::string(fileName);
}

std::unique_ptr<TabSeriesContainerNode> TabSeriesContainerNode::Clone() const
{
    // The counts as GetImageCount and GetOtherCount give them.
    auto copy = std::make_unique<TabSeriesContainerNode>(
        FImages.empty() ? FImageCount : static_cast<std::int32_t>(FImages.size()),
        FFiles.empty() ? FOtherCount : static_cast<std::int32_t>(FFiles.size()));
    copy->CopyTexts(*this);
    // Still the original's study; AddSeries replaces it when the copy is appended to another one.
    copy->FStudy = FStudy;
    copy->FFolder = FFolder;
    copy->FFileSetFolder = FFileSetFolder;
    copy->FFirstIndex = FFirstIndex;
    copy->FLocationStatus = FLocationStatus;
    if (FSourceAddress) {
        copy->FSourceAddress = FSourceAddress->Clone(true);
        if (!copy->FSourceAddress) throw std::bad_alloc();
    }
    copy->FImages.reserve(FImages.size());
    // AddImage rather than a plain copy, so that the cloned records point at the copy and not at
    // this series.
    for (const TabImageRecord& record : FImages) copy->AddImage(record.Clone());
    copy->FFiles = FFiles;
    return copy;
}

TabSeriesContainerNode* TabStudyContainerNode::AddSeries(std::unique_ptr<TabSeriesContainerNode> series)
{
    // The series must not be null. The returned pointer survives later growth of the list, since
    // the list moves only the owning pointers and not the nodes.
    series->FStudy = this;
    FSeriesList.push_back(std::move(series));
    return FSeriesList.back().get();
}

std::unique_ptr<TabStudyContainerNode> TabStudyContainerNode::Clone() const
{
    auto copy = std::make_unique<TabStudyContainerNode>();
    copy->CopyTexts(*this);
    copy->FPatient = FPatient;
    copy->FSeriesList.reserve(FSeriesList.size());
    for (const auto& series : FSeriesList) copy->AddSeries(series->Clone());
    return copy;
}

TabStudyContainerNode* TabPatientContainerNode::AddStudy(std::unique_ptr<TabStudyContainerNode> study)
{
    study->FPatient = this;
    FStudies.push_back(std::move(study));
    return FStudies.back().get();
}

std::unique_ptr<TabPatientContainerNode> TabPatientContainerNode::Clone() const
{
    auto copy = std::make_unique<TabPatientContainerNode>();
    copy->CopyTexts(*this);
    copy->FStudies.reserve(FStudies.size());
    for (const auto& study : FStudies) copy->AddStudy(study->Clone());
    return copy;
}
