/*
 * Works on whole patient trees: cuts out a patient with chosen series, sorts, joins one list into
 * another, sets the location status, converts dates and times, and tests for a single modality.
 * Parts are matched by key texts, namely the Patient ID and the study and series UIDs. Sorting
 * orders patients by name, then the series of each study by number and last by modality, so the
 * number order survives inside each modality. Joining changes only the target and adds clones, so
 * the two lists never share nodes. The nodes in the lists must not be null.
 */
#include "records/patients/TabPatientListTools.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

// Positions in the text arrays of the three levels. The same number can mean different things: 1
// is the name of a patient but the UID of a study or series, and 3 is a time in studies and series
// but the sex in a patient. Index 4 is a list in a study and a single modality in a series.
constexpr std::int32_t kId = 0;
constexpr std::int32_t kName = 1;
constexpr std::int32_t kUid = 1;
constexpr std::int32_t kDate = 2;
constexpr std::int32_t kTime = 3;
constexpr std::int32_t kModality = 4;
constexpr std::int32_t kSeriesNumber = 0;

// Buffers reused from study to study while sorting.
struct SortScratch {
    // Views into the modality list of the current study, valid only while that text is unchanged.
    std::vector<std::string_view> tokens;
    std::vector<std::size_t> order;
    std::vector<char> placed;
    std::vector<std::unique_ptr<TabSeriesContainerNode>> moved;
};

// The tokens of a modality list: the text before each comma; a remainder
// without a comma gives its first 9 characters and loses its first 10.
void ModalityTokens(std::string_view list, std::vector<std::string_view>& tokens)
{
    tokens.clear();
    // "CT,MR" gives "CT" and then "MR"; a comma at the end adds no empty token, while one at the
    // start does. Each turn removes at least one character, so the loop ends.
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        if (comma != std::string_view::npos) {
            tokens.push_back(list.substr(0, comma));
            list.remove_prefix(comma + 1);
        } else {
            tokens.push_back(list.substr(0, 9));
            // Limited to what is left, since removing more than the view holds is undefined. A
            // final part "ABCDEFGHIJKL" gives "ABCDEFGHI", loses "J" as well, and then gives "KL".
            list.remove_prefix(std::min<std::size_t>(10, list.size()));
        }
    }
}

bool NumberLess(const std::unique_ptr<TabSeriesContainerNode>& a, const std::unique_ptr<TabSeriesContainerNode>& b)
{
    // The arguments are swapped to turn "greater" into "less". Equal numbers give false both ways,
    // as the sort requires.
    return TabPatientListSorter::NumberGreater(b->GetField(kSeriesNumber), a->GetField(kSeriesNumber));
}

