// With ORVENIX_PSEUDO_LANGUAGE set, the viewer's windows translate through a
// language file that gives every key a text of its own, so that the
// tool-window tests, which compare with the translation of each key, show
// that nothing depends on the keys' own texts. A key the windows asked for
// that the file lacks fails the run: every language file needs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "ViewerLanguageKeys.h"
#include "support/PseudoLanguageTable.h"
#include "ui/viewer/UiTexts.h"

namespace {

class ToolWindowPseudoLanguage : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!std::getenv("ORVENIX_PSEUDO_LANGUAGE")) return;
        FTable = std::make_unique<PseudoLanguageTable>("viewer_pseudo_language", kKeys);
        ui::SetLanguages(FTable->Get());
    }
    void TearDown() override
    {
        if (!FTable) return;
        const std::set<std::string, std::less<>> known(std::begin(kKeys), std::end(kKeys));
        for (const std::string& key : ui::RequestedKeys())
            if (!known.count(key) && key != kUntranslatableKey)
                ADD_FAILURE() << "the windows asked for \"" << key << "\", which the language file lacks";
        ui::SetLanguages(nullptr);
        FTable.reset();
    }

private:
    std::unique_ptr<PseudoLanguageTable> FTable;
};

const auto* gViewerPseudo = ::testing::AddGlobalTestEnvironment(new ToolWindowPseudoLanguage);

}  // namespace
