/*
 * Builds series, study and patient nodes that carry just the fields a test sets, and flattens a
 * whole list into one string, so a test can check a tree against a single literal. The builders
 * return unattached nodes that the caller owns and links into the study, patient and list itself.
 * Describe visits patients, studies and series in stored order, so a wrong order shows up in the
 * string as clearly as a wrong value.
 */
#pragma once
// Builders of small patient trees for the tree and list tool tests.

#include <memory>
#include <string>
#include <vector>

#include "records/patients/TabPatientList.h"

namespace testtree {

inline std::unique_ptr<TabSeriesContainerNode> Series(const std::string& uid, const std::string& number,
                                                      const std::string& modality, int records = 0)
{
    auto s = std::make_unique<TabSeriesContainerNode>(0, 0);
    s->SetField(0, number);
    s->SetField(1, uid);
    s->SetField(4, modality);
    for (int i = 0; i < records; ++i) {
        // The index keeps file names distinct within a series: uid 1.2 with two records gives
        // 1.2_0 and 1.2_1.
        auto r = std::make_unique<TabDICOMFileInfo>();
        r->FFileName.Set(uid + "_" + std::to_string(i));
        s->AddImage(TabImageRecord(std::move(r)));
    }
    return s;
}

inline std::unique_ptr<TabStudyContainerNode> Study(const std::string& uid, const std::string& modalities)
{
    auto s = std::make_unique<TabStudyContainerNode>();
    s->SetField(1, uid);
    s->SetField(4, modalities);
    return s;
}

inline std::unique_ptr<TabPatientContainerNode> Patient(const std::string& id, const std::string& name)
{
    auto p = std::make_unique<TabPatientContainerNode>();
    p->SetField(0, id);
    p->SetField(1, name);
    return p;
}

// "P(name)[S(uid:mods){series uid/number/modality#records ...}]" of a list.
inline std::string Describe(const TabPatientList& list)
{
    std::string out;
    for (const auto& p : list.FPatients) {
        out += p->GetField(0) + "(" + p->GetField(1) + ")[";
        for (const auto& s : p->FStudies) {
            out += s->GetField(1) + ":" + s->GetField(4) + "{";
            for (const auto& x : s->FSeriesList) {
                // The blank follows the last series too, so expected text reads like "1.2/1/CT#2
                // }".
                out += x->GetField(1) + "/" + x->GetField(0) + "/" + x->GetField(4) + "#" +
                       std::to_string(x->FImages.size()) + " ";
            }
            out += "}";
        }
        out += "]";
    }
    return out;
}

}  // namespace testtree
