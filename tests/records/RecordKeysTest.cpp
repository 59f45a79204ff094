// Records made from files: keys, their order and defaults, number keys,
// character sets, the SR verification date-time, getters and counts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "RecordsTestSupport.h"
#include "dicom/elements/TanDDESet.h"
#include "dicom/elements/TanItems.h"
#include "dicom/encoding/iDDEFactory.h"
#include "records/filesets/TanPatientIE.h"

using namespace QVN_dicom;
using namespace records_test;

namespace {

// Nearly all files here carry this SOP class, even those that overlay, curve or plan records are
// made from; the record class used, not the file's SOP class, decides the type text.
const std::string kCT = "1.2.840.10008.5.1.4.1.1.2";

// Lists tags in stored order without sorting them, so comparing the result checks the order of the
// keys as well as which ones exist.
std::vector<std::uint32_t> Tags(const TanDirectoryRecord& r)
{
    std::vector<std::uint32_t> tags;
    for (int i = 0; i < r.Elements()->Count(); ++i) tags.push_back(r.Elements()->At(i)->Tag());
    return tags;
}

// Null means the key is absent, which the tests keep apart from a key that is present with length
// 0. The pointer leads into the record's elements, so with a temporary record it may be used only
// within the same full expression.
const iDDE* Key(const TanDirectoryRecord& r, std::uint32_t tag) { return r.Elements()->Find(tag); }

}  // namespace

// The file also holds (0010,0010), which must not reach the image record: a record takes over its
// own keys and not whatever the file contains.
TEST(RecordKeys, ImageRecordElementsStandInTagOrder)
{
    auto file = MakeFile(kCT, "1.2.3.4", {{0x00080008, "ORIGINAL\\PRIMARY"}, {0x00080012, "20200101"},
                                          {0x00080013, "101010"}, {0x00200013, "17"}, {0x00100010, "X"}});
    TanImageIE image(*file, "PT0\\IM1");
    EXPECT_EQ(Tags(image), (std::vector<std::uint32_t>{0x00041400, 0x00041410, 0x00041420, 0x00041430, 0x00041500,
                                                        0x00041510, 0x00041511, 0x00041512, 0x00080008, 0x00080012,
                                                        0x00080013, 0x00200013}));
    EXPECT_EQ(image.KeyText(0x00041430), "IMAGE");
    EXPECT_EQ(image.GetReferencedFileID(), "PT0\\IM1");
    EXPECT_EQ(image.GetReferencedSOPClassUID(), kCT);
    EXPECT_EQ(image.GetReferencedSOPInstanceUID(), "1.2.3.4");
    // This value comes from the file's meta elements, where MakeFile puts the same transfer syntax
    // for every file it makes.
    EXPECT_EQ(image.KeyText(0x00041512), "1.2.840.10008.1.2.1");
    EXPECT_EQ(image.KeyText(0x00080008), "ORIGINAL\\PRIMARY");
    EXPECT_EQ(image.GetInstanceCreationTime(), "101010");
    EXPECT_EQ(image.InstanceNumber(), 17);
    EXPECT_EQ(Key(image, 0x00041410)->GetUShort(), 0xFFFF);
    EXPECT_EQ(Key(image, 0x00041500)->VRText(), "CS");
}

// Three outcomes for elements the file lacks: (0008,0008) is left out, (0020,0013) is made with
// the value 1, and the creation date and time are made empty.
TEST(RecordKeys, ImageWithoutTypeOrNumberGetsTheDefaults)
{
    auto file = MakeFile(kCT, "1.2.3.4", {});
    TanImageIE image(*file, "IM1");
    EXPECT_EQ(Key(image, 0x00080008), nullptr);
    ASSERT_NE(Key(image, 0x00200013), nullptr);
    EXPECT_EQ(Key(image, 0x00200013)->ByteLength(), 2u);  // "1" and its pad
    EXPECT_EQ(image.KeyText(0x00200013), "1");
    EXPECT_EQ(image.InstanceNumber(), 1);
    ASSERT_NE(Key(image, 0x00080012), nullptr);
    EXPECT_EQ(Key(image, 0x00080012)->ByteLength(), 0u);
    EXPECT_EQ(Key(image, 0x00080013)->ByteLength(), 0u);
}