// Stable, and without allocation for the short lists of a study.
void SortByNumber(std::vector<std::unique_ptr<TabSeriesContainerNode>>& series)
{
    if (series.size() > 32) {
        std::stable_sort(series.begin(), series.end(), NumberLess);
        return;
    }
    // Insertion sort: the search goes back only past strictly greater numbers, so equal ones keep
    // their order. With 1, 3, 2 the last item has i = 2 and j = 1, and the rotation of places 1 to
    // 2 gives 1, 2, 3.
    for (std::size_t i = 1; i < series.size(); ++i) {
        std::size_t j = i;
        while (j > 0 && NumberLess(series[i], series[j - 1])) --j;
        if (j == i) continue;
        std::rotate(series.begin() + static_cast<std::ptrdiff_t>(j), series.begin() + static_cast<std::ptrdiff_t>(i),
                    series.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
}

// Orders the series by the place of their modality in the study's list, keeping the present order
// within a modality; it therefore has to run after SortByNumber. With the list "MR,CT" and series
// CT, MR, CT, US the order becomes 1, 0, 2, 3.
void GroupByModality(TabStudyContainerNode& study, SortScratch& scratch)
{
    auto& series = study.FSeriesList;
    ModalityTokens(study.GetField(kModality), scratch.tokens);
    scratch.order.clear();
    scratch.placed.assign(series.size(), 0);
    for (std::string_view token : scratch.tokens) {
        for (std::size_t i = 0; i < series.size(); ++i) {
            // The placed mark keeps a modality listed twice from taking the same series twice,
            // which would move one node out two times and leave a null entry.
            if (scratch.placed[i] || series[i]->GetField(kModality) != token) continue;
            scratch.placed[i] = 1;
            scratch.order.push_back(i);
        }
    }
    // Series of no listed modality stay, after the grouped ones.
    for (std::size_t i = 0; i < series.size(); ++i)
        if (!scratch.placed[i]) scratch.order.push_back(i);
    bool same = true;
    for (std::size_t i = 0; i < scratch.order.size() && same; ++i) same = scratch.order[i] == i;
    if (same) return;
    scratch.moved.clear();
    // All nodes are moved out before any is put back; assigning within the list directly would
    // destroy nodes not yet moved.
    for (std::size_t i : scratch.order) scratch.moved.push_back(std::move(series[i]));
    for (std::size_t i = 0; i < series.size(); ++i) series[i] = std::move(scratch.moved[i]);
}

}  // namespace

std::unique_ptr<TabPatientContainerNode> TabPatientListBuilder::Build(
    const std::vector<const TabSeriesContainerNode*>& series) const
{
    // The first entry decides the patient, so a null there ends the call, while later nulls are
    // skipped. The first series must also be linked up to a study and a patient.
    if (series.empty() || !series.front()) return nullptr;
    const TabStudyContainerNode* study = series.front()->FStudy;
    if (!study || !study->FPatient) return nullptr;
    // The views refer to the texts of the given series, which must stay unchanged during the call.
    // Only UIDs are collected: a series of another patient adds nothing unless its UID also occurs
    // under this one.
    std::unordered_set<std::string_view> wanted;
    for (const TabSeriesContainerNode* s : series)
        if (s) wanted.insert(s->GetField(kUid));

    // The whole patient is cloned first and then pruned, so the original tree stays untouched and
    // the parent links inside the copy are already right.
    auto copy = study->FPatient->Clone();
    for (auto& s : copy->FStudies) {
        auto& list = s->FSeriesList;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::unique_ptr<TabSeriesContainerNode>& node) {
                                      return !wanted.count(node->GetField(kUid));
                                  }),
                   list.end());
    }
    auto& studies = copy->FStudies;
    // Drops the studies that lost all their series, and also those that had none to begin with.
    studies.erase(std::remove_if(studies.begin(), studies.end(),
                                 [](const std::unique_ptr<TabStudyContainerNode>& s) { return s->FSeriesList.empty(); }),
                  studies.end());
    return copy;
}

bool TabPatientListSorter::NumberGreater(const std::string& a, const std::string& b)
{
    // Length decides first, so "10" is greater than "9" without any conversion to a number. Spaces
    // and leading zeros count as length: "010" is greater than "10".
    if (a.size() != b.size()) return a.size() > b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The explicit signed type gives the same order on platforms where plain char is unsigned;
        // bytes from 0x80 up rank below ASCII.
        const auto ca = static_cast<signed char>(a[i]);
        const auto cb = static_cast<signed char>(b[i]);
        if (ca != cb) return ca > cb;
    }
    return false;
}

