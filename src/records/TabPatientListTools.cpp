/*
 * Works on trees of patients, studies, series and image records: cuts a patient down to chosen
 * series, orders a list, merges two lists, rewrites dates and times and tests for a single
 * modality. Parents hold their child nodes by unique_ptr, so a node keeps its address while the
 * vectors around it grow or are reordered. Nodes are matched by field texts, image records by
 * address. The sorter, joinder and converter change the list they are given, while the builder
 * trims a clone.
 */
#include "records/TabPatientListTools.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

// Field indexes for GetField and SetField, whose meaning depends on the level of the node: 1 is
// the name of a patient but the UID of a study or series, and 0 is the id of a patient but the
// number of a series.
constexpr std::int32_t kId = 0;
constexpr std::int32_t kName = 1;
constexpr std::int32_t kUid = 1;
constexpr std::int32_t kDate = 2;
constexpr std::int32_t kTime = 3;
constexpr std::int32_t kModality = 4;
constexpr std::int32_t kSeriesNumber = 0;

// The tokens of a modality list: the text before each comma; a remainder
// without a comma gives its first 9 characters and loses its first 10.
std::vector<std::string> ModalityTokens(std::string_view list)
{
    std::vector<std::string> tokens;
    // "CT,MR" gives "CT" and then the remainder "MR". A comma at the end adds no empty token, but
    // one at the start does.
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        if (comma != std::string_view::npos) {
            tokens.emplace_back(list.substr(0, comma));
            list.remove_prefix(comma + 1);
        } else {
            tokens.emplace_back(list.substr(0, 9));
            list.remove_prefix(std::min<std::size_t>(10, list.size()));
        }
    }
    return tokens;
}

// Reorders the series to follow the study's modality list, keeping their present order within a
// modality. With the list "MR,CT", the series CT1, MR2, CT3 become MR2, CT1, CT3.
void GroupByModality(TabStudyContainerNode& study)
{
    auto& series = study.FSeriesList;
    const std::vector<std::string> tokens = ModalityTokens(study.GetField(kModality));
    std::vector<bool> placed(series.size(), false);
    std::vector<std::unique_ptr<TabSeriesContainerNode>> ordered;
    ordered.reserve(series.size());
    for (const std::string& token : tokens) {
        for (std::size_t i = 0; i < series.size(); ++i) {
            // The placed test must come first, because a series already moved out leaves a null
            // pointer behind. It also makes a repeated token harmless.
            if (placed[i] || series[i]->GetField(kModality) != token) continue;
            placed[i] = true;
            ordered.push_back(std::move(series[i]));
        }
    }
    // Series of no listed modality stay, after the grouped ones.
    for (std::size_t i = 0; i < series.size(); ++i)
        if (!placed[i]) ordered.push_back(std::move(series[i]));
    series = std::move(ordered);
}

}  // namespace

// Returns a clone of the first series' patient, holding just the series whose UID was asked for.
// The result is null when the vector is empty, its first entry is null, or that entry has no study
// or patient. Later null entries are skipped, and series of another patient add nothing but their
// UIDs to the search.
std::unique_ptr<TabPatientContainerNode> TabPatientListBuilder::Build(
    const std::vector<const TabSeriesContainerNode*>& series) const
{
    if (series.empty() || !series.front()) return nullptr;
    const TabStudyContainerNode* study = series.front()->FStudy;
    if (!study || !study->FPatient) return nullptr;
    // The views point into the texts of the given series, which must stay unchanged until the
    // trimming is done.
    std::unordered_set<std::string_view> wanted;
    for (const TabSeriesContainerNode* s : series)
        if (s) wanted.insert(s->GetField(kUid));

    auto copy = study->FPatient->Clone();
    for (auto& s : copy->FStudies) {
        auto& list = s->FSeriesList;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::unique_ptr<TabSeriesContainerNode>& node) {
                                      // The clone's nodes have other addresses than the given
                                      // ones, so they are matched by UID.
                                      return !wanted.count(node->GetField(kUid));
                                  }),
                   list.end());
    }
    auto& studies = copy->FStudies;
    // This runs after the series are trimmed, so it drops studies that have just lost their last
    // one.
    studies.erase(std::remove_if(studies.begin(), studies.end(),
                                 [](const std::unique_ptr<TabStudyContainerNode>& s) { return s->FSeriesList.empty(); }),
                  studies.end());
    return copy;
}

