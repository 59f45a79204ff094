#include "viewer/TabFirstReadJudge.h"

#include <functional>
#include <string_view>

#include "dicom/files/TanDicomFileObjectInfo.h"
#include "records/images/TabDICOMFileInfo.h"
#include "records/images/TabPixelLayout.h"
#include "records/images/TanImageDicomFileInfo.h"
#include "records/patients/TabPatientList.h"
#include "records/patients/TabTextTrim.h"

const std::string TabFirstReadJudge::kDiffersWith = "differs from its record, with ";
const std::string TabFirstReadJudge::kAnotherImageWhy = TabFirstReadJudge::kDiffersWith + "another image: ";

namespace {

// The names a file set's list gives `series`' images, trimmed, viewed where
// the list keeps them; none for another source's list (see AnotherImage).
struct ListedViews {
    std::string_view patientId, studyUid, seriesUid;
};

ListedViews ListedOf(const TabSeriesContainerNode* series)
{
    ListedViews listed;
    if (series == nullptr || series->FFileSetFolder.empty()) return listed;
    const TabStudyContainerNode* study = series->FStudy;
    const TabPatientContainerNode* patient = study ? study->FPatient : nullptr;
    if (patient) listed.patientId = TrimSpaces(patient->GetField(0));
    if (study) listed.studyUid = TrimSpaces(study->GetField(1));
    listed.seriesUid = TrimSpaces(series->GetField(1));
    return listed;
}

// Why the file's head as it now is (naming `patientId`, `studyUid` and
// `seriesUid`) shows another image than the record's: another patient,
// study or series than `listed` names (what its source verified
// at its read; the instance itself is the source's to check). "" when the
// same, or where either names none. Only a file set's list is compared: it
// was made from its files' own headers, trimmed as a head read trims them;
// another source's list is that source's word (an archive may keep a
// patient under another ID than the files carry), which a file's head
// cannot judge.
std::string AnotherImageThan(const ListedViews& listed, const std::string& patientId, const std::string& studyUid,
                             const std::string& seriesUid)
{
    const struct {
        const char* what;
        std::string_view was;
        const std::string& is;
    } names[] = {
        {"another patient's image: Patient ID", listed.patientId, patientId},
        {"another study's image: Study Instance UID", listed.studyUid, studyUid},
        {"another series' image: Series Instance UID", listed.seriesUid, seriesUid},
    };
    for (const auto& name : names) {
        if (name.was.empty() || name.is.empty() || name.was == name.is) continue;
        return TabFirstReadJudge::kDiffersWith + std::string(name.what) + " \"" + name.is + "\" (was \"" +
               std::string(name.was) + "\")";
    }
    return std::string();
}

// As above, for the names the record's list gives.
std::string AnotherImageThan(const TabDICOMFileInfo& record, const std::string& patientId,
                             const std::string& studyUid, const std::string& seriesUid)
{
    return AnotherImageThan(ListedOf(record.FSeries), patientId, studyUid, seriesUid);
}

}  // namespace

TabListedNames TabFirstReadJudge::ListedNames(const TabSeriesContainerNode* series)
{
    const ListedViews listed = ListedOf(series);
    return {std::string(listed.patientId), std::string(listed.studyUid), std::string(listed.seriesUid)};
}

std::string TabFirstReadJudge::AnotherImage(const TabListedNames& listed, QVN_dicom::TanDicomFileObjectInfo& rows)
{
    if (listed.patientId.empty() && listed.studyUid.empty() && listed.seriesUid.empty()) return std::string();
    const auto value = [&rows](const char* tag) {
        return rows.FindTopLevelTag(tag) < 0 ? std::string() : std::string(TrimSpaces(rows.GetValue()));
    };
    const std::string why = AnotherImageThan(ListedViews{listed.patientId, listed.studyUid, listed.seriesUid},
                                             value("(0010,0020)"), value("(0020,000D)"), value("(0020,000E)"));
    rows.SetRow(0);
    return why;
}

void TabFirstReadJudge::Keep(const std::string& key, std::shared_ptr<const TanImageDicomFileInfo> now,
                             const std::string& refused, const std::string& cause, bool saidChanged,
                             std::uint32_t epoch)
{
    if (FJudged.size() >= FKeptFiles && FJudged.find(key) == FJudged.end()) {
        // The records that did not take what is let go judge their files
        // anew.
        if (FLost.size() + FJudged.size() > FLostFiles) {
            FLost.clear();
            FLostBelow = FJudgements + 1;
        }
        for (const auto& [file, kept] : FJudged) FLost[std::hash<std::string>{}(file)] = kept.serial;
        FJudged.clear();
    }
    Judgement& judgement = FJudged[key];
    judgement = Judgement{};
    judgement.serial = ++FJudgements;
    judgement.epoch = epoch;
    judgement.now = std::move(now);
    judgement.refused = refused;
    judgement.cause = cause;
    judgement.saidChanged = saidChanged;
    FHeld.erase(key);
}