void TabPatientListSorter::Sort(TabPatientList& list) const
{
    // Names compare as unsigned bytes, a prefix first. They are copied side
    // by side first, so that the comparisons do not visit the patients.
    struct Key {
        std::size_t offset;
        std::size_t length;
        std::unique_ptr<TabPatientContainerNode>* patient;
    };
    std::vector<Key> keys;
    keys.reserve(list.FPatients.size());
    std::string names;
    constexpr std::size_t kPatientsAhead = 8;
    for (std::size_t p = 0; p < list.FPatients.size(); ++p) {
        // Prefetching is only a hint and does not affect the result, but the expressions read the
        // list entry itself, hence the range check.
        if (p + kPatientsAhead < list.FPatients.size()) {
            __builtin_prefetch(&list.FPatients[p + kPatientsAhead]->GetField(kName));
            __builtin_prefetch(&list.FPatients[p + kPatientsAhead]->FStudies);
        }
        auto& patient = list.FPatients[p];
        const std::string& name = patient->GetField(kName);
        // An offset and not a view, because names may still reallocate while it grows. The pointer
        // to the list entry stays good, as the list is not resized before the sorted one replaces
        // it.
        keys.push_back(Key{names.size(), name.size(), &patient});
        names += name;
    }
    const std::string_view all(names);
    std::stable_sort(keys.begin(), keys.end(), [all](const Key& a, const Key& b) {
        return all.substr(a.offset, a.length) < all.substr(b.offset, b.length);
    });
    std::vector<std::unique_ptr<TabPatientContainerNode>> sorted;
    sorted.reserve(keys.size());
    // Empties the old entries in sorted order; the assignment below then replaces the list of
    // nulls.
    for (Key& key : keys) sorted.push_back(std::move(*key.patient));
    list.FPatients = std::move(sorted);

    // The series of large lists lie all over memory: the nodes of a study a
    // few places ahead are fetched while the current one is sorted.
    std::vector<TabStudyContainerNode*> studies;
    // Three studies per patient is only a starting size; the vector grows when there are more.
    studies.reserve(list.FPatients.size() * 3);
    for (std::size_t p = 0; p < list.FPatients.size(); ++p) {
        if (p + kPatientsAhead < list.FPatients.size()) {
            __builtin_prefetch(&list.FPatients[p + kPatientsAhead]->FStudies);
            if (p + 1 < list.FPatients.size()) __builtin_prefetch(list.FPatients[p + 1]->FStudies.data());
        }
        for (auto& study : list.FPatients[p]->FStudies) studies.push_back(study.get());
    }
    // Three steps ahead of each other: the study node, its array of series,
    // the series nodes (number and modality texts).
    constexpr std::size_t kAhead = 8;
    // At i = 0 this fetches study node 24, the series array of study 16 and the series nodes of
    // study 8. Each step reads what an earlier one fetched 8 turns before.
    auto prefetch = [&](std::size_t i) {
        if (i + 3 * kAhead < studies.size()) __builtin_prefetch(studies[i + 3 * kAhead]);
        if (i + 2 * kAhead < studies.size()) __builtin_prefetch(studies[i + 2 * kAhead]->FSeriesList.data());
        if (i + kAhead < studies.size())
            for (const auto& series : studies[i + kAhead]->FSeriesList) {
                __builtin_prefetch(&series->GetField(kSeriesNumber));
                __builtin_prefetch(&series->GetField(kModality));
            }
    };
    // Shared by all studies to save allocations; GroupByModality resets each buffer before using
    // it.
    SortScratch scratch;
    for (std::size_t i = 0; i < studies.size(); ++i) {
        prefetch(i);
        SortByNumber(studies[i]->FSeriesList);
        GroupByModality(*studies[i], scratch);
    }
}

namespace {

// The first child of a node with a given key text. Short child lists are
// searched in place; a longer one gets a hash index on its first search,
// which children added later join.
template <class Node>
class TabFirstByKey {
public:
    // Keeps a reference to the child list, so that list must outlive this object, and children may
    // only be appended while it is in use.
    TabFirstByKey(std::vector<std::unique_ptr<Node>>& children, std::int32_t key) : FChildren(children), FKey(key) {}