TEST(RecordKeys, EachTypeHasItsTypeTextAndNumberKey)
{
    // Different values in the four number elements show which one a record type reads: 7, 3, 4 or
    // 5. With equal values a type that took the wrong element would still pass.
    auto file = MakeFile(kCT, "1.2.3", {{0x00200013, "7"}, {0x00200022, "3"}, {0x00200024, "4"}, {0x00200026, "5"}});
    using Make = std::function<std::unique_ptr<TanInstance>()>;
    struct Case {
        const char* type;
        // Construction is put off until the loop calls this, so each record is made under its own
        // trace and freed before the next case.
        Make make;
        int number;
    };
    const TanDicomFileObject& f = *file;
    const Case cases[] = {
        {"IMAGE", [&] { return std::make_unique<TanImageIE>(f, "A"); }, 7},
        {"OVERLAY", [&] { return std::make_unique<TanOverlayIE>(f, "A"); }, 3},
        {"MODALITY LUT", [&] { return std::make_unique<TanModalityLutIE>(f, "A"); }, 5},
        {"VOI LUT", [&] { return std::make_unique<TanVoiLutIE>(f, "A"); }, 5},
        {"CURVE", [&] { return std::make_unique<TanCurveIE>(f, "A"); }, 4},
        {"STORED PRINT", [&] { return std::make_unique<TanStoredPrintIE>(f, "A"); }, 7},
        {"RT DOSE", [&] { return std::make_unique<TanRtDoseIE>(f, "A"); }, 7},
        {"RT STRUCTURE SET", [&] { return std::make_unique<TanRtStructureSetIE>(f, "A"); }, 7},
        {"RT PLAN", [&] { return std::make_unique<TanRtPlanIE>(f, "A"); }, 7},
        {"RT TREAT RECORD", [&] { return std::make_unique<TanRtTreatmentRecordIE>(f, "A"); }, 7},
        {"PRESENTATION", [&] { return std::make_unique<TanPresentationIE>(f, "A"); }, 7},
        {"WAVEFORM", [&] { return std::make_unique<TanWaveformIE>(f, "A"); }, 7},
        {"SR DOCUMENT", [&] { return std::make_unique<TanSrDocumentIE>(f, "A"); }, 7},
        {"KEY OBJECT DOC", [&] { return std::make_unique<TanKeyObjectDocIE>(f, "A"); }, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto record = c.make();
        EXPECT_EQ(record->KeyText(0x00041430), c.type);
        EXPECT_EQ(std::string(RecordTypeText(record->Kind())), c.type);
        EXPECT_EQ(record->InstanceNumber(), c.number);
        // Keys in ascending tag order after the four leading elements.
        const auto tags = Tags(*record);
        // Writing i + 1 on the left avoids size() - 1, which would wrap round for an empty vector.
        // The strict comparison rules out duplicate tags as well as wrong order.
        for (std::size_t i = 4; i + 1 < tags.size(); ++i) EXPECT_LT(tags[i], tags[i + 1]);
    }
}

// Checks what each record type puts in for keys the file lacks. Lengths include the padding to an
// even size: "Unknown" has 7 characters and takes 8 bytes, while "UNVERIFIED" already has 10 and
// gets no pad.
TEST(RecordKeys, TypeKeysAndDefaults)
{
    auto bare = MakeFile(kCT, "1.2.3", {});
    struct Expect {
        std::uint32_t tag;
        const char* text;  // null: the key is absent
        std::uint32_t length;
    };
    // A failed ASSERT_NE returns from this lambda alone, so the remaining keys of that record are
    // skipped but the later check calls still run. The length of an entry with null text is not
    // looked at.
    const auto check = [](const TanDirectoryRecord& r, std::initializer_list<Expect> keys) {
        for (const Expect& k : keys) {
            SCOPED_TRACE(k.tag);
            const iDDE* e = Key(r, k.tag);
            if (!k.text) {
                EXPECT_EQ(e, nullptr);
                continue;
            }
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(r.KeyText(k.tag), k.text);
            EXPECT_EQ(e->ByteLength(), k.length);
        }
    };
    check(TanRtPlanIE(*bare, "A"), {{0x300A0002, "Unknown", 8}, {0x300A0006, "", 0}, {0x300A0007, "", 0}});
    check(TanRtStructureSetIE(*bare, "A"), {{0x30060002, "Unknown", 8}, {0x30060008, "", 0}, {0x30060009, "", 0}});
    check(TanRtDoseIE(*bare, "A"), {{0x3004000A, "", 0}, {0x00200013, "1", 2}});
    check(TanRtTreatmentRecordIE(*bare, "A"), {{0x30080250, "", 0}, {0x30080251, "", 0}});
    check(TanWaveformIE(*bare, "A"), {{0x00080023, "", 0}, {0x00080033, "", 0}, {0x00200013, "1", 2}});
    check(TanKeyObjectDocIE(*bare, "A"), {{0x0040A043, "", 0}});
    // With no verification flag in the file the record says UNVERIFIED, and then (0040,A030) has
    // to be absent, not empty.
    check(TanSrDocumentIE(*bare, "A"),
          {{0x0040A491, "PARTIAL", 8}, {0x0040A493, "UNVERIFIED", 10}, {0x0040A030, nullptr, 0}, {0x0040A043, "", 0}});
    check(TanPresentationIE(*bare, "A"), {{0x00080005, nullptr, 0}, {0x00081115, "", 0}, {0x00700080, "Unknown", 8},
                                          {0x00700081, "", 0}, {0x00700084, "", 0}});
    EXPECT_EQ(Key(TanKeyObjectDocIE(*bare, "A"), 0x0040A043)->VRText(), "SQ");
    check(TanOverlayIE(*bare, "A"), {{0x00200022, "1", 2}});
    check(TanCurveIE(*bare, "A"), {{0x00200024, "1", 2}});
    check(TanVoiLutIE(*bare, "A"), {{0x00200026, "1", 2}});
}

// A character set element that is present but empty counts as none, so the presentation record
// gets no (0008,0005) key. A filled one is copied and stands between the leading (0004,xxxx) keys
// and the creation date.
TEST(RecordKeys, PresentationCharacterSetAndReferencedSeries)
{
    auto empty = MakeFile("1.2.840.10008.5.1.4.1.1.11.1", "1.2.3", {{0x00080005, ""}});
    EXPECT_EQ(Key(TanPresentationIE(*empty, "A"), 0x00080005), nullptr);

    auto latin = MakeFile("1.2.840.10008.5.1.4.1.1.11.1", "1.2.3", {{0x00080005, "ISO_IR 100"}});
    // The file's sequence has one item, so a record that copied it would fail the zero length
    // check below.
    AddSequence(latin->FData, 0x00081115, {{{0x0020000E, "1.2.3.4"}}});
    TanPresentationIE p(*latin, "A");
    const auto tags = Tags(p);
    // Positions 0 to 6 hold the keys from (0004,1400) to (0004,1511). The slice starts at index 7
    // with the last (0004,xxxx) key and shows that the character set comes directly after it.
    EXPECT_EQ(std::vector<std::uint32_t>(tags.begin() + 7, tags.begin() + 11),
              (std::vector<std::uint32_t>{0x00041512, 0x00080005, 0x00080012, 0x00080013}));
    EXPECT_EQ(p.KeyText(0x00080005), "ISO_IR 100");
    // The Referenced Series Sequence is always new and empty.
    const iDDE* series = Key(p, 0x00081115);
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->ByteLength(), 0u);
    // 0xFFFFFFFF is DICOM's mark for undefined length, so this asks for an empty sequence written
    // with an explicit length.
    EXPECT_NE(series->Length(), 0xFFFFFFFFu);
}

