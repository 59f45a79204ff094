// With ORVENIX_PSEUDO_LANGUAGE set, the widget kit translates through a
// language file that gives every key of the patient list a text of its own
// ("[[key]]", Hebrew letters before some), so that tests comparing with
// Translate(key) show that nothing depends on the keys' own texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "support/PseudoLanguageTable.h"
#include "widgets/TabWidgetServices.h"

namespace {

class PseudoLanguageEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!std::getenv("ORVENIX_PSEUDO_LANGUAGE")) return;
        static const char* const keys[] = {
            "Name", "ID", "Gender", "Birthday", "UID", "Date", "Time", "Modality", "Description", "Acc_Number",
            "Refering_Physician", "Number", "Study", "Local", "OnLine", "Far", "OffLine", "View", "M_P_R", "Localizer",
            "Edit", "Delete", "Burn_CD", "Store_Local", "UpLoad_Off_Line", "Select_All", "UnSelect_All", "Hide", "Info",
            "Close"};
        FTable = std::make_unique<PseudoLanguageTable>("pseudo_language", keys);
        TabWidgetServices::SetLanguages(FTable->Get());
    }
    void TearDown() override
    {
        if (!FTable) return;
        TabWidgetServices::SetLanguages(nullptr);
        FTable.reset();
    }

private:
    std::unique_ptr<PseudoLanguageTable> FTable;
};

const auto* gPseudo = ::testing::AddGlobalTestEnvironment(new PseudoLanguageEnvironment);

}  // namespace