    Node* Find(std::string_view text)
    {
        // Up to 16 children are compared one by one; the first search with 17 or more builds the
        // index, which then serves all later searches.
        if (!FIndexed && FChildren.size() <= kScanLimit) {
            for (const auto& child : FChildren)
                if (child->GetField(FKey) == text) return child.get();
            return nullptr;
        }
        if (!FIndexed) {
            FIndex.reserve(FChildren.size() * 2);
            // try_emplace leaves an existing key alone, so among children with equal keys the
            // first one wins, just as in the scan.
            for (const auto& child : FChildren) FIndex.try_emplace(child->GetField(FKey), child.get());
            FIndexed = true;
        }
        auto found = FIndex.find(text);
        return found == FIndex.end() ? nullptr : found->second;
    }
    // Call after appending a child to the list.
    void Added(Node* child)
    {
        // Before the index exists nothing needs doing, since the scan or the later build sees the
        // new child in the list.
        if (FIndexed) FIndex.try_emplace(child->GetField(FKey), child);
    }

private:
    static constexpr std::size_t kScanLimit = 16;
    std::vector<std::unique_ptr<Node>>& FChildren;
    std::int32_t FKey;
    bool FIndexed = false;
    // Keys are texts of the nodes, which the join does not change.
    std::unordered_map<std::string_view, Node*> FIndex;
};

// The patient of the target that a patient without an ID joins: the first
// without an ID whose name and birth date are the same. Such patients are
// few, so they are looked for one by one.
TabPatientContainerNode* FindWithoutId(TabPatientList& target, const TabPatientContainerNode& patient)
{
    const std::string identity = patient.Identity();
    // The empty-ID test comes first and spares building a key for patients with an ID. Two
    // patients whose name and birth date are both empty also count as the same.
    for (const auto& held : target.FPatients)
        if (held && held->GetField(kId).empty() && held->Identity() == identity) return held.get();
    return nullptr;
}

}  // namespace

// Walks the source level by level. A patient, study or series unknown to the target is cloned
// whole; a known one keeps its own texts, apart from the modality list of a study, and only the
// level below is compared. A series already held gains image records only.
void TabPatientListJoinder::Join(TabPatientList& target, const TabPatientList& source) const
{
    using StudyIndex = TabFirstByKey<TabStudyContainerNode>;
    using SeriesIndex = TabFirstByKey<TabSeriesContainerNode>;
    using RecordIndex = std::unordered_set<const TabDICOMFileInfo*>;

    TabFirstByKey<TabPatientContainerNode> patients(target.FPatients, kId);
    // Keyed by target nodes and filled on first use, so untouched patients and studies cost
    // nothing. References to the values stay valid when an unordered_map grows.
    std::unordered_map<const TabPatientContainerNode*, StudyIndex> studyIndexes;
    std::unordered_map<const TabStudyContainerNode*, SeriesIndex> seriesIndexes;
    std::unordered_map<const TabSeriesContainerNode*, RecordIndex> recordIndexes;

    auto studiesOf = [&](TabPatientContainerNode* patient) -> StudyIndex& {
        return studyIndexes.try_emplace(patient, patient->FStudies, kUid).first->second;
    };
    auto seriesOf = [&](TabStudyContainerNode* study) -> SeriesIndex& {
        return seriesIndexes.try_emplace(study, study->FSeriesList, kUid).first->second;
    };
    auto recordsOf = [&](TabSeriesContainerNode* series) -> RecordIndex& {
        auto [it, added] = recordIndexes.try_emplace(series);
        // Only a newly made set is filled from the series; after that the loop below keeps it up
        // to date.
        if (added)
            for (const auto& r : series->FImages)
                if (r) it->second.insert(r.get());
        return it->second;
    };

    // Indexes, not iterators: the source may be the target itself.
    for (std::size_t pi = 0; pi < source.FPatients.size(); ++pi) {
        const TabPatientContainerNode& p = *source.FPatients[pi];
        // An empty ID is never looked up in the index, as that would join all patients without
        // one.
        TabPatientContainerNode* t = p.GetField(kId).empty() ? FindWithoutId(target, p) : patients.Find(p.GetField(kId));
        if (!t) {
            target.FPatients.push_back(p.Clone());
            patients.Added(target.FPatients.back().get());
            continue;
        }
        for (std::size_t si = 0; si < p.FStudies.size(); ++si) {
            const TabStudyContainerNode& s = *p.FStudies[si];
            StudyIndex& studies = studiesOf(t);
            TabStudyContainerNode* study = studies.Find(s.GetField(kUid));
            if (!study) {
                studies.Added(t->AddStudy(s.Clone()));
                continue;
            }
            for (std::size_t xi = 0; xi < s.FSeriesList.size(); ++xi) {
                const TabSeriesContainerNode& x = *s.FSeriesList[xi];
                SeriesIndex& series = seriesOf(study);
                TabSeriesContainerNode* held = series.Find(x.GetField(kUid));
                if (!held) {
                    series.Added(study->AddSeries(x.Clone()));
                    continue;
                }
                if (x.FImages.empty()) continue;
                RecordIndex& records = recordsOf(held);
                for (std::size_t ri = 0; ri < x.FImages.size(); ++ri) {
                    const TabImageRecord& record = x.FImages[ri];
                    // Records are told apart by address and not by content. When a list is joined
                    // to itself, each record of the held series is found here, so the loop does
                    // not feed on its own additions.
                    if (!record || records.count(record.get())) continue;
                    held->AddImage(record.Clone());
                    records.insert(held->FImages.back().get());
                }
            }
            // Only a study that was already held gets here. With "CT" listed and series CT and MR
            // the list becomes "CT,MR". An empty modality is found in any text and so is never
            // added.
            const std::string& listed = study->GetField(kModality);
            std::string modalities;
            bool changed = false;
            for (const auto& series : study->FSeriesList) {
                const std::string& modality = series->GetField(kModality);
                // The stored text is read until something is missing, and the growing copy from
                // then on, so an unchanged list is neither copied nor written.
                const std::string& current = changed ? modalities : listed;
                if (current.find(modality) != std::string::npos) continue;
                if (!changed) {
                    modalities = listed;
                    changed = true;
                }
                if (!modalities.empty()) modalities += ',';
                modalities += modality;
            }
            if (changed) study->SetField(kModality, modalities);
        }
    }
}

