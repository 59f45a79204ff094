// Every caption and hint of the viewer's windows is a translation or one of
// the few fixed texts, under a language file translating every key the
// windows ask for.
#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <fstream>
#include <set>

#include "ShellFixture.h"
#include "platform/XmlChildTextReader.h"
#include "records/runtime/TvsLanguages.h"
#include "ui/viewer/TfmExecutionQuery.h"
#include "ui/viewer/UiTexts.h"
#include "ViewerLanguageKeys.h"

namespace {

// Keys that no language file can hold (an XML element name has no blank).
const std::set<std::string> kUntranslatable = {"Invalid_DICOM_file_ parameters"};

// Texts the windows fix themselves.
const std::set<std::string> kFixed = {"Fourplex", " OrveNIX v. 5.55 Unicode", "OrveNIX v. 5.55 Unicode", "9", " ",
                                      "x", "+", "-", "_", "X", "?", "Del", "Ctrl+Del", "Shift+Del", "ToolsBasis",
                                      // Glyph texts and fixed captions of the tool windows.
                                      "|<", "<<", "<", ">", ">>", ">|", "C", "[]", "O", "D", "v", "R", "[+]", "[-]",
                                      "1:1", "%", "180", "-90", "+90", "<>", "^v", "/", "P", "M", "xa", "xx", "cal",
                                      "ok", "<-", "10 %", "25 %", "50 %", "75 %", "100 %", "150 %", "200 %", "300 %",
                                      "400 %", " - 100 x 100", " - 150 x 150", " - 200 x 200"};

// Puts the key between the UTF-8 marks « and », so Pseudo("Yes") gives «Yes». A shown text then
// tells whether it came through the language file, and which key it was asked with.
std::string Pseudo(const std::string& key) { return "\xC2\xAB" + key + "\xC2\xBB"; }

// Looks for the two marks anywhere in the text, so a translation with something added, such as
// «Would_You_like_to_continue»?, still counts.
bool IsTranslation(const std::string& text)
{
    return text.find("\xC2\xAB") != std::string::npos && text.find("\xC2\xBB") != std::string::npos;
}

class LanguageTest : public ShellFixture {};

// Language file first, then the windows, then their dialogs, and last a walk over the widgets:
// each step uses what the one before it set up. A text passes if it is empty, fixed, marked as a
// translation or made of digits only.
TEST_F(LanguageTest, EveryCaptionAndHintIsTranslated)
{
    std::filesystem::create_directories(FDir / "Languages");
    {
        // The inner block closes the stream, so the whole file is on disk before TvsLanguages
        // reads it.
        std::ofstream xml(FDir / "Languages" / "Pseudo.xml", std::ios::binary);
        xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<strings>\n";
        for (const char* key : kKeys) xml << "<" << key << ">" << Pseudo(key) << "</" << key << ">\n";
        xml << "</strings>\n";
    }
    const auto reader = platform::CreateXmlChildTextReader();
    TvsLanguages languages("Pseudo", *reader, FDir.string());
    ASSERT_FALSE(languages.Failed());
    // Has to come before Create() and the start question: the walk further down runs after the
    // languages are taken away again, so it sees only texts the windows fetched while these were
    // set.
    ui::SetLanguages(&languages);
    Create();
    TfmExecutionQuery query;
    // The dialogs' texts.
    std::vector<std::string> dialogTexts;
    // A message adds two entries, its caption and its text, while a save request adds only its
    // title.
    platform::PlatformDialogs::SetMessageResponder(
        [&](const std::string& caption, const std::string& text, platform::PlatformMessageIcon) {
            dialogTexts.push_back(caption);
            dialogTexts.push_back(text);
        });
    // Answers without a path, so no file is chosen; only the title matters here.
    platform::PlatformDialogs::SetSaveResponder([&](const platform::PlatformSaveRequest& r) -> std::optional<std::string> {
        dialogTexts.push_back(r.Title);
        return std::nullopt;
    });
    fmUserInterfaceShowForm->tbSaveToClipClick();
    fmUserInterfaceShowForm->tbSaveToFileClick();
    fmContainerCanvasManager->ppmFrame1->SaveToFile();
    // Done before the ASSERT below, which leaves the test when it fails: the local languages
    // object must not stay registered after its end.
    ui::SetLanguages(nullptr);
    // Without the count, dialogs that never opened would leave an empty list and the loop would
    // pass.
    ASSERT_EQ(dialogTexts.size(), 4u);
    for (const std::string& t : dialogTexts) EXPECT_TRUE(IsTranslation(t)) << t;

    const std::set<std::string> known(std::begin(kKeys), std::end(kKeys));
    // Catches a key missing from the list even when no widget shows its text.
    for (const std::string& key : ui::RequestedKeys()) EXPECT_TRUE(known.count(key) || kUntranslatable.count(key)) << "key without a translation: " << key;

    std::vector<std::string> bad;
    // Collects the failures instead of stopping at the first, each with the object's name. The
    // fixed texts are compared whole, blanks included.
    auto check = [&](const QString& text, const QObject* where) {
        const std::string t = text.toStdString();
        if (t.empty() || kFixed.count(t) || IsTranslation(t)) return;
        if (t.find_first_not_of("0123456789") == std::string::npos) return;  // numbers of the canvases
        bad.push_back(where->objectName().toStdString() + ": " + t);
    };
    // Hidden windows are in this list too, so nothing has to be shown first. findChildren leaves
    // out the window itself, hence the push_back.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QList<QWidget*> all = top->findChildren<QWidget*>();
        all.push_back(top);
        for (QWidget* w : all) {
            check(w->toolTip(), w);
            if (auto* b = qobject_cast<QAbstractButton*>(w)) check(b->text(), w);
            if (auto* l = qobject_cast<QLabel*>(w)) check(l->text(), w);
            if (auto* m = qobject_cast<QMenu*>(w))
                for (QAction* a : m->actions()) {
                    // The part after the tab is the shortcut. "Fourplex" with a shortcut "Del"
                    // passes only when split, since the fixed list holds the two apart.
                    for (const QString& part : a->text().split(QLatin1Char('\t'))) check(part, a);
                    check(a->toolTip().remove(QLatin1Char('&')), a);
                }
        }
    }
    EXPECT_TRUE(bad.empty()) << [&] {
        std::string s;
        for (const auto& b : bad) s += b + "\n";
        return s;
    }();
    // The walk accepts a text as soon as it holds one mark pair; this compares a caption mixed
    // from numbers and two translated words in full.
    EXPECT_EQ(fmMatrixForm->abCanvasMatrix1.StatusBar->GetCaption(),
              "1 x 1 = 1  " + Pseudo("of") + "  10  " + Pseudo("max") + " 10");
}

}  // namespace
