/*
 * Checks two lookup tables row by row: a modality code gives its index, a SOP class UID gives a
 * type number and a record name. The rows also hold padded, mistyped and empty texts, which show
 * that a miss gives -1 for a modality and type 0 with an empty name for a class.
 */
#include <gtest/gtest.h>

#include <set>

#include "records/images/TanReestrModalities.h"
#include "records/images/TanReestrSOPClassUID.h"

namespace {

TEST(Modalities, Table)
{
    // Blanks around a code are ignored but case and inner blanks count: " CT " gives 1, "ct" and
    // "C T" give -1.
    const struct {
        const char* text;
        int index;
    } cases[] = {{"CT", 1}, {" CT ", 1}, {"ct", -1}, {"SMR", 39}, {"", -1}, {"CR", 0},
                 {"RTSTRUCT", 20}, {"GM", 30}, {"OP", 38}, {"MRX", -1}, {"C T", -1}, {"US", 4}, {"PX", 29}};
    for (auto c : cases) EXPECT_EQ(TanReestrModalities::IndexOf(c.text), c.index) << '"' << c.text << '"';
    // The set drops repeats, so its size counts different codes, not table rows.
    std::set<std::string_view> codes;
    for (int i = 0; i < TanReestrModalities::kCount; ++i) codes.insert(TanReestrModalities::CodeAt(i));
    EXPECT_EQ(codes.size(), 40u);
}

TEST(SOPClasses, Table)
{
    const struct {
        const char* uid;
        int type;
        const char* name;
    } cases[] = {
        {"1.2.840.10008.5.1.4.1.1.2", 9, "IMAGE"},
        {"1.2.840.10008.5.1.4.1.1.2 ", 9, "IMAGE"},
        {"1.2.840.10008.5.1.4.1.1.77.1.5.3", 9, "IMAGE"},
        {"1.2.840.10008.5.1.1.29", 9, "IMAGE"},
        {"1.2.840.10008.5.1.4.1.1.88.11", 21, "SR DOCUMENT"},
        {"1.2.840.10008.5.1.4.1.1.9.1.1", 20, "WAVEFORM"},
        {"1.2.840.10008.5.1.4.1.1.481.7", 18, "RT TREAT RECORD"},
        {"1.2.840.10008.5.1.4.1.1.11.1", 19, "PRESENTATION"},
        {"1.2.840.10008.5.1.4.1.1.11", 12, "VOI LUT"},
        {"1.2.840.10008.3.1.2.1.1", 2, "PATIENT"},
        {"1.2.840.10008.5.1.4.1.1.88.59", 22, "KEY OBJECT DOC"},
        {"1.2.840.10008.5.1.4.1.1.104.1", 0, ""},  // encapsulated PDF
        {"", 0, ""},
        {"1.2.840.10008.5.1.4.1.1.2.", 0, ""},
    };
    for (auto c : cases) {
        TanReestrSOPClassUID r;
        // 99 is the type of no row, so a UID without a class passes only if Classify itself writes
        // the 0.
        r.FType = 99;
        r.Classify(c.uid);
        EXPECT_EQ(r.FType, c.type) << c.uid;
        EXPECT_EQ(r.FName, c.name) << c.uid;
    }
}

}  // namespace