void TsgPatientListSetLocationStatus::Set(TabPatientList& list, std::int32_t value) const
{
    for (auto& patient : list.FPatients)
        for (auto& study : patient->FStudies)
            for (auto& series : study->FSeriesList) series->FLocationStatus = value;
}

void TabPatientListDateTimeConverter::Convert(TabPatientList& list) const
{
    auto date = [&](auto& container) {
        const std::string& text = container.GetField(kDate);
        // A slash in third place marks a date as converted, so a second run leaves "05/03/2024"
        // alone, while "20240305" goes to FormatDate. The length test guards the access to
        // text[2].
        if (text.empty() || (text.size() >= 3 && text[2] == '/')) return;
        container.SetField(kDate, FConverter.FormatDate(text, "dd/mm/yyyy"));
    };
    auto time = [&](auto& container) {
        const std::string& text = container.GetField(kTime);
        // The same test with a colon: "10:30:00" stays, "103000" is passed on.
        if (text.empty() || (text.size() >= 3 && text[2] == ':')) return;
        container.SetField(kTime, FConverter.FormatTime(text));
    };
    for (auto& patient : list.FPatients) {
        // Patients get only the date step, because their text 3 is the sex and not a time.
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

bool TabPatientListTools::HasSingleModality(const TabPatientList& list) const
{
    if (list.FPatients.size() != 1) return false;
    const TabPatientContainerNode& patient = *list.FPatients.front();
    // The first series of the first study supplies the text to compare with, so that study must
    // have one; later studies without series do not matter.
    if (patient.FStudies.empty() || patient.FStudies.front()->FSeriesList.empty()) return false;
    const std::string& modality = patient.FStudies.front()->FSeriesList.front()->GetField(kModality);
    for (const auto& study : patient.FStudies)
        for (const auto& series : study->FSeriesList)
            if (series->GetField(kModality) != modality) return false;
    return true;
}