// Compares numbers held as text without converting them: the longer text is greater, so "10" beats
// "9" and "007" beats "10". Texts of equal length are decided by the first differing byte, taken
// as signed, which puts bytes from 0x80 up below ASCII. Equal texts give false, as a sort
// predicate must.
bool TabPatientListSorter::NumberGreater(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return a.size() > b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<signed char>(a[i]);
        const auto cb = static_cast<signed char>(b[i]);
        if (ca != cb) return ca > cb;
    }
    return false;
}

void TabPatientListSorter::Sort(TabPatientList& list) const
{
    // std::string compares its bytes as unsigned values, a prefix first.
    std::stable_sort(list.FPatients.begin(), list.FPatients.end(),
                     [](const std::unique_ptr<TabPatientContainerNode>& a,
                        const std::unique_ptr<TabPatientContainerNode>& b) {
                         return a->GetField(kName) < b->GetField(kName);
                     });
    for (auto& patient : list.FPatients) {
        for (auto& study : patient->FStudies) {
            std::stable_sort(study->FSeriesList.begin(), study->FSeriesList.end(),
                             [](const std::unique_ptr<TabSeriesContainerNode>& a,
                                const std::unique_ptr<TabSeriesContainerNode>& b) {
                                 // The swapped arguments make the order ascending: a goes first
                                 // when b's number is greater.
                                 return NumberGreater(b->GetField(kSeriesNumber), a->GetField(kSeriesNumber));
                             });
            // Grouping must follow the sort, since it keeps the order it finds and so leaves each
            // modality sorted by number.
            GroupByModality(*study);
        }
    }
}

// Merges source into target level by level. A node whose key is absent from the target is cloned
// whole, and one that is present is descended into, down to the image records. Keys are the id for
// patients and the UID for studies and series.
void TabPatientListJoinder::Join(TabPatientList& target, const TabPatientList& source) const
{
    using StudyIndex = std::unordered_map<std::string_view, TabStudyContainerNode*>;
    using SeriesIndex = std::unordered_map<std::string_view, TabSeriesContainerNode*>;
    using RecordIndex = std::unordered_set<const TabDICOMFileInfo*>;

    // The first node of each key; the keys are texts of the nodes, which the
    // join does not change.
    std::unordered_map<std::string_view, TabPatientContainerNode*> patients;
    patients.reserve(target.FPatients.size() + source.FPatients.size());
    // try_emplace keeps the first entry, so when target patients share an id, the earliest one
    // receives what is merged.
    for (const auto& p : target.FPatients) patients.try_emplace(p->GetField(kId), p.get());
    std::unordered_map<const TabPatientContainerNode*, StudyIndex> studyIndexes;
    std::unordered_map<const TabStudyContainerNode*, SeriesIndex> seriesIndexes;
    std::unordered_map<const TabSeriesContainerNode*, RecordIndex> recordIndexes;

    // Builds a patient's index the first time something is merged into it. After that, the caller
    // must enter each study it adds. The returned reference stays valid when the outer map grows,
    // as unordered_map does not move its elements.
    auto studiesOf = [&](TabPatientContainerNode* patient) -> StudyIndex& {
        auto [it, added] = studyIndexes.try_emplace(patient);
        if (added)
            for (const auto& s : patient->FStudies) it->second.try_emplace(s->GetField(kUid), s.get());
        return it->second;
    };
    auto seriesOf = [&](TabStudyContainerNode* study) -> SeriesIndex& {
        auto [it, added] = seriesIndexes.try_emplace(study);
        if (added)
            for (const auto& s : study->FSeriesList) it->second.try_emplace(s->GetField(kUid), s.get());
        return it->second;
    };
    auto recordsOf = [&](TabSeriesContainerNode* series) -> RecordIndex& {
        auto [it, added] = recordIndexes.try_emplace(series);
        if (added)
            for (const auto& r : series->FImages)
                if (r) it->second.insert(r.get());
        return it->second;
    };

    // Indexes, not iterators: the source may be the target itself.
    for (std::size_t pi = 0; pi < source.FPatients.size(); ++pi) {
        const TabPatientContainerNode& p = *source.FPatients[pi];
        auto found = patients.find(p.GetField(kId));
        if (found == patients.end()) {
            target.FPatients.push_back(p.Clone());
            TabPatientContainerNode* added = target.FPatients.back().get();
            // Entering the clone lets a later source patient with the same id merge into it
            // instead of being added again.
            patients.try_emplace(added->GetField(kId), added);
            continue;
        }
        TabPatientContainerNode* t = found->second;
        for (std::size_t si = 0; si < p.FStudies.size(); ++si) {
            const TabStudyContainerNode& s = *p.FStudies[si];
            StudyIndex& studies = studiesOf(t);
            auto u = studies.find(s.GetField(kUid));
            if (u == studies.end()) {
                TabStudyContainerNode* added = t->AddStudy(s.Clone());
                studies.try_emplace(added->GetField(kUid), added);
                continue;
            }
            TabStudyContainerNode* study = u->second;
            for (std::size_t xi = 0; xi < s.FSeriesList.size(); ++xi) {
                const TabSeriesContainerNode& x = *s.FSeriesList[xi];
                SeriesIndex& series = seriesOf(study);
                auto v = series.find(x.GetField(kUid));
                if (v == series.end()) {
                    TabSeriesContainerNode* added = study->AddSeries(x.Clone());
                    series.try_emplace(added->GetField(kUid), added);
                    continue;
                }
                TabSeriesContainerNode* held = v->second;
                RecordIndex& records = recordsOf(held);
                for (std::size_t ri = 0; ri < x.FImages.size(); ++ri) {
                    const TabImageRecord& record = x.FImages[ri];
                    // Null records are skipped, and a record counts as present when the series
                    // already holds the same file info address, whatever its contents.
                    if (!record || records.count(record.get())) continue;
                    held->AddImage(record.Clone());
                    records.insert(held->FImages.back().get());
                }
            }
            // Adds modalities the merged study does not list yet: "CT" with series of CT and MR
            // becomes "CT,MR". An empty modality is found in every text, so it adds no stray
            // comma. Studies cloned whole do not come here and keep their own list.
            std::string modalities = study->GetField(kModality);
            for (const auto& series : study->FSeriesList) {
                const std::string& modality = series->GetField(kModality);
                if (modalities.find(modality) != std::string::npos) continue;
                if (!modalities.empty()) modalities += ',';
                modalities += modality;
            }
            study->SetField(kModality, modalities);
        }
    }
}

