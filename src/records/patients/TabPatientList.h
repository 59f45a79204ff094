#pragma once
// The patient list tree in which every patient-list source hands over its
// results: patients, their studies, their series, and for each series its
// image records and non-image files.
//
// Three containers hold the texts of one level each, addressed by index; the
// last text of each is the Specific Character Set term. Three nodes add the
// links of the tree. Ownership runs down the tree (a list owns its patients,
// a patient its studies, a study its series, a series its image records, file
// list and source address); parent links are plain references.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/images/TabDICOMFileInfo.h"
#include "records/patients/TanBufferObject.h"

// The character set term that new containers start with; empty unless set.
std::string& GlobalCharSet();

// N texts addressed by index, the last one the character set term.
template <std::size_t N>
class TabFieldContainer {
public:
    static constexpr std::int32_t kCount = static_cast<std::int32_t>(N);
    static constexpr std::int32_t kCharsetIndex = kCount - 1;

    TabFieldContainer() { FTexts[N - 1] = GlobalCharSet(); }

    std::int32_t GetCount() const { return kCount; }
    // Sets text `index`; any other index changes nothing.
    void SetField(std::int32_t index, std::string_view text)
    {
        if (index >= 0 && index < kCount) FTexts[static_cast<std::size_t>(index)] = text;
    }
    // Text `index`; "0" for any other index.
    const std::string& GetField(std::int32_t index) const
    {
        static const std::string kOutside = "0";
        return index >= 0 && index < kCount ? FTexts[static_cast<std::size_t>(index)] : kOutside;
    }
    // The place of text `index` for direct reading and writing; null for any
    // other index.
    std::string* FieldAddress(std::int32_t index)
    {
        return index >= 0 && index < kCount ? &FTexts[static_cast<std::size_t>(index)] : nullptr;
    }
    // The Windows font character set of the character set term.
    std::int32_t GetFontCharset() const;
    // Text `index` decoded to UTF-8 by the character set term; empty for any
    // other index.
    std::string GetUnicodeField(std::int32_t index) const;

protected:
    // Indexes of person-name texts, decoded with their component groups.
    virtual bool IsPersonName(std::int32_t) const { return false; }
    void CopyTexts(const TabFieldContainer& source) { FTexts = source.FTexts; }

public:
    virtual ~TabFieldContainer() = default;

private:
    std::array<std::string, N> FTexts;
};

extern template class TabFieldContainer<5>;
extern template class TabFieldContainer<8>;
extern template class TabFieldContainer<9>;

// 0 Patient ID, 1 Patient's Name, 2 Patient's Birth Date, 3 Patient's Sex,
// 4 character set.
class TabPatientContainer : public TabFieldContainer<5> {
public:
    std::unique_ptr<TabPatientContainer> Clone() const;

    // What tells patients apart: the Patient ID; patients without one by
    // their name and birth date as well, so that unrelated people without an
    // ID are never joined (a NUL before each part keeps such a key from
    // meeting any ID).
    static std::string Identity(std::string_view id, std::string_view name, std::string_view birthDate);
    std::string Identity() const { return Identity(GetField(0), GetField(1), GetField(2)); }

protected:
    bool IsPersonName(std::int32_t index) const override { return index == 1; }
};

// 0 Study ID, 1 Study Instance UID, 2 Study Date, 3 Study Time, 4 modality
// list (joined by ","), 5 Study Description, 6 Accession Number,
// 7 Referring Physician's Name, 8 character set.
class TabStudyContainer : public TabFieldContainer<9> {
public:
    std::unique_ptr<TabStudyContainer> Clone() const;

protected:
    bool IsPersonName(std::int32_t index) const override { return index == 7; }
};

// 0 Series Number, 1 Series Instance UID, 2 Series Date, 3 Series Time,
// 4 Modality, 5 Series Description, 6 Institution Name, 7 character set.
class TabSeriesContainer : public TabFieldContainer<8> {
public:
    std::unique_ptr<TabSeriesContainer> Clone() const;
};

// Owns one image record, plain or with the pixel representation, and clones
// it as what it is.
class TabImageRecord {
public:
    TabImageRecord() = default;
    TabImageRecord(std::unique_ptr<TabDICOMFileInfo> record) : FRecord(std::move(record)) {}
    TabImageRecord(std::unique_ptr<TsgDICOMFileInfoWithPixelRepresentation> record) : FRecord(std::move(record)) {}

    TabDICOMFileInfo* get() const { return FRecord.get(); }
    TabDICOMFileInfo* operator->() const { return FRecord.get(); }
    TabDICOMFileInfo& operator*() const { return *FRecord; }
    explicit operator bool() const { return FRecord != nullptr; }
    // The record as one with the pixel representation; null for a plain one.
    TsgDICOMFileInfoWithPixelRepresentation* WithPixelRepresentation() const
    {
        return dynamic_cast<TsgDICOMFileInfoWithPixelRepresentation*>(FRecord.get());
    }
    // A deep copy of the same kind; empty for an empty entry.
    TabImageRecord Clone() const;
    void Reset() { FRecord.reset(); }

private:
    std::unique_ptr<TabDICOMFileInfo> FRecord;
};

