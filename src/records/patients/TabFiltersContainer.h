#pragma once
// The query filter that travels with every patient-list query: twelve texts by
// index, each with its program-wide key, and the text wrappers that compare
// filter texts with record values.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// One filter text. Built from a text, it keeps the text trimmed of blanks and
// control characters and upper-cased through the 8-bit code page; a text
// assigned later is kept as it is.
class TabStringFieldString {
public:
    TabStringFieldString() = default;
    explicit TabStringFieldString(std::string_view text);

    const std::string& GetText() const { return FText; }
    void SetText(std::string_view text) { FText = text; }

    // Whether this value matches the pattern. The first two "*" cut the
    // pattern into a prefix, an optional middle and a suffix: the value must
    // start with the prefix, end with the suffix and, with a middle, hold it
    // between them, the three not overlapping. Further stars are ordinary
    // characters; an empty pattern matches every value.
    bool Matches(std::string_view pattern) const;

    std::string FText;
};

// A date filter text, compared as text (bytes unsigned, a prefix smaller).
class TabDateFieldString {
public:
    explicit TabDateFieldString(std::string_view text);

    bool LessOrEqual(std::string_view other) const { return std::string_view(FText) <= other; }
    bool GreaterOrEqual(std::string_view other) const { return std::string_view(FText) >= other; }

    std::string FText;
};

class TabFiltersContainer {
public:
    static constexpr std::int32_t kCount = 12;
    enum Index : std::int32_t {
        kPatientName = 0,
        kPatientId = 1,
        kPatientSex = 2,
        kStudyDateFrom = 3,
        kStudyDateTo = 4,
        kModality = 5,
        kAccessionNumber = 6,
        kReferringPhysician = 7,
        kStudyUid = 8,
        kStudyDescription = 9,
        kSeriesUid = 10,
        kVerify = 11,
    };
    // The key of each field (fields 3 and 4 share theirs).
    static const std::array<const char*, kCount> kKeys;

    explicit TabFiltersContainer(std::string_view defaultDateFrom = std::string_view());

    // Empties every field; date-from becomes the default text (today's date
    // when it is empty), date-to today's date, both "dd/mm/yyyy".
    void Reset();
    std::int32_t GetCount() const { return kCount; }
    // The field of that index; null for any other index.
    TabStringFieldString* GetField(std::int32_t index);
    const TabStringFieldString* GetField(std::int32_t index) const;
    // A container with an empty default text and copies of the twelve texts.
    std::unique_ptr<TabFiltersContainer> Clone() const;
    // Copies the other's twelve texts; the default text stays.
    void Assign(const TabFiltersContainer& other);

    std::string FDefaultDateFrom;

private:
    std::array<TabStringFieldString, kCount> FFields;
};
