// With ORVENIX_PSEUDO_LANGUAGE set, the widget kit translates through a
// language file that gives every key of the patient list a text of its own
// ("[[key]]", Hebrew letters before some), so that tests comparing with
// Translate(key) show that nothing depends on the keys' own texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "platform/XmlChildTextReader.h"
#include "records/runtime/TvsLanguages.h"
#include "widgets/TabWidgetServices.h"

namespace {

class PseudoLanguageEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!std::getenv("ORVENIX_PSEUDO_LANGUAGE")) return;
        namespace fs = std::filesystem;
        FFolder = fs::temp_directory_path() / ("pseudo_language_" + std::to_string(::getpid()));
        fs::create_directories(FFolder / "Languages");
        const char* keys[] = {"Name", "ID", "Gender", "Birthday", "UID", "Date", "Time", "Modality", "Description",
                              "Acc_Number", "Refering_Physician", "Number", "Study", "Local", "OnLine", "Far",
                              "OffLine", "View", "M_P_R", "Localizer", "Edit", "Delete", "Burn_CD", "Store_Local",
                              "UpLoad_Off_Line", "Select_All", "UnSelect_All", "Hide", "Info", "Close"};
        std::ofstream out(FFolder / "Languages" / "Pseudo.xml");
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<strings>\n";
        int i = 0;
        for (const char* key : keys)
            out << "  <" << key << ">" << (i++ % 2 ? "\xD7\xA9\xD7\x9C " : "") << "[[" << key << "]]</" << key << ">\n";
        out << "</strings>\n";
        out.close();
        FReader = platform::CreateXmlChildTextReader();
        FLanguages = std::make_unique<TvsLanguages>("Pseudo", *FReader, FFolder.string());
        ASSERT_FALSE(FLanguages->Failed());
        TabWidgetServices::SetLanguages(FLanguages.get());
    }
    void TearDown() override
    {
        if (!FLanguages) return;
        TabWidgetServices::SetLanguages(nullptr);
        FLanguages.reset();
        std::filesystem::remove_all(FFolder);
    }

private:
    std::filesystem::path FFolder;
    std::unique_ptr<platform::XmlChildTextReader> FReader;
    std::unique_ptr<TvsLanguages> FLanguages;
};

const auto* gPseudo = ::testing::AddGlobalTestEnvironment(new PseudoLanguageEnvironment);

}  // namespace