// For a verified document the latest observer date-time becomes (0040,A030). Observers without one
// are passed over, and if none is found the key is still made, but empty. An unverified document
// gets no such key even when its observers carry a date.
TEST(RecordKeys, SrVerificationDateTime)
{
    const std::string sr = "1.2.840.10008.5.1.4.1.1.88.11";
    struct Case {
        const char* name;
        std::vector<std::vector<TextElement>> observers;  // empty: no sequence
        bool sequence;
        const char* expected;  // text of (0040,A030)
    };
    const Case cases[] = {
        {"second a day later", {{{0x0040A030, "20200101120000"}}, {{0x0040A030, "20200102120000"}}}, true,
         "20200102120000"},
        {"equal moments keep the first", {{{0x0040A030, "20200101"}}, {{0x0040A030, "2020-01-01"}}}, true, "20200101"},
        {"an observer without a date-time", {{{0x0040A075, "Smith"}}, {{0x0040A030, "20190101"}}}, true, "20190101"},
        {"no sequence", {}, false, ""},
        {"no date-time at all", {{{0x0040A075, "Smith"}}}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = MakeFile(sr, "1.2.3", {{0x0040A493, "VERIFIED"}, {0x0040A491, "COMPLETE"}});
        if (c.sequence) AddSequence(file->FData, 0x0040A073, c.observers);
        TanSrDocumentIE record(*file, "A");
        ASSERT_NE(Key(record, 0x0040A030), nullptr);
        EXPECT_EQ(record.KeyText(0x0040A030), c.expected);
        EXPECT_EQ(record.KeyText(0x0040A491), "COMPLETE");
        const auto tags = Tags(record);
        const auto at = std::find(tags.begin(), tags.end(), 0x0040A030u);
        ASSERT_NE(at, tags.end());
        // The key has to be placed in tag order, straight after the instance number and before
        // (0040,A043). Both neighbours exist in each case, so stepping one either way stays inside
        // the vector.
        EXPECT_EQ(*(at - 1), 0x00200013u);
        EXPECT_EQ(*(at + 1), 0x0040A043u);
    }
    auto unverified = MakeFile(sr, "1.2.3", {{0x0040A493, "UNVERIFIED"}});
    AddSequence(unverified->FData, 0x0040A073, {{{0x0040A030, "20200101"}}});
    EXPECT_EQ(Key(TanSrDocumentIE(*unverified, "A"), 0x0040A030), nullptr);
}

// The value is a day count with the time of day as its fraction, so moments can be compared and
// subtracted as plain numbers. Short and dashed forms must give the same value as the full form.
TEST(RecordKeys, DateTimeValue)
{
    using SR = TanSrDocumentIE;
    EXPECT_EQ(SR::DateTimeValue(""), 0.0);
    EXPECT_EQ(SR::DateTimeValue("2004"), SR::DateTimeValue("20040101000000"));
    EXPECT_DOUBLE_EQ(SR::DateTimeValue("20040101"), 37987.0);  // days since 30 December 1899
    EXPECT_EQ(SR::DateTimeValue("2004-03-05"), SR::DateTimeValue("20040305"));
    // The year 2300 is not accepted and gives way to year 1, while month and day are kept. The
    // result lies before the base day of 1899, hence the negative value checked next.
    EXPECT_EQ(SR::DateTimeValue("23000315"), SR::DateTimeValue("00010315"));
    EXPECT_LT(SR::DateTimeValue("23000315"), 0.0);
    // A quarter of a second is about 0.0000029 of a day, far above the tolerance of 1e-9 days,
    // which is some 86 microseconds. Losing the fraction would therefore fail.
    EXPECT_NEAR(SR::DateTimeValue("20040101000000.25") - SR::DateTimeValue("20040101000000"), 0.25 / 86400, 1e-9);
    EXPECT_NEAR(SR::DateTimeValue("20040101120000") - SR::DateTimeValue("20040101"), 0.5, 1e-9);
    // The zone offset is read past and not applied: +0100 leaves the value unchanged.
    EXPECT_EQ(SR::DateTimeValue("20040101120000.5+0100"), SR::DateTimeValue("20040101120000.5"));
    EXPECT_GT(SR::DateTimeValue("20040102"), SR::DateTimeValue("20040101235959.999"));
    // Fields in range that name no moment count as the nearest one.
    EXPECT_EQ(SR::DateTimeValue("20030231"), SR::DateTimeValue("20030228"));
    EXPECT_EQ(SR::DateTimeValue("20041231235960"), SR::DateTimeValue("20041231235959"));
    // Out-of-range fields take their defaults.
    EXPECT_EQ(SR::DateTimeValue("20041341"), SR::DateTimeValue("20040101"));
}

// Missing and empty character sets look alike: the getter answers ISO_IR 6, but no key is written.
// Only a filled element gives the record a key of its own, and patient, study and series must
// agree on this.
TEST(RecordKeys, PatientStudySeriesKeysAndCharacterSets)
{
    struct Case {
        const char* name;
        std::vector<TextElement> extra;
        const char* charset;
        bool key;
    };
    for (const Case& c : {Case{"no character set", {}, "ISO_IR 6", false},
                          Case{"empty character set", {{0x00080005, ""}}, "ISO_IR 6", false},
                          Case{"latin 1", {{0x00080005, "ISO_IR 100"}}, "ISO_IR 100", true}}) {
        SCOPED_TRACE(c.name);
        auto file = MakeFile(kCT, "1.2.3", {{0x00100010, "Doe^John"}, {0x0020000D, "1.2.9"}});
        for (const TextElement& e : c.extra)
            file->FData.InsertSorted(DirectoryFactory().NewElement(0x0008, 0x0005, {e.text}));
        TanPatientIE patient(*file);
        TanStudyIE study(*file);
        TanSeriesIE series(*file);
        EXPECT_EQ(patient.GetSpecificCharacterSet(), c.charset);
        EXPECT_EQ(study.GetSpecificCharacterSet(), c.charset);
        EXPECT_EQ(series.GetSpecificCharacterSet(), c.charset);
        EXPECT_EQ(Key(patient, 0x00080005) != nullptr, c.key);
        EXPECT_EQ(Key(study, 0x00080005) != nullptr, c.key);
        EXPECT_EQ(Key(series, 0x00080005) != nullptr, c.key);
    }
    // This file lacks most of the keys, yet the tag lists below are complete: the records make the
    // missing ones empty. The character set is the exception and stays out.
    auto file = MakeFile(kCT, "1.2.3", {{0x00100010, "Doe^John"}, {0x00100020, "42"}, {0x00080020, "20050101"}});
    TanPatientIE patient(*file);
    EXPECT_EQ(Tags(patient), (std::vector<std::uint32_t>{0x00041400, 0x00041410, 0x00041420, 0x00041430, 0x00100010,
                                                          0x00100020, 0x00100030, 0x00100040}));
    EXPECT_EQ(patient.KeyText(0x00041430), "PATIENT");
    EXPECT_EQ(patient.GetPatientName(), "Doe^John");
    EXPECT_EQ(patient.GetPatientID(), "42");
    EXPECT_EQ(Key(patient, 0x00100030)->ByteLength(), 0u);
    EXPECT_EQ(patient.GetPatientBirthDate(), "");
    TanStudyIE study(*file);
    EXPECT_EQ(Tags(study), (std::vector<std::uint32_t>{0x00041400, 0x00041410, 0x00041420, 0x00041430, 0x00080020,
                                                        0x00080030, 0x00080050, 0x00080090, 0x00081030, 0x0020000D,
                                                        0x00200010}));
    EXPECT_EQ(study.GetStudyDate(), "20050101");
    EXPECT_EQ(study.GetStudyInstanceUID(), "");
    TanSeriesIE series(*file);
    EXPECT_EQ(Tags(series), (std::vector<std::uint32_t>{0x00041400, 0x00041410, 0x00041420, 0x00041430, 0x00080021,
                                                         0x00080031, 0x00080060, 0x00080080, 0x0008103E, 0x0020000E,
                                                         0x00200011}));
    EXPECT_EQ(series.KeyText(0x00041430), "SERIES");
}

// Leading blanks are skipped and empty text gives 0, unlike the instance number of an image, which
// becomes 1 when the file has none.
TEST(RecordKeys, SeriesNumber)
{
    for (const auto& [text, number] : std::vector<std::pair<std::string, int>>{{"", 0}, {" 12", 12}, {"7", 7}}) {
        auto file = MakeFile(kCT, "1.2.3", {{0x00200011, text}});
        EXPECT_EQ(TanSeriesIE(*file).GetSeriesNumber(), number) << text;
    }
}

// Records wrapped round a ready-made item get no defaults filled in, so a missing instance number
// reads as 0 here, where a record made from a file would say 1. The getters answer with empty text
// and do not fail.
TEST(RecordKeys, GettersOfRecordsWithoutTheElements)
{
    TanImageIE image(MakeRecordItem("IMAGE"));
    EXPECT_EQ(image.GetReferencedFileID(), "");
    EXPECT_EQ(image.GetReferencedSOPInstanceUID(), "");
    EXPECT_EQ(image.GetInstanceCreationTime(), "");
    EXPECT_EQ(image.InstanceNumber(), 0);
    TanSeriesIE series(MakeRecordItem("SERIES"));
    EXPECT_EQ(series.GetSeriesNumber(), 0);
    EXPECT_EQ(series.GetModality(), "");
    TanPatientIE patient(MakeRecordItem("PATIENT"));
    EXPECT_EQ(patient.GetSpecificCharacterSet(), "ISO_IR 6");
    // The setters make a missing element in tag order.
    image.SetReferencedFileID("A\\B");
    EXPECT_EQ(image.GetReferencedFileID(), "A\\B");
    // The item ended at (0004,1430), so the new element belongs last.
    EXPECT_EQ(Tags(image).back(), 0x00041500u);
}

// Counts add up through the levels: 3 images in a series, 2 series in a study and 2 studies give
// 3, 6 and 12.
TEST(RecordKeys, ImageCounts)
{
    auto file = MakeFile(kCT, "1.2.3", {});
    auto patient = std::make_unique<TanPatientIE>(*file);
    for (int s = 0; s < 2; ++s) {
        TanStudyIE* study = patient->FStudy.Append(std::make_unique<TanStudyIE>(*file));
        for (int k = 0; k < 2; ++k) {
            TanSeriesIE* series = study->FSeries.Append(std::make_unique<TanSeriesIE>(*file));
            for (int i = 0; i < 3; ++i) series->FImage.Append(std::make_unique<TanImageIE>(*file, "IM"));
            // A presentation record in every series shows that only images are counted; otherwise
            // the series would report 4.
            series->FPresentation.Append(std::make_unique<TanPresentationIE>(*file, "PR"));
            EXPECT_EQ(series->ImageCount(), 3);
        }
    }
    EXPECT_EQ(patient->FStudy.At(0)->ImageCount(), 6);
    EXPECT_EQ(patient->ImageCount(), 12);
}

TEST(RecordSets, LiveCountsFollowTheRecords)
{
    // The counters are shared by the whole process, so the test compares against their values at
    // the start and not against 0.
    const int patients = TanPatientIE::Live(), studies = TanStudyIE::Live(), series = TanSeriesIE::Live(),
              images = TanImageIE::Live();
    {
        auto file = MakeFile(kCT, "1.2.3", {});
        TanIESet<TanPatientIE> set;
        TanPatientIE* p = set.Append(std::make_unique<TanPatientIE>(*file));
        // Append takes ownership and hands back a plain pointer to the stored record, which allows
        // the chaining. These pointers are good only while the owning set keeps the record.
        TanSeriesIE* s = p->FStudy.Append(std::make_unique<TanStudyIE>(*file))->FSeries.Append(
            std::make_unique<TanSeriesIE>(*file));
        s->FImage.Append(std::make_unique<TanImageIE>(*file, "A"));
        s->FImage.Append(std::make_unique<TanImageIE>(*file, "B"));
        EXPECT_EQ(TanPatientIE::Live(), patients + 1);
        EXPECT_EQ(TanStudyIE::Live(), studies + 1);
        EXPECT_EQ(TanSeriesIE::Live(), series + 1);
        EXPECT_EQ(TanImageIE::Live(), images + 2);
        // Erasing destroys the record at once and moves the following ones down, so B is now at
        // index 0.
        s->FImage.Erase(0);
        EXPECT_EQ(TanImageIE::Live(), images + 1);
        EXPECT_EQ(s->FImage.At(0)->GetReferencedFileID(), "B");
    }
    // The set has gone out of scope, and the patient must have taken its study, series and
    // remaining image with it. A count above the start value means a leaked record.
    EXPECT_EQ(TanPatientIE::Live(), patients);
    EXPECT_EQ(TanStudyIE::Live(), studies);
    EXPECT_EQ(TanSeriesIE::Live(), series);
    EXPECT_EQ(TanImageIE::Live(), images);
}

TEST(RecordSets, IndexingAndInsertion)
{
    auto file = MakeFile(kCT, "1.2.3", {});
    TanIESet<TanImageIE> set;
    set.Append(std::make_unique<TanImageIE>(*file, "A"));
    set.Append(std::make_unique<TanImageIE>(*file, "C"));
    // Inserting at index 1 puts B before the record that was there, which gives A, B, C.
    set.Insert(1, std::make_unique<TanImageIE>(*file, "B"));
    ASSERT_EQ(set.Count(), 3);
    EXPECT_EQ(set.At(1)->GetReferencedFileID(), "B");
    EXPECT_THROW(set.At(3), std::out_of_range);
    try {
        set.At(-1);
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "vector");
    }
    // The first operand is widened, so the whole sum is worked out in 64 bits.
    EXPECT_EQ(set.SubtreeLength(), std::uint64_t{set.At(0)->ItemSize()} + set.At(1)->ItemSize() + set.At(2)->ItemSize());
    set.Clear();
    EXPECT_TRUE(set.IsEmpty());
}