class TabStudyContainerNode;
class TabPatientContainerNode;

class TabSeriesContainerNode : public TabSeriesContainer {
public:
    TabSeriesContainerNode(std::int32_t imageCount = 0, std::int32_t otherCount = 0);
    ~TabSeriesContainerNode() override;
    TabSeriesContainerNode(const TabSeriesContainerNode&) = delete;
    TabSeriesContainerNode& operator=(const TabSeriesContainerNode&) = delete;

    // The number of image records when the series holds any (the stated
    // count then becomes 0), otherwise the stated count.
    std::int32_t GetImageCount();
    // The same for the non-image files.
    std::int32_t GetOtherCount();
    // Destroys the current source address and takes the new one.
    void SetSourceAddress(std::unique_ptr<TanBufferObject> address);
    // Destroys every record, empties the file list, destroys the source address.
    void Clear();
    // A deep copy: texts, counts, study reference, folder, first index,
    // location status, a copy of the source address, a clone of every record
    // pointing at the copy, every file entry. Throws std::bad_alloc when the
    // source address cannot be copied.
    std::unique_ptr<TabSeriesContainerNode> Clone() const;
    // Appends a record and points it at this series.
    void AddImage(TabImageRecord record);
    // The path of a record's file: its file name (the whole Referenced File
    // ID for series of a file set) under the file set's folder, else under
    // the series folder, resolved by platform::FileIdToPath; the name joined
    // to that folder as it stands when it resolves to no file.
    std::string FilePathOf(std::string_view fileName) const;

    std::int32_t FImageCount = 0;
    std::int32_t FOtherCount = 0;
    std::unique_ptr<TanBufferObject> FSourceAddress;
    TabStudyContainerNode* FStudy = nullptr;
    std::vector<TabImageRecord> FImages;
    std::vector<std::string> FFiles;
    std::string FFolder;
    // The folder of the file set the series was listed from, where its
    // "StatInfo.dat" lies; empty for series of other sources.
    std::string FFileSetFolder;
    std::uint32_t FFirstIndex = 0;
    std::int32_t FLocationStatus = 1;
};

class TabStudyContainerNode : public TabStudyContainer {
public:
    TabStudyContainerNode() = default;
    TabStudyContainerNode(const TabStudyContainerNode&) = delete;
    TabStudyContainerNode& operator=(const TabStudyContainerNode&) = delete;

    // A deep copy with every series copied and pointing at the copy; the
    // patient reference is kept until the copy's new owner sets it.
    std::unique_ptr<TabStudyContainerNode> Clone() const;
    // Appends a series and points it at this study.
    TabSeriesContainerNode* AddSeries(std::unique_ptr<TabSeriesContainerNode> series);

    TabPatientContainerNode* FPatient = nullptr;
    std::vector<std::unique_ptr<TabSeriesContainerNode>> FSeriesList;
};

class TabPatientContainerNode : public TabPatientContainer {
public:
    TabPatientContainerNode() = default;
    TabPatientContainerNode(const TabPatientContainerNode&) = delete;
    TabPatientContainerNode& operator=(const TabPatientContainerNode&) = delete;

    // A deep copy with every study copied and pointing at the copy.
    std::unique_ptr<TabPatientContainerNode> Clone() const;
    // Appends a study and points it at this patient.
    TabStudyContainerNode* AddStudy(std::unique_ptr<TabStudyContainerNode> study);

    std::vector<std::unique_ptr<TabStudyContainerNode>> FStudies;
};

class TabPatientList {
public:
    // Bit 1: the file-set service also creates the image records of each
    // series; bit 0: it also lists the non-image files.
    explicit TabPatientList(std::uint8_t mode = 0) : FMode(mode) {}
    ~TabPatientList() { Clear(); }
    TabPatientList(const TabPatientList&) = delete;
    TabPatientList& operator=(const TabPatientList&) = delete;

    void Clear() { FPatients.clear(); }

    std::uint8_t FMode;
    std::vector<std::unique_ptr<TabPatientContainerNode>> FPatients;
    // Set by a folder source whose DICOMDIR did not open (or whose folder
    // could not be read): that DICOMDIR's path, the list being empty.
    // Neither joined into another list nor sent.
    std::string FUnopenedDicomDir;
    // Set by a folder source: the token under which its gate keeps the
    // instances of the list's image files ("" for none), for the routes of
    // its series. In memory only: neither joined into another list, sent nor
    // stored.
    std::string FInstancesToken;
};
