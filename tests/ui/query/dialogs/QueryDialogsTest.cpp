// The question box and the access dialog, driven by keys as the user types.
#include <QTest>
#include <QTimer>

#include "QueryFixture.h"
#include "platform/gui/PlatformForm.h"
#include "ui/query/dialogs/TDialogBoxForm.h"
#include "ui/query/logon/TPasswordDlg.h"
#include "ui/query/dialogs/TabQueryListDialogs.h"

namespace {

using platform::PlatformModalResult;
using querytest::QueryFixture;

// Puts synthetic key presses through a two-button question box and an access-level dialog, then
// checks the modal result, button state and level each leaves behind. Most tests show the box
// without a modal loop and send it keys directly. The two that call Ask and AskAccessLevel block
// inside that call, so they first queue a zero-delay timer that finds the open window by object
// name and types into it. Cases sit in tables, and each case builds its own box, dialog or
// password set so that no state carries over. Access tests need their settings file in FDir before
// the passwords are loaded.
class QueryDialogsTest : public QueryFixture {};

TEST_F(QueryDialogsTest, QuestionBoxKeys)
{
    struct Case {
        const char* cancelText;
        int key;
        std::int32_t result;
    };
    // Without a cancel caption both Enter and Escape answer Ok, as OK is then the only button.
    // Once a cancel caption is given both keys answer Cancel, so a careless Enter does not
    // confirm.
    const Case cases[] = {
        {"", Qt::Key_Return, PlatformModalResult::Ok},
        {"", Qt::Key_Escape, PlatformModalResult::Ok},
        {"Cancel", Qt::Key_Return, PlatformModalResult::Cancel},
        {"Cancel", Qt::Key_Escape, PlatformModalResult::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("cancel '") + c.cancelText + "' key " + std::to_string(c.key));
        TDialogBoxForm box;
        EXPECT_EQ(box.Initialization("Insufficient Disk Space. Please delete unnecessary records.", "OK", c.cancelText), "");
        box.Show();
        // Called directly, so the checks below do not depend on the window system activating the
        // box.
        box.FormActivate();
        // The cancel caption alone decides whether the button shows and which button is bold: with
        // "Cancel", the cancel button is visible and bold and OK is plain.
        const bool cancelShown = *c.cancelText != '\0';
        EXPECT_EQ(box.FProxyButtonCancel->IsVisible(), cancelShown);
        EXPECT_EQ(box.IsOkBold(), !cancelShown);
        EXPECT_EQ(box.IsCancelBold(), cancelShown);
        // The caption "OK" comes back with an ampersand, which makes its first letter the Alt
        // accelerator.
        EXPECT_EQ(box.FProxyButtonOk->GetCaption(), "&OK");
        EXPECT_EQ(box.lblQuestion->GetText(), "Insufficient Disk Space. Please delete unnecessary records.");
        querytest::TypeKey(box.Native(), c.key);
        EXPECT_EQ(box.GetModalResult(), c.result);
        box.Close();
    }
}

TEST_F(QueryDialogsTest, QuestionBoxLettersOnlyThroughAltAccelerators)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::int32_t result;
    };
    const Case cases[] = {
        {Qt::Key_Y, Qt::AltModifier, PlatformModalResult::Ok},
        {Qt::Key_N, Qt::AltModifier, PlatformModalResult::Cancel},
        {Qt::Key_Y, Qt::NoModifier, PlatformModalResult::None},
        {Qt::Key_N, Qt::NoModifier, PlatformModalResult::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.mods ? " with Alt" : ""));
        TDialogBoxForm box;
        box.Initialization("Delete the series?", "Yes", "No");
        box.Show();
        // Qt gives shortcuts to the active window only. Without this step and the assertion below,
        // the Alt cases could fail for a reason that has nothing to do with the box.
        QApplication::setActiveWindow(box.Native());
        QApplication::processEvents();
        ASSERT_TRUE(box.IsActive());
        QTest::keyClick(box.Native(), c.key, c.mods);
        // A mnemonic clicks its button after the button's short press animation.
        QTest::qWait(300);
        // The cases without Alt have waited as well, so None also rules out a click that arrives
        // late.
        EXPECT_EQ(box.GetModalResult(), c.result);
        box.Close();
    }
}