// Writes the value to the series nodes alone; patients and studies are left as they are.
void TsgPatientListSetLocationStatus::Set(TabPatientList& list, std::int32_t value) const
{
    for (auto& patient : list.FPatients)
        for (auto& study : patient->FStudies)
            for (auto& series : study->FSeriesList) series->FLocationStatus = value;
}

void TabPatientListDateTimeConverter::Convert(TabPatientList& list) const
{
    auto date = [&](auto& container) {
        // A slash at index 2 marks a date already converted: "31/12/2024" stays, while "20241231"
        // goes to the converter. The size test comes first so that shorter texts are not read past
        // their end.
        const std::string& text = container.GetField(kDate);
        if (text.empty() || (text.size() >= 3 && text[2] == '/')) return;
        container.SetField(kDate, FConverter.FormatDate(text, "dd/mm/yyyy"));
    };
    auto time = [&](auto& container) {
        const std::string& text = container.GetField(kTime);
        // The same test with a colon: "12:30" stays, while "123000" is converted.
        if (text.empty() || (text.size() >= 3 && text[2] == ':')) return;
        container.SetField(kTime, FConverter.FormatTime(text));
    };
    for (auto& patient : list.FPatients) {
        // For a patient only the date is converted; studies and series have both date and time
        // rewritten.
        date(*patient);
        for (auto& study : patient->FStudies) {
            date(*study);
            time(*study);
            for (auto& series : study->FSeriesList) {
                date(*series);
                time(*series);
            }
        }
    }
}

// True when the list has exactly one patient and all its series share one modality text, even an
// empty one. The first study must have a series to compare with; a later study without series does
// not change the answer.
bool TabPatientListTools::HasSingleModality(const TabPatientList& list) const
{
    if (list.FPatients.size() != 1) return false;
    const TabPatientContainerNode& patient = *list.FPatients.front();
    if (patient.FStudies.empty() || patient.FStudies.front()->FSeriesList.empty()) return false;
    const std::string& modality = patient.FStudies.front()->FSeriesList.front()->GetField(kModality);
    for (const auto& study : patient.FStudies)
        for (const auto& series : study->FSeriesList)
            if (series->GetField(kModality) != modality) return false;
    return true;
}