TabFirstReadJudge::Verdict TabFirstReadJudge::Consider(const std::string& key, const TabDICOMFileInfo& record,
                                                       std::int32_t pixelRepresentation, std::uint32_t shapedAt,
                                                       std::uint32_t epoch)
{
    Verdict verdict;
    if (!AnyJudged()) return verdict;
    const auto found = FJudged.find(key);
    if (found == FJudged.end()) {
        if (record.FLayoutCheckedAt < FLostBelow) {
            verdict.taking = Taking::Again;
        } else if (!FLost.empty()) {
            const auto lost = FLost.find(std::hash<std::string>{}(key));
            if (lost != FLost.end() && lost->second > record.FLayoutCheckedAt) verdict.taking = Taking::Again;
        }
        return verdict;
    }
    Judgement& judgement = found->second;
    verdict.judgement = &judgement;
    if (judgement.serial == record.FLayoutCheckedAt && judgement.epoch == epoch) {
        // The record took it through another request (the view of another
        // of its frames) after this one was shaped: this one is shaped again
        // as the record now lays its file out.
        verdict.reshape = shapedAt != judgement.serial && !record.FLayoutRefused;
        return verdict;
    }
    // Records were handed over since: this one may be new, made from the
    // file after it was judged, or one that was there before (one that took
    // it too: the views of all of a record's frames share it); either way
    // the file as it is now decides.
    if (judgement.epoch != epoch) {
        verdict.taking = Taking::Again;
        return verdict;
    }
    record.FLayoutCheckedAt = judgement.serial;
    std::string why = judgement.refused;
    if (why.empty() && judgement.now) {
        const TanImageDicomFileInfo::Identity& names = judgement.now->FIdentity;
        why = AnotherImageThan(record, names.patientId, names.study, names.series);
        // Asked about once for the judgement, by the source that said it.
        verdict.anotherImage = !why.empty() && judgement.saidChanged && !judgement.saidRefused;
    }
    if (why.empty() && judgement.now) {
        why = TakeLayout(record, pixelRepresentation, *judgement.now);
        if (!why.empty()) why = kAnotherImageWhy + why;
    }
    if (!why.empty()) {
        verdict.taking = Taking::Refused;
        // The cause the judgement kept (a head that does not read, without
        // the reader's words); a value that differs names itself and the
        // record's, and is its own cause.
        verdict.cause = judgement.cause.empty() ? why : judgement.cause;
        verdict.why = std::move(why);
        return verdict;
    }
    record.FLayoutRefused = false;
    record.FLayoutRefusal.clear();
    record.FLayoutChecked = true;
    verdict.taking = Taking::Taken;
    return verdict;
}

TabFirstReadJudge::HeadCheck TabFirstReadJudge::CheckHead(const TsgDICOMFileInfoWithPixelRepresentation& record,
                               const TabHeadImage& head,
                                                          const std::uint8_t* bytes, std::size_t count,
                                                          std::uint64_t at, std::uint64_t judgeBytes,
                                                          std::string& why)
{
    why.clear();
    if (head.status == TabHeadImage::Status::Unusual && !head.why.empty()) {
        // A head the data set's reader does not read either, for a cause the
        // walk names (its record was not made from it): refused by it.
        why = head.why;
        return HeadCheck::Refused;
    }
    if (head.status == TabHeadImage::Status::Cut && !HoldsPixelDataPlace(record, at + count)) {
        // Bytes that end before the Pixel Data where the record says it
        // lies (a head past the judging bound, or a file cut short) still
        // tell who the image is and the fields they reach: one that differs
        // refuses the file, as a judgement of it would. What they do not
        // reach is no difference.
        why = AnotherImageThan(record, head.patientId, head.study, head.series);
        if (why.empty()) {
            why = CompareFieldsRead(record, head);
            if (!why.empty()) why = kAnotherImageWhy + why;
        }
        // A value the record does not know and the walk cannot reach (it
        // cannot go on past these bytes) is not assumed.
        if (why.empty() && head.resumeAt == 0 && record.HasFrameTables() && record.FPixelRepresentation < 0 &&
            head.pixelRepresentationRead < 0)
            why = "has its Pixel Representation past the " + std::to_string(judgeBytes >> 20) +
                  " MiB read of its head";
        // Otherwise the walk goes on past these bytes, or they are all it
        // has: what it read is learnt once the head holds.
        return why.empty() ? HeadCheck::GoesOn : HeadCheck::Refused;
    }
    // Bytes that hold that place and still end the step-over inside an
    // element show a head the record was not made from.
    // The record's pixel representation is its series' first image's (the
    // whole series is drawn with it): a file of its own that differs is not
    // another image, so it is not compared here.
    if (HeadImageHolds(record, -1, head, bytes, count, at) &&
        AnotherImageThan(record, head.patientId, head.study, head.series).empty())
        return HeadCheck::Holds;
    // Another image, one laid out otherwise, or a head the step-over cannot
    // read: judged as a file said changed is.
    return HeadCheck::Judge;
}

std::optional<std::uint64_t> TabFirstReadJudge::HeadEnd(const TabDICOMFileInfo& record)
{
    if (!record.HasFrameTables() || record.FFrameCount < 1) return std::nullopt;
    const std::uint64_t first = record.FFrameOffsets[0];
    if (record.FCompression == 0) return first;
    const std::uint64_t lead = FragmentLead(record);
    if (first < lead) return std::nullopt;
    return first - lead + 8;
}

bool TabFirstReadJudge::HoldsPixelDataPlace(const TabDICOMFileInfo& record, std::uint64_t count)
{
    const std::optional<std::uint64_t> end = HeadEnd(record);
    return end && *end <= count;
}

std::string TabFirstReadJudge::TablesKey(const TabDICOMFileInfo& record)
{
    std::string key = std::to_string(record.FFrameCount);
    if (record.HasFrameTables() && record.FFrameCount > 0)
        key += "," + std::to_string(record.FFrameOffsets[0]) + "," + std::to_string(record.FFrameSizes[0]) + "," +
               std::to_string(record.FFrameOffsets[record.FFrameCount - 1]);
    return key;
}

void TabFirstReadJudge::KeepHeld(const std::string& key, Held held)
{
    if (FHeld.size() >= FKeptFiles) FHeld.clear();
    FHeld[key] = std::move(held);
}

const TabFirstReadJudge::Held* TabFirstReadJudge::FindHeld(const std::string& key) const
{
    if (FHeld.empty()) return nullptr;
    const auto found = FHeld.find(key);
    return found == FHeld.end() ? nullptr : &found->second;
}
