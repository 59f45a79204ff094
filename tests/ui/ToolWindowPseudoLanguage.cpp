// With ORVENIX_PSEUDO_LANGUAGE set, the viewer's windows translate through a
// language file that gives every key a text of its own ("[[key]]", Hebrew
// letters before some), so that the tool-window tests, which compare with
// the translation of each key, show that nothing depends on the keys' own
// texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ViewerLanguageKeys.h"
#include "platform/XmlChildTextReader.h"
#include "records/runtime/TvsLanguages.h"
#include "ui/viewer/UiTexts.h"

namespace {

class ToolWindowPseudoLanguage : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!std::getenv("ORVENIX_PSEUDO_LANGUAGE")) return;
        namespace fs = std::filesystem;
        FFolder = fs::temp_directory_path() / ("viewer_pseudo_language_" + std::to_string(::getpid()));
        fs::create_directories(FFolder / "Languages");
        std::ofstream out(FFolder / "Languages" / "Pseudo.xml");
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<strings>\n";
        int i = 0;
        for (const char* key : kKeys)
            out << "  <" << key << ">" << (i++ % 2 ? "\xD7\xA9\xD7\x9C " : "") << "[[" << key << "]]</" << key << ">\n";
        out << "</strings>\n";
        out.close();
        FReader = platform::CreateXmlChildTextReader();
        FLanguages = std::make_unique<TvsLanguages>("Pseudo", *FReader, FFolder.string());
        ASSERT_FALSE(FLanguages->Failed());
        ui::SetLanguages(FLanguages.get());
    }
    void TearDown() override
    {
        if (!FLanguages) return;
        ui::SetLanguages(nullptr);
        FLanguages.reset();
        std::filesystem::remove_all(FFolder);
    }

private:
    std::filesystem::path FFolder;
    std::unique_ptr<platform::XmlChildTextReader> FReader;
    std::unique_ptr<TvsLanguages> FLanguages;
};

const auto* gViewerPseudo = ::testing::AddGlobalTestEnvironment(new ToolWindowPseudoLanguage);

}  // namespace