TEST_F(QueryDialogsTest, QuestionBoxRunsModallyForTheSources)
{
    platform::PlatformForm owner;
    owner.SetBounds(100, 100, 800, 600);
    TabQuestionBoxes boxes(&owner);
    // The answer arrives while the box runs: Escape on a box with OK alone.
    QTimer::singleShot(0, [] {
        // Runs from the event loop inside Ask, which does not return until the box has an answer;
        // the timer therefore has to be queued before the call.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == "DialogBoxForm") querytest::TypeKey(w, Qt::Key_Escape);
    });
    EXPECT_EQ(boxes.Ask("CD Burning - Queued Successfully", "OK", ""), PlatformModalResult::Ok);
}

TEST_F(QueryDialogsTest, AccessLevels)
{
    WriteSettings("IPAddress=10.0.0.1\r\n");
    struct Case {
        std::string typed;
        bool enter;  // Enter, else Escape
        std::int32_t level;
    };
    // Letter case is ignored, so "falco" and "FALCO" both give 100, but spaces are not trimmed and
    // "falco " gives -1. A word one letter short gives -1 too, and Escape gives -1 even after a
    // right word.
    const Case cases[] = {
        {"falco", true, 100},    {"FALCO", true, 100},   {"Wren", true, 0},
        {"nightJARS", true, 1},  {"nightjar", true, -1}, {"", true, -1},
        {"falco ", true, -1},    {"QZXW", true, -1},     {"falco", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + (c.enter ? " Enter" : " Escape"));
        TPasswordDlg dialog(TabSettingsPasswords::Load(FDir.string()));
        // No access is -1, not 0: level 0 is a real level, the one "Wren" gets.
        EXPECT_EQ(dialog.FGetTypePassword(), -1);
        dialog.Show();
        querytest::TypeText(dialog.Password->Native(), c.typed);
        EXPECT_EQ(dialog.Password->GetShownText(), std::string(QString::fromStdString(c.typed).size(), '*'));
        querytest::TypeKey(dialog.Password->Native(), c.enter ? Qt::Key_Return : Qt::Key_Escape);
        EXPECT_EQ(dialog.FGetTypePassword(), c.level);
        // Enter closes the dialog with Ok even for a wrong word: "nightjar" ends as Ok with level
        // -1. A caller has to look at the level, not at the modal result.
        EXPECT_EQ(dialog.GetModalResult(), c.enter ? PlatformModalResult::Ok : PlatformModalResult::Cancel);
        EXPECT_EQ(dialog.Password->GetText(), "");
        dialog.Close();
    }
}

TEST_F(QueryDialogsTest, NoAccessWithoutConfiguredHashes)
{
    struct Case {
        const char* what;
        std::string section;
    };
    // None of these layouts may grant a level. In the third, "falco" stands in the file as plain
    // text and typing it still gives -1, so an unhashed value is not compared as text.
    const Case cases[] = {
        {"no file", ""},
        {"no section", "[Qvnqrclient]\nUser=x\n"},
        {"clear text instead of a hash", "[Passwords]\nAccess100=falco\nAccess0=wren\n"},
        {"empty values", "[Passwords]\nAccess100=\nAccess0=\nAccess1=\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file left by the case before, which would otherwise still be there for "no
        // file".
        std::filesystem::remove(FDir / "QVNQRClient.ini");
        if (!c.section.empty()) querytest::WriteAll(FDir / "QVNQRClient.ini", c.section);
        const TabSettingsPasswords passwords = TabSettingsPasswords::Load(FDir.string());
        for (const char* word : {"falco", "wren", "", "pbkdf2-sha256"}) EXPECT_EQ(passwords.AccessLevel(word), -1);
        EXPECT_FALSE(passwords.IsLogonPassword(""));
    }
}

TEST_F(QueryDialogsTest, ListDialogsAskTheAccessLevelAtThePoint)
{
    WriteSettings("");
    TabQueryListDialogs dialogs(FDir.string());
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == "PasswordDlg") {
                // The dialog opens with its top left corner at the point passed to AskAccessLevel.
                EXPECT_EQ(w->pos(), QPoint(300, 200));
                QWidget* edit = w->findChild<QWidget*>("Password");
                ASSERT_NE(edit, nullptr);
                querytest::TypeText(edit, "Wren");
                querytest::TypeKey(edit, Qt::Key_Return);
            }
    });
    EXPECT_EQ(dialogs.AskAccessLevel(300, 200), 0);
}

}  // namespace
