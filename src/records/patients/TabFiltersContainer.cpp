/*
 * Keeps the search texts of a filter in a fixed array addressed by index, and matches a value
 * against a pattern with wildcards. The field constructors trim and uppercase their text, while
 * Matches takes its pattern as it comes, so a lowercase or padded pattern has to be prepared by
 * the caller. Reset, which the constructor runs, leaves a study date range that ends today.
 */
#include "records/patients/TabFiltersContainer.h"

#include "platform/AnsiCodePage.h"
#include "platform/DateTime.h"
#include "platform/TextFormat.h"

namespace {

std::string FilterText(std::string_view text) { return platform::AnsiUpperCase(platform::TrimView(text)); }

bool StartsWith(std::string_view text, std::string_view part)
{
    return text.size() >= part.size() && text.substr(0, part.size()) == part;
}

bool EndsWith(std::string_view text, std::string_view part)
{
    return text.size() >= part.size() && text.substr(text.size() - part.size()) == part;
}

}  // namespace

TabStringFieldString::TabStringFieldString(std::string_view text) : FText(FilterText(text)) {}

bool TabStringFieldString::Matches(std::string_view pattern) const
{
    const std::string_view value(FText);
    if (pattern.empty()) return true;
    const std::size_t first = pattern.find('*');
    if (first == std::string_view::npos) return value == pattern;
    const std::string_view prefix = pattern.substr(0, first);
    std::string_view rest = pattern.substr(first + 1);
    const std::size_t second = rest.find('*');
    // Only the first two stars are wildcards; a third stays in the suffix as an ordinary
    // character.
    std::string_view middle;
    std::string_view suffix = rest;
    if (second != std::string_view::npos) {
        middle = rest.substr(0, second);
        suffix = rest.substr(second + 1);
    }
    // Prefix and suffix may not share characters: "ABA" fails "AB*BA" because 3 is less than 4.
    // This also keeps the length computed for `between` from wrapping below zero.
    if (value.size() < prefix.size() + suffix.size()) return false;
    if (!StartsWith(value, prefix) || !EndsWith(value, suffix)) return false;
    if (middle.empty()) return true;
    // For "SMITH ANN" and "SM*AN*N" this is "ITH AN", which holds "AN", so the value matches.
    const std::string_view between = value.substr(prefix.size(), value.size() - prefix.size() - suffix.size());
    return between.find(middle) != std::string_view::npos;
}

TabDateFieldString::TabDateFieldString(std::string_view text) : FText(FilterText(text)) {}

// Both study date fields carry the same key, so a key alone does not identify a field.
const std::array<const char*, TabFiltersContainer::kCount> TabFiltersContainer::kKeys = {
    "PATIENT_NAME",       "PATIENT_ID",        "PATIENT_SEX",
    "STUDY_DATE_TIME",    "STUDY_DATE_TIME",   "STUDY_MODALITYLIST",
    "STUDY_ACCESSNUMBER", "STUDY_REFERRINGPHYSICIAN", "STUDY_UID",
    "STUDY_DESCRIPTION",  "SERIES_UID",        "VERIFY",
};

TabFiltersContainer::TabFiltersContainer(std::string_view defaultDateFrom) : FDefaultDateFrom(defaultDateFrom)
{
    Reset();
}

void TabFiltersContainer::Reset()
{
    // Taken once, so that both dates agree even when midnight passes during the call.
    const std::string today = platform::FormatDateTime("dd/mm/yyyy", platform::Today());
    for (auto& field : FFields) field.SetText("");
    FFields[kStudyDateFrom].SetText(FDefaultDateFrom.empty() ? today : FDefaultDateFrom);
    FFields[kStudyDateTo].SetText(today);
}

TabStringFieldString* TabFiltersContainer::GetField(std::int32_t index)
{
    return index >= 0 && index < kCount ? &FFields[static_cast<std::size_t>(index)] : nullptr;
}

const TabStringFieldString* TabFiltersContainer::GetField(std::int32_t index) const
{
    return index >= 0 && index < kCount ? &FFields[static_cast<std::size_t>(index)] : nullptr;
}

std::unique_ptr<TabFiltersContainer> TabFiltersContainer::Clone() const
{
    auto copy = std::make_unique<TabFiltersContainer>();
    copy->Assign(*this);
    return copy;
}

void TabFiltersContainer::Assign(const TabFiltersContainer& other)
{
    if (&other == this) return;
    // Only the texts are copied: FDefaultDateFrom stays as it was, and a later Reset of the
    // target, a clone included, uses the target's own default.
    for (std::size_t i = 0; i < FFields.size(); ++i) FFields[i].SetText(other.FFields[i].GetText());
}
