/*
 * Builds small patient trees with the testtree helpers, runs one tool on them and compares the
 * outcome, mostly as one line of text covering order and contents. Fields are reached by index:
 * patient 0 is the ID, 1 the name, 2 the birth date; study 1 and series 1 are the keys a join
 * compares, study 4 is the modality list, series 0 the number, series 4 the modality. Parents own
 * their children while FPatient, FStudy and FSeries point back up, so both directions are checked.
 * Joins are compared with a plain reference on random trees too.
 */
#include "records/patients/TabPatientListTools.h"

#include <gtest/gtest.h>

#include <random>

#include "PatientListTestTree.h"

namespace {

using namespace testtree;

// The study key is derived from the patient ID, so two patients made with the same ID also get the
// same study key ("STP" for "P"). The join tests rely on that to make studies meet; a test that
// needs separate studies has to overwrite field 1. The series are moved out of the argument.
std::unique_ptr<TabPatientContainerNode> OneStudyPatient(const std::string& id, const std::string& name,
                                                         const std::string& modalities,
                                                         std::vector<std::unique_ptr<TabSeriesContainerNode>> series)
{
    auto p = Patient(id, name);
    auto s = Study("ST" + id, modalities);
    for (auto& x : series) s->AddSeries(std::move(x));
    p->AddStudy(std::move(s));
    return p;
}

// The compare is by byte value, so "A" (65) comes before "a" (97) and "a" before "b" (98), which
// turns b, A, a into the order 2 3 1.
TEST(TabPatientListTools, SortPatientsByNameKeepingEqualOrder)
{
    struct Case {
        std::vector<std::string> names;
        std::string sorted;  // the IDs in the sorted order
    };
    const Case cases[] = {
        {{"b", "A", "a"}, "2 3 1 "},
        {{"SMITH", "DOE", "SMITH", "DOE", "ABEL"}, "5 2 4 1 3 "},  // equal names keep their order
        {{"b", "b", "a"}, "3 1 2 "},
        {{"AB", "A", "", "\xC4"}, "3 2 1 4 "},  // prefix smaller, bytes unsigned
    };
    for (const Case& c : cases) {
        TabPatientList list;
        // The ID is the 1-based input position, so the IDs read after sorting spell out the
        // permutation and show whether equal names changed places.
        for (std::size_t i = 0; i < c.names.size(); ++i)
            list.FPatients.push_back(Patient(std::to_string(i + 1), c.names[i]));
        TabPatientListTools().Sort(list);
        std::string ids;
        for (const auto& p : list.FPatients) ids += p->GetField(0) + " ";
        EXPECT_EQ(ids, c.sorted);
    }
}

// Series are grouped in the order in which the study's modality list names them, and sorted by
// number inside each group. With the list "MR,CT," the series CT1 MR2 CT3 OT1 become MR2 CT1 CT3
// OT1: MR is named first, and OT, which is not named, comes last. With an empty list the number
// alone decides.
TEST(TabPatientListTools, SortSeriesByNumberThenModality)
{
    struct Case {
        std::string modalities;
        std::vector<std::pair<std::string, std::string>> series;  // number, modality
        std::string sorted;                                      // "modality number " ...
    };
    // In the lists without commas the tenth character is skipped. "MR", eight blanks and "CT" give
    // the tokens "MR" with seven blanks, and "CT". A series of plain "MR" does not equal the
    // padded token, so it stays behind CT; in the next case the series carries the same padding
    // and is grouped first. "CT,CT" shows that naming a modality twice does not double its series.
    const Case cases[] = {
        {"CT", {{"10", "CT"}, {"2", "CT"}, {"1", "CT"}, {"11", "CT"}}, "CT1 CT2 CT10 CT11 "},
        {"CT", {{"10", "CT"}, {"02", "CT"}, {"1", "CT"}}, "CT1 CT02 CT10 "},
        {"CT,MR", {{"1", "MR"}, {"2", "CT"}, {"1", "CT"}}, "CT1 CT2 MR1 "},
        // A series of no listed modality stays, after the grouped ones.
        {"CT", {{"1", "MR"}, {"2", "CT"}, {"1", "CT"}}, "CT1 CT2 MR1 "},
        {"", {{"3", "MR"}, {"2", "CT"}, {"1", "US"}}, "US1 CT2 MR3 "},
        {"CT\\MR", {{"2", "MR"}, {"1", "CT"}}, "CT1 MR2 "},
        {"MR,CT,", {{"1", "CT"}, {"2", "MR"}, {"3", "CT"}, {"1", "OT"}}, "MR2 CT1 CT3 OT1 "},
        // Without commas the list is cut every 10 characters into 9-character tokens.
        {"MR        CT", {{"1", "CT"}, {"2", "MR"}}, "CT1 MR2 "},
        {"MR       XCT", {{"1", "CT"}, {"2", "MR       "}}, "MR       2 CT1 "},
        {"CT,CT", {{"2", "CT"}, {"1", "CT"}}, "CT1 CT2 "},
        {"CT", {{"2", "CT"}, {"\x80", "CT"}, {"1", "CT"}}, "CT\x80 CT1 CT2 "},  // signed characters
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<TabSeriesContainerNode>> series;
        for (std::size_t i = 0; i < c.series.size(); ++i)
            series.push_back(Series("U" + std::to_string(i), c.series[i].first, c.series[i].second));
        TabPatientList list;
        list.FPatients.push_back(OneStudyPatient("1", "A", c.modalities, std::move(series)));
        TabPatientListTools().Sort(list);
        std::string order;
        const auto& study = list.FPatients[0]->FStudies[0];
        for (const auto& x : study->FSeriesList) {
            order += x->GetField(4) + x->GetField(0) + " ";
            // Sorting moves the series inside the study's list, and each must still point back to
            // that study.
            EXPECT_EQ(x->FStudy, study.get());
        }
        EXPECT_EQ(order, c.sorted) << c.modalities;
    }
}

// Numbers do not compare as plain text, which would put "10" before "9" and "02" before "1". The
// compare is strict: "5" is not greater than "5", and the empty text is smaller than "0".
TEST(TabPatientListTools, SeriesNumberOrder)
{
    struct Case {
        const char* a;
        const char* b;
        bool greater;
    };
    const Case cases[] = {
        {"10", "9", true}, {"9", "10", false}, {"02", "1", true}, {"02", "10", false},
        {"5", "5", false}, {"\x80", "1", false}, {"", "0", false}, {"0", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(TabPatientListSorter::NumberGreater(c.a, c.b), c.greater) << c.a << " " << c.b;
}

TEST(TabPatientListTools, JoinAddsOnlyWhatIsNew)
{
    TabPatientList tab;
    {
        std::vector<std::unique_ptr<TabSeriesContainerNode>> s;
        s.push_back(Series("X1", "1", "CT", 2));
        tab.FPatients.push_back(OneStudyPatient("P1", "DOE", "CT", std::move(s)));
    }
    TabPatientList reply;
    {
        std::vector<std::unique_ptr<TabSeriesContainerNode>> s;
        s.push_back(Series("X1", "1", "CT", 3));  // records of a known series are added
        s.push_back(Series("X2", "2", "MR", 1));
        // The patient and its study STP1 are already in the tab, so the name "CHANGED" and the
        // modality list "IGNORED" must not get across. The tab's list grows from the modality of
        // the added series instead, from "CT" to "CT,MR".
        auto p = OneStudyPatient("P1", "CHANGED", "IGNORED", std::move(s));
        auto second = Study("NEW", "US");
        second->AddSeries(Series("X3", "1", "US", 1));
        p->AddStudy(std::move(second));
        reply.FPatients.push_back(std::move(p));
        reply.FPatients.push_back(Patient("P2", "ROE"));
    }
    // The reply is described before the join to show afterwards that the join only read it and
    // moved nothing out.
    const std::string replyBefore = Describe(reply);
    TabPatientListTools().Join(tab, reply);
    // X1 ends with 5 records, the 2 it had and the 3 of the reply. X2, the study NEW and the
    // patient P2 are new at their own level and come across whole.
    EXPECT_EQ(Describe(tab), "P1(DOE)[STP1:CT,MR{X1/1/CT#5 X2/2/MR#1 }NEW:US{X3/1/US#1 }]P2(ROE)[]");
    EXPECT_EQ(Describe(reply), replyBefore);

    // Everything added is a copy pointing into the tab's tree.
    const auto& p1 = tab.FPatients[0];
    for (const auto& s : p1->FStudies) {
        EXPECT_EQ(s->FPatient, p1.get());
        for (const auto& x : s->FSeriesList) {
            EXPECT_EQ(x->FStudy, s.get());
            for (const auto& r : x->FImages) EXPECT_EQ(r->FSeries, x.get());
        }
    }
    // Clearing the reply destroys its nodes; the tab must read the same afterwards, which it could
    // not do reliably if it shared any of them.
    reply.Clear();
    EXPECT_EQ(Describe(tab), "P1(DOE)[STP1:CT,MR{X1/1/CT#5 X2/2/MR#1 }NEW:US{X3/1/US#1 }]P2(ROE)[]");

    // Joining again adds records again (they are other objects), nothing else.
    TabPatientList same;
    TabPatientListTools().Join(same, tab);
    EXPECT_EQ(Describe(same), Describe(tab));
    // Target and source are the same list here. Records are told apart by object and not by
    // content, so each one is found in its own series and the counts do not double.
    TabPatientListTools().Join(tab, tab);  // the very records are already there
    EXPECT_EQ(Describe(same), Describe(tab));
}

// The target starts empty, so the first "P" is appended during the join and the second "P" has to
// find it there. A lookup prepared once from the target and not extended while appending would
// leave two patients.
TEST(TabPatientListTools, JoinFindsPatientsAppendedInTheSameJoin)
{
    TabPatientList tab;
    TabPatientList reply;
    for (int i = 0; i < 2; ++i) {
        std::vector<std::unique_ptr<TabSeriesContainerNode>> s;
        s.push_back(Series("X" + std::to_string(i), std::to_string(i), i ? "MR" : "CT", 1));
        auto p = OneStudyPatient("P", "N" + std::to_string(i), "", std::move(s));
        reply.FPatients.push_back(std::move(p));
    }
    TabPatientListTools().Join(tab, reply);
    // The first name, N0, wins. Both studies came with an empty modality list, yet the result is
    // "CT,MR": the list is completed from all series of the joined study, not just from X1 that
    // was added last.
    EXPECT_EQ(Describe(tab), "P(N0)[STP:CT,MR{X0/0/CT#1 X1/1/MR#1 }]");
}

// Patients without an ID are one patient only when name and birth date are
// the same too; patients with an ID join by the ID alone.
TEST(TabPatientListTools, JoinKeepsPatientsWithoutAnIdApartByNameAndBirthDate)
{
    // The first two entries agree in name and birth date and join; the third differs by its birth
    // date. The entry with neither ID, name nor date stands alone, and DOE without an ID does not
    // join DOE with ID1. The last two share ID1 and join in spite of different names and dates.
    const struct {
        const char* id;
        const char* name;
        const char* birth;
    } people[] = {
        {"", "Anonymized", ""},          {"", "Anonymized", ""},      {"", "Anonymized", "19600101"},
        {"", "", ""},                    {"", "DOE", ""},             {"ID1", "DOE", ""},
        {"ID1", "Another name", "19990101"},
    };
    TabPatientList reply;
    int n = 0;
    for (const auto& p : people) {
        std::vector<std::unique_ptr<TabSeriesContainerNode>> s;
        s.push_back(Series("X" + std::to_string(n), "1", "CT", 1));
        auto patient = OneStudyPatient(p.id, p.name, "CT", std::move(s));
        // A study of its own each.
        patient->FStudies[0]->SetField(1, "ST" + std::to_string(n++));
        patient->SetField(2, p.birth);
        reply.FPatients.push_back(std::move(patient));
    }
    TabPatientList tab;
    TabPatientListTools().Join(tab, reply);
    std::vector<std::pair<std::string, std::size_t>> joined;
    for (const auto& p : tab.FPatients) joined.emplace_back(p->GetField(0) + "/" + p->GetField(1) + "/" + p->GetField(2), p->FStudies.size());
    EXPECT_EQ(joined, (std::vector<std::pair<std::string, std::size_t>>{{"/Anonymized/", 2},
                                                                       {"/Anonymized/19600101", 1},
                                                                       {"//", 1},
                                                                       {"/DOE/", 1},
                                                                       {"ID1/DOE/", 2}}));
}

// The joining rules applied with linear searches, as a reference.
void ReferenceJoin(TabPatientList& target, const TabPatientList& source)
{
    // Each level takes the first match, so when the target itself holds duplicates the later ones
    // receive nothing.
    for (const auto& p : source.FPatients) {
        TabPatientContainerNode* t = nullptr;
        for (const auto& c : target.FPatients)
            if (c->Identity() == p->Identity()) {
                t = c.get();
                break;
            }
        // A new patient is cloned whole and not looked into: duplicate studies or series inside it
        // stay, and its modality lists stay as they came. Only later patients of the same identity
        // are merged into it level by level.
        if (!t) {
            target.FPatients.push_back(p->Clone());
            continue;
        }
        for (const auto& s : p->FStudies) {
            TabStudyContainerNode* u = nullptr;
            for (const auto& c : t->FStudies)
                if (c->GetField(1) == s->GetField(1)) {
                    u = c.get();
                    break;
                }
            // A new study is likewise copied as it is; the continue also skips the modality update
            // below.
            if (!u) {
                t->AddStudy(s->Clone());
                continue;
            }
            for (const auto& x : s->FSeriesList) {
                TabSeriesContainerNode* v = nullptr;
                for (const auto& c : u->FSeriesList)
                    if (c->GetField(1) == x->GetField(1)) {
                        v = c.get();
                        break;
                    }
                if (!v) {
                    u->AddSeries(x->Clone());
                    continue;
                }
                for (const auto& r : x->FImages) {
                    if (!r) continue;
                    // Records are compared by address. Two records with equal content are
                    // different ones and both are kept.
                    bool there = false;
                    for (const auto& h : v->FImages) there = there || h.get() == r.get();
                    if (!there) v->AddImage(r.Clone());
                }
            }
            // The list is completed from all series of the study, in their order. A modality
            // counts as listed when its text occurs anywhere in the list, so an empty modality,
            // which is found at position 0 even in an empty list, is never added. "CT" with the
            // series CT, MR and one without modality becomes "CT,MR".
            std::string list = u->GetField(4);
            for (const auto& c : u->FSeriesList)
                if (list.find(c->GetField(4)) == std::string::npos) list += (list.empty() ? "" : ",") + c->GetField(4);
            u->SetField(4, list);
        }
    }
}

void RandomList(TabPatientList& list, std::mt19937& rng, int patients)
{
    // Gives 0 to n - 1, so n must be above zero.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* modalities[] = {"CT", "MR", "US", "CR", ""};
    for (int i = 0; i < patients; ++i) {
        // Some patients without an ID.
        const int id = pick(patients + 2);
        // With 6 patients the draw is 0 to 7, and 6 and 7 stand for no ID. The names come from
        // only five values, so patients without an ID sometimes agree and join.
        auto p = Patient(id < patients ? "P" + std::to_string(id) : std::string(), "N" + std::to_string(pick(5)));
        // Counting down to 0 inclusive gives 1 to 3 studies, and the loop below 1 to 4 series. The
        // keys come from pools of four and five values on purpose small enough to repeat, even
        // inside one patient.
        for (int s = pick(3); s >= 0; --s) {
            auto study = Study("S" + std::to_string(pick(4)), pick(2) ? "CT" : "");
            for (int x = pick(4); x >= 0; --x)
                study->AddSeries(Series("X" + std::to_string(pick(5)), std::to_string(pick(12)), modalities[pick(5)], pick(3)));
            p->AddStudy(std::move(study));
        }
        list.FPatients.push_back(std::move(p));
    }
}

TEST(TabPatientListTools, JoinGivesTheResultsOfLinearSearches)
{
    // The fixed seed repeats the same number sequence on each run. The order in which the
    // arguments of one Series call draw their numbers is up to the compiler, so trees may differ
    // between builds, but both joins always see the same source.
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        TabPatientList a, b, source;
        RandomList(a, rng, 6);
        RandomList(source, rng, 6);
        // The reference gets its own copy of the target, since both joins change the list they are
        // given.
        for (const auto& p : a.FPatients) b.FPatients.push_back(p->Clone());
        ReferenceJoin(b, source);
        TabPatientListTools().Join(a, source);
        EXPECT_EQ(Describe(a), Describe(b)) << round;
    }
}

TEST(TabPatientListTools, JoinIntoEmptyListCopiesEverything)
{
    TabPatientList source;
    std::mt19937 rng(3);
    RandomList(source, rng, 5);
    TabPatientList target;
    TabPatientListTools().Join(target, source);
    // Patients of the same ID merge into the first.
    TabPatientList expected;
    ReferenceJoin(expected, source);
    EXPECT_EQ(Describe(target), Describe(expected));
    // Equal text alone would also come from shared nodes, so the addresses are compared as well.
    for (std::size_t i = 0; i < target.FPatients.size(); ++i)
        for (const auto& p : source.FPatients) EXPECT_NE(target.FPatients[i].get(), p.get());
}

TEST(TabPatientListTools, BuildFromSeries)
{
    auto patient = Patient("P", "N");
    auto s1 = Study("1", "CT");
    s1->AddSeries(Series("A", "1", "CT", 1));
    // AddSeries returns a plain pointer to the stored series. It stays valid when the study is
    // moved into the patient below, because moving a unique_ptr does not move the node.
    TabSeriesContainerNode* b = s1->AddSeries(Series("B", "2", "CT", 2));
    auto s2 = Study("2", "CT");
    TabSeriesContainerNode* c = s2->AddSeries(Series("C", "1", "CT"));
    patient->AddStudy(std::move(s1));
    patient->AddStudy(std::move(s2));

    TabPatientListTools tools;
    // No series means no patient: the result is null, not an empty patient.
    EXPECT_EQ(tools.BuildFromSeries({}), nullptr);
    auto built = tools.BuildFromSeries({b});
    ASSERT_NE(built, nullptr);
    TabPatientList list;
    list.FPatients.push_back(std::move(built));
    // Only the way from the patient down to the named series is built: A, of the same study, is
    // left out, while B brings its two records.
    EXPECT_EQ(Describe(list), "P(N)[1:CT{B/2/CT#2 }]");
    EXPECT_EQ(list.FPatients[0]->FStudies[0]->FSeriesList[0]->FImages[0]->FSeries,
              list.FPatients[0]->FStudies[0]->FSeriesList[0].get());

    // A series named twice, and one of each study.
    list.Clear();
    list.FPatients.push_back(tools.BuildFromSeries({c, b, c}));
    // C is named twice but appears once, and study 1 comes before study 2 although C was named
    // first.
    EXPECT_EQ(Describe(list), "P(N)[1:CT{B/2/CT#2 }2:CT{C/1/CT#0 }]");

    // A series without a study gives no patient.
    auto loose = Series("L", "1", "CT");
    EXPECT_EQ(tools.BuildFromSeries({loose.get()}), nullptr);
}

TEST(TabPatientListTools, ConvertDatesTimes)
{
    struct Case {
        const char* date;
        const char* time;
        const char* shownDate;
        const char* shownTime;
    };
    const Case cases[] = {
        {"19600102", "143005", "02/01/1960", "14:30:05"},
        {"02/01/1960", "14:30:05", "02/01/1960", "14:30:05"},
        {"", "", "", ""},
        {"1960", "14", "1960", "14:00:00"},
        {"200503", "1", "200503", "01:00:00"},
        {"20", "14:", "20", "14:"},
        {"ab/cd", "ab:cd", "ab/cd", "ab:cd"},  // already in display form by the third character
    };
    // The same text goes into patient, study and series, so one row checks the conversion at all
    // three levels. A date that is neither eight digits nor in display form stays as it is,
    // whereas a short time is filled up: "14" becomes "14:00:00". "14:" already has its colon as
    // third character and is left alone.
    for (const Case& c : cases) {
        TabPatientList list;
        auto p = Patient("P", "N");
        p->SetField(2, c.date);
        auto study = Study("S", "CT");
        study->SetField(2, c.date);
        study->SetField(3, c.time);
        auto series = Series("X", "1", "CT");
        series->SetField(2, c.date);
        series->SetField(3, c.time);
        study->AddSeries(std::move(series));
        p->AddStudy(std::move(study));
        list.FPatients.push_back(std::move(p));
        TabPatientListTools().ConvertDatesTimes(list);
        const auto& pp = list.FPatients[0];
        EXPECT_EQ(pp->GetField(2), c.shownDate) << c.date;
        EXPECT_EQ(pp->FStudies[0]->GetField(2), c.shownDate) << c.date;
        EXPECT_EQ(pp->FStudies[0]->GetField(3), c.shownTime) << c.time;
        EXPECT_EQ(pp->FStudies[0]->FSeriesList[0]->GetField(2), c.shownDate) << c.date;
        EXPECT_EQ(pp->FStudies[0]->FSeriesList[0]->GetField(3), c.shownTime) << c.time;
    }
}

TEST(TabPatientListTools, LocationStatusAndSingleModality)
{
    // Series go to the two studies in turn, so {"CT", "CT", "MR"} puts CT and MR into the first
    // study and {"CT", "MR", "CT"} puts the odd one into the second. A difference has to be found
    // both within a study and across studies.
    auto make = [](std::vector<std::string> modalities) {
        auto list = std::make_unique<TabPatientList>();
        auto p = Patient("P", "N");
        auto s1 = Study("1", "");
        auto s2 = Study("2", "");
        for (std::size_t i = 0; i < modalities.size(); ++i)
            (i % 2 ? s2 : s1)->AddSeries(Series("X" + std::to_string(i), "1", modalities[i]));
        p->AddStudy(std::move(s1));
        p->AddStudy(std::move(s2));
        list->FPatients.push_back(std::move(p));
        return list;
    };
    TabPatientListTools tools;
    EXPECT_TRUE(tools.HasSingleModality(*make({"CT", "CT", "CT"})));
    EXPECT_FALSE(tools.HasSingleModality(*make({"CT", "MR", "CT"})));
    EXPECT_FALSE(tools.HasSingleModality(*make({"CT", "CT", "MR"})));
    EXPECT_FALSE(tools.HasSingleModality(*make({})));
    auto two = make({"CT"});
    two->FPatients.push_back(Patient("Q", "M"));
    // The second patient has no series at all, yet a list of two patients is never of a single
    // modality.
    EXPECT_FALSE(tools.HasSingleModality(*two));
    EXPECT_FALSE(tools.HasSingleModality(TabPatientList()));

    // CT and US land in the first study and MR in the second, so the status must reach past the
    // first study.
    auto list = make({"CT", "MR", "US"});
    tools.SetLocationStatus(*list, 0);
    for (const auto& s : list->FPatients[0]->FStudies)
        for (const auto& x : s->FSeriesList) EXPECT_EQ(x->FLocationStatus, 0);
}

}  // namespace
