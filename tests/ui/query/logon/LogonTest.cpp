// The remote-archive logon window: settings read and written back, password
// attempts, and the password kept out of every file and output.
#include <QTimer>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <unistd.h>

#include "FakeArchive.h"
#include "QueryFixture.h"
#include "records/patients/TabFiltersContainer.h"
#include "records/runtime/TabRequestIds.h"
#include "sources/clients/TsgClientManager.h"
#include "sources/clients/TsgRequester.h"
#include "support/RunCommand.h"
#include "ui/patientlist/TabButtonsManager.h"
#include "ui/query/logon/TPasswordDlg.h"
#include "ui/query/logon/TViewerClientUserInterfaceForm.h"
#include "ui/query/logon/TfmLogonTelmora.h"

namespace {

using platform::PlatformModalResult;
using querytest::QueryFixture;
using querytest::ReadAll;

// Takes the logon window from its settings file to a modal result, then checks what was written
// back and where the password text ended up. The tests call ReadSettings first, show the window
// and type; each word is tested against hashes in the file, and a success stores the user name and
// leaves the password to the caller. Where RunLogon is used, a queued timer types from inside its
// event loop. Later tests make their own hashes, search files and captured output for the
// password, and in the last one carry it on to a fake archive.
class LogonTest : public QueryFixture {
protected:
    // Types the password and presses Enter in the password edit.
    static void Attempt(TfmLogonTelmora& w, const std::string& password)
    {
        // The window empties the edit after an attempt, so several calls in a row each start from
        // a blank entry.
        w.edPassword->SetFocus();
        querytest::TypeText(w.edPassword->Native(), password);
        querytest::TypeKey(w.edPassword->Native(), Qt::Key_Return);
    }
    // Returns null when no section has the name. The pointer refers into the result passed in, so
    // it is good only while that result lives.
    const testsupport::ConfigParserSection* Section(const testsupport::ConfigParserResult& r, const std::string& name)
    {
        for (const auto& s : r.sections)
            if (s.name == name) return &s;
        return nullptr;
    }
};

TEST_F(LogonTest, AttemptsAndWhatIsWritten)
{
    struct Case {
        const char* what;
        std::vector<std::string> attempts;
        std::int32_t result;  // after the last attempt; None: still open
        bool written;
    };
    // Three attempts can succeed; the fourth closes the window with No whatever is typed.
    // "KESTREL" as the third word still passes, while "QZXW" after three wrong words is refused
    // and nothing is written. An empty entry uses up an attempt like a wrong word.
    const Case cases[] = {
        {"right at once", {"QZXW"}, PlatformModalResult::Ok, true},
        {"two wrong, then right", {"nope", "QZXV", "KESTREL"}, PlatformModalResult::Ok, true},
        {"lower case accepted", {"zul"}, PlatformModalResult::Ok, true},
        {"three wrong keep it open", {"a", "b", "c"}, PlatformModalResult::None, false},
        {"three wrong, then right", {"a", "b", "c", "QZXW"}, PlatformModalResult::No, false},
        {"empty entries count as failures", {"", "", "", ""}, PlatformModalResult::No, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first line has spaces round the equals sign and the others do not, so both forms
        // have to be read.
        const auto path = WriteSettings("OwnIPAddress = 192.168.7.7\r\nIPAddress=10.1.1.1\r\nHost=ARCHIVE\r\nPort=104\r\n"
                                        "User=doctor\r\nTimeout=30\r\n");
        const testsupport::ConfigParserResult before = testsupport::ReadWithConfigParser(path.string());
        ASSERT_TRUE(before.ok) << before.error;
        // Two records of the old state. After a success the layout may differ but the parsed
        // values may not; without one the file must stay the same byte for byte.
        const std::string bytesBefore = ReadAll(path);
        TfmLogonTelmora w(FDir.string());
        ASSERT_EQ(w.ReadSettings(), "");
        EXPECT_EQ(w.edUser->GetText(), "doctor");
        w.Show();
        // A name other than the one in the file, so that writing it back can be seen.
        w.edUser->SetText("radiologist");
        for (const std::string& a : c.attempts) Attempt(w, a);
        EXPECT_EQ(w.GetModalResult(), c.result);
        // Holds after a success, a refusal and a failed attempt alike; a caller gets the password
        // from GetPassword.
        EXPECT_EQ(w.edPassword->GetText(), "");
        if (c.result == PlatformModalResult::Ok) {
            EXPECT_EQ(w.lblErrorMessageLabel->GetText(), "");
            EXPECT_EQ(w.GetPassword(), c.attempts.back());
            EXPECT_EQ(w.GetUser(), "radiologist");
        } else if (c.result == PlatformModalResult::None) {
            // After the third wrong word the window is still open and shows the message.
            EXPECT_EQ(w.lblErrorMessageLabel->GetText(), TabWidgetServices::Translate("The_password_is_incorrect") + "!");
        }
        EXPECT_EQ(w.GetOwnIPAddress(), "192.168.7.7");
        EXPECT_EQ(w.GetIPAddress(), "10.1.1.1");
        EXPECT_EQ(w.GetHost(), "ARCHIVE");
        EXPECT_EQ(w.GetPort(), 104);
        w.Close();
        if (!c.written) {
            EXPECT_EQ(ReadAll(path), bytesBefore);
            continue;
        }
        const testsupport::ConfigParserResult after = testsupport::ReadWithConfigParser(path.string());
        ASSERT_TRUE(after.ok) << after.error;
        ASSERT_EQ(after.sections.size(), before.sections.size());
        for (std::size_t i = 0; i < before.sections.size(); ++i) {
            EXPECT_EQ(after.sections[i].name, before.sections[i].name);
            auto expected = before.sections[i].values;
            // The user name is the only value allowed to change; the other sections must come
            // through as they were. The parser gives its keys in lower case, hence "user".
            if (before.sections[i].name == "Qvnqrclient") expected["user"] = "radiologist";
            EXPECT_EQ(after.sections[i].values, expected) << before.sections[i].name;
        }
        EXPECT_EQ(ReadAll(path).find(c.attempts.back()), std::string::npos);
    }
}

TEST_F(LogonTest, SettingsReadAndPortWrittenAsSigned)
{
    struct Case {
        const char* what;
        std::string lines;
        std::string ownIp;
        std::uint16_t port;
        std::string writtenPort;
    };
    // The port is used as unsigned 16 bits but written as signed: 40000 is stored as 40000 - 65536
    // = -25536, and 65535 as -1. Reading -25536 gives 40000 again. Without settings the port is
    // 1024 and the own address 0.0.0.0.
    const Case cases[] = {
        {"defaults", "IPAddress=10.0.0.9\r\n", "0.0.0.0", 1024, "1024"},
        {"high port", "Port=40000\r\n", "0.0.0.0", 40000, "-25536"},
        {"negative port reads back", "Port=-25536\r\nOwnIPAddress=1.2.3.4\r\n", "1.2.3.4", 40000, "-25536"},
        {"top port", "Port=65535\r\n", "0.0.0.0", 65535, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = WriteSettings(c.lines);
        {
            // The window lives in a block of its own, so it is gone before the file is parsed.
            TfmLogonTelmora w(FDir.string());
            ASSERT_EQ(w.ReadSettings(), "");
            EXPECT_EQ(w.GetOwnIPAddress(), c.ownIp);
            EXPECT_EQ(w.GetPort(), c.port);
            w.Show();
            Attempt(w, "kestrel");
            EXPECT_EQ(w.GetModalResult(), PlatformModalResult::Ok);
        }
        const testsupport::ConfigParserResult after = testsupport::ReadWithConfigParser(path.string());
        ASSERT_TRUE(after.ok) << after.error;
        const auto* section = Section(after, "Qvnqrclient");
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->values.at("port"), c.writtenPort);
        // A second window reads what the first one wrote, which shows that the signed form leads
        // back to the same port.
        TfmLogonTelmora again(FDir.string());
        ASSERT_EQ(again.ReadSettings(), "");
        EXPECT_EQ(again.GetPort(), c.port);
    }
}

TEST_F(LogonTest, MissingFileShowsNoWindow)
{
    TfmLogonTelmora w(FDir.string());
    // A missing file is reported through the returned text, and no default file is created in its
    // place.
    EXPECT_EQ(w.ReadSettings(), "Can not file QVNQRClient.ini");
    EXPECT_TRUE(std::filesystem::is_empty(FDir));
}

TEST_F(LogonTest, WritesTheFileItReadWhateverTheCaseOfItsName)
{
    // On a case-sensitive file system this name differs from the usual QVNQRClient.ini, so the
    // window has to search for it without regard to case.
    const auto path = WriteSettings("Port=104\r\n", "qvnqrCLIENT.INI");
    TfmLogonTelmora w(FDir.string());
    ASSERT_EQ(w.ReadSettings(), "");
    w.Show();
    w.edUser->SetText("nurse");
    Attempt(w, "QZXW");
    EXPECT_EQ(w.GetModalResult(), PlatformModalResult::Ok);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(FDir)) names.push_back(e.path().filename().string());
    // Exactly one file may be left. Saving under the usual spelling would create a second one and
    // leave the old user name in the first.
    EXPECT_EQ(names, std::vector<std::string>{"qvnqrCLIENT.INI"});
    const testsupport::ConfigParserResult after = testsupport::ReadWithConfigParser(path.string());
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(Section(after, "Qvnqrclient")->values.at("user"), "nurse");
}

TEST_F(LogonTest, EnterInTheUserEditAndDoNotLogon)
{
    WriteSettings("User=x\r\n");
    {
        TfmLogonTelmora w(FDir.string());
        ASSERT_EQ(w.ReadSettings(), "");
        w.Show();
        querytest::TypeText(w.edPassword->Native(), "qzxw");
        w.edUser->SetFocus();
        // Enter in the user edit logs on just as it does in the password edit.
        querytest::TypeKey(w.edUser->Native(), Qt::Key_Return);
        EXPECT_EQ(w.GetModalResult(), PlatformModalResult::Ok);
        // The check ignores letter case, but the password is handed on as typed and not
        // upper-cased.
        EXPECT_EQ(w.GetPassword(), "qzxw");
    }
    {
        TfmLogonTelmora w(FDir.string());
        ASSERT_EQ(w.ReadSettings(), "");
        w.Show();
        querytest::TypeText(w.edPassword->Native(), "QZXW");
        // This button cancels although the right password has been typed. The word must then be
        // gone from the edit and from GetPassword.
        w.SpeedButton2->Click();
        EXPECT_EQ(w.GetModalResult(), PlatformModalResult::Cancel);
        EXPECT_EQ(w.GetPassword(), "");
        EXPECT_EQ(w.edPassword->GetText(), "");
        EXPECT_FALSE(w.SpeedButton3->IsEnabled());
    }
}

TEST_F(LogonTest, PasswordShownMaskedOnly)
{
    WriteSettings("");
    TfmLogonTelmora w(FDir.string());
    ASSERT_EQ(w.ReadSettings(), "");
    w.Show();
    querytest::TypeText(w.edPassword->Native(), "KESTREL");
    EXPECT_EQ(w.edPassword->GetShownText(), "*******");

    TViewerClientUserInterfaceForm box;
    // The name is eight bytes of UTF-8 but seven characters, and seven stars are expected, so the
    // mask counts characters.
    EXPECT_EQ(box.Initialization("radiologist", "KESTR\xC3\x89L"), "");
    EXPECT_EQ(box.lblUser->GetText(), "radiologist");
    EXPECT_EQ(box.lblPassword->GetText(), "*******");
}

TEST_F(LogonTest, FactoryRunsOneLogon)
{
    WriteSettings("Host=PACS\r\n");
    TabLogonWindows windows(FDir.string());
    std::unique_ptr<TiaLogonWindow> w = windows.CreateLogonWindow();
    ASSERT_EQ(w->ReadSettings(), "");
    // Queued before RunLogon, which returns only when the window has closed.
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == "LogonTelmora") {
                QWidget* edit = top->findChild<QWidget*>("edPassword");
                ASSERT_NE(edit, nullptr);
                querytest::TypeText(edit, "Zul");
                querytest::TypeKey(edit, Qt::Key_Return);
            }
    });
    EXPECT_EQ(w->RunLogon(), PlatformModalResult::Ok);
    EXPECT_EQ(w->GetHost(), "PACS");
    // The values can still be read after the window has closed, and the password keeps the
    // capitals it was typed with.
    EXPECT_EQ(w->GetPassword(), "Zul");
}

}  // namespace

namespace {

TEST_F(LogonTest, PasswordLeavesNoTrace)
{
    const std::string password = "KestrelWord";
    // The configured word is the upper-cased one.
    const auto path = FDir / "QVNQRClient.ini";
    querytest::WriteAll(path, "[Qvnqrclient]\nPort=104\n[Passwords]\nLogon1=" + querytest::PythonHash("KESTRELWORD") + "\n");
    // Capturing starts before the window exists and ends after the block has destroyed it, so
    // output from construction and destruction is searched too.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        TfmLogonTelmora w(FDir.string());
        ASSERT_EQ(w.ReadSettings(), "");
        w.Show();
        // The wrong word contains the right one, so a trace left by the failed attempt is found by
        // the same search.
        Attempt(w, "wrong" + password);
        Attempt(w, password);
        EXPECT_EQ(w.GetModalResult(), PlatformModalResult::Ok);
        TViewerClientUserInterfaceForm box;
        box.Initialization(w.GetUser(), w.GetPassword());
        EXPECT_EQ(box.lblPassword->GetText().find(password), std::string::npos);
        EXPECT_EQ(w.lblErrorMessageLabel->GetText().find(password), std::string::npos);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find(password), std::string::npos);
    EXPECT_EQ(err.find(password), std::string::npos);
    // This includes the settings file, which the successful logon has just written.
    for (const auto& e : std::filesystem::recursive_directory_iterator(FDir)) {
        if (e.is_regular_file()) {
            EXPECT_EQ(ReadAll(e.path()).find(password), std::string::npos) << e.path();
        }
    }
    // Looks only at files directly in the working folder and smaller than 1 MiB (1 << 20 bytes),
    // which keeps large files out of memory.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path())) {
        if (e.is_regular_file() && e.file_size() < (1u << 20)) {
            EXPECT_EQ(ReadAll(e.path()).find(password), std::string::npos) << e.path();
        }
    }
}

// The hash of a word as the README tells the user to make it: its recipe,
// run with the case (`upper` or `lower`) and the word.
std::string ReadmeHash(const std::string& wordCase, const std::string& word)
{
    std::ifstream in(std::string(ORVENIX_SOURCE_DIR) + "/README.md");
    std::string line, recipe;
    // Stops at the first line that holds a recipe. The command is the text between the backticks:
    // with the opening one at 4 and the last one at 20, the 15 characters from 5 to 19 are taken.
    while (std::getline(in, line) && recipe.empty())
        if (const auto at = line.find("`python3 -c \"import hashlib"); at != std::string::npos)
            recipe = line.substr(at + 1, line.rfind('`') - at - 1);
    EXPECT_FALSE(recipe.empty()) << "no recipe in the README";
    // The recipe ends in sample arguments. They are checked and cut off so that the caller's own
    // case and word can follow the command.
    const std::string tail = " upper WORD";
    EXPECT_EQ(recipe.substr(recipe.size() - tail.size()), tail);
    recipe.resize(recipe.size() - tail.size());
    // Fewer iterations than the README's, to keep the test cheap.
    for (std::size_t at; (at = recipe.find("200000")) != std::string::npos;) recipe.replace(at, 6, "2000");
    // PYTHONUTF8=1 makes Python read the word as UTF-8 whatever the locale. The single quotes keep
    // the shell from changing it, so the word itself must not contain one.
    const testsupport::CommandResult r =
        testsupport::RunCommand("PYTHONUTF8=1 " + recipe + " " + wordCase + " '" + word + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    // The command's output ends in a line break, which would otherwise end up inside the settings
    // line built from the hash.
    std::string hash = r.output;
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
    return hash;
}

// A Hebrew password with Latin letters, on a Hebrew account (code page 1255):
// the hashes made by the README's recipe pass the logon, the rights words
// of the tabs and the access dialog, the Latin letters typed in either case.
// The archive is still sent the code page's bytes.
TEST_F(LogonTest, HebrewPasswordHashedInOneFormEverywhere)
{
    ASSERT_TRUE(platform::SetAnsiCodePage("CP1255"));
    const std::string word = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D" "Gal7";  // "shalom" in Hebrew, then "Gal7"
    const std::string path = (FDir / "QVNQRClient.ini").string();
    // The logon and rights words are hashed in upper case and the access word in lower case.
    // Rights2 belongs to the same word with one more Hebrew letter in front.
    querytest::WriteAll(path, "[Qvnqrclient]\nPort=104\nUser=doctor\n[Passwords]\nLogon1=" + ReadmeHash("upper", word) +
                                  "\nRights2=" + ReadmeHash("upper", "\xD7\x90" + word) +
                                  "\nAccess0=" + ReadmeHash("lower", word) + "\n");
    // The same word in the code page: one byte for each Hebrew letter where UTF-8 takes two, with
    // the Latin part unchanged.
    const std::string cp1255 = "\xF9\xEC\xE5\xED" "Gal7";
    // Hebrew letters have no case, so the second spelling differs from the first only in "gAL7".
    for (const std::string& typed : std::vector<std::string>{word, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D" "gAL7"}) {
        SCOPED_TRACE(typed);
        TfmLogonTelmora w(FDir.string());
        ASSERT_EQ(w.ReadSettings(), "");
        w.Show();
        w.edPassword->SetText(typed);
        querytest::TypeKey(w.edPassword->Native(), Qt::Key_Return);
        EXPECT_EQ(w.GetModalResult(), PlatformModalResult::Ok);
        // Both spellings pass, yet each is returned with its own capitals: only the comparison
        // ignores case.
        EXPECT_EQ(w.GetPassword(), typed == word ? cp1255 : "\xF9\xEC\xE5\xED" "gAL7");

        // The tab's rights text is the password as the archive is sent it.
        const TabRightsWords words = TabRightsWords::Load(path);
        // There is no Rights1 line in the file, yet the logon word gives 1. With E0, the extra
        // letter in the code page, in front it matches Rights2 and gives 2.
        EXPECT_EQ(words.WordOf(w.GetPassword()), 1);
        EXPECT_EQ(words.WordOf("\xE0" + w.GetPassword()), 2);

        TPasswordDlg dialog(TabSettingsPasswords::Load(FDir.string()));
        dialog.Password->SetText(typed);
        dialog.OKBtnClick();
        EXPECT_EQ(dialog.FGetTypePassword(), 0);
        w.Close();
    }
    // Another word does not pass.
    TPasswordDlg dialog(TabSettingsPasswords::Load(FDir.string()));
    // Only the Hebrew part, without "Gal7": the beginning of a right word must not be enough for
    // the access dialog or for the rights words.
    dialog.Password->SetText("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
    dialog.OKBtnClick();
    EXPECT_EQ(dialog.FGetTypePassword(), -1);
    EXPECT_EQ(TabRightsWords::Load(path).WordOf("\xF9\xEC\xE5\xED"), 0);
}

// A whole logon run: the window reads its settings, the user types a wrong
// and then the right password, the remote-archive client logs on with it and
// queries the fake archive. The password goes over the wire (the archive
// saw its length) and nowhere else: no file under the working folder (the
// program's log files live there) or the configuration folder, no line on
// standard output or error, nothing the fake archive printed.
TEST_F(LogonTest, PasswordOfAWholeRunReachesOnlyTheArchive)
{
    const std::string password = "PipitWord";
    const std::filesystem::path config = FDir / "config";
    std::filesystem::create_directories(config / "OrveNix");
    // The configuration and working folders are the test's own while it runs.
    struct Folders {
        // Changes the environment and the current folder of the whole process, so other tests in
        // the same program would be affected if the destructor did not undo both.
        explicit Folders(const std::filesystem::path& dir, const std::filesystem::path& config)
        {
            // Copied into a string at once, because setenv may invalidate the pointer getenv
            // returned.
            if (const char* old = std::getenv("XDG_CONFIG_HOME")) savedConfig = old;
            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            oldCwd = std::filesystem::current_path();
            std::filesystem::current_path(dir);
        }
        ~Folders()
        {
            std::filesystem::current_path(oldCwd);
            if (savedConfig)
                ::setenv("XDG_CONFIG_HOME", savedConfig->c_str(), 1);
            else
                ::unsetenv("XDG_CONFIG_HOME");
        }
        // Empty when the variable was not set, in which case it is removed again and not set to an
        // empty text.
        std::optional<std::string> savedConfig;
        std::filesystem::path oldCwd;
    };

    // Only counts the lists. It is declared outside run and so outlives the manager, which is
    // given a reference to it.
    struct Requester : TsgRequester {
        void OnQueryResult(std::uint32_t, TsgClientBasis::PatientList) override { ++lists; }
        int lists = 0;
    } requester;
    std::string archiveOutput;
    // Stays at -1 until the archive reports a length, so a run that breaks off early cannot match
    // below.
    int passwordLength = -1;
    // An ASSERT that fails in here leaves only the lambda, so the captures are still ended and the
    // folders restored afterwards.
    const auto run = [&] {
        // Started before the settings are written, because they need the port it listens on.
        FakeArchive fake("normal", "{}");
        querytest::WriteAll(FDir / "QVNQRClient.ini",
                            "[Qvnqrclient]\nIPAddress=127.0.0.1\nOwnIPAddress=127.0.0.1\nPort=" +
                                std::to_string(fake.Port()) + "\nUser=doctor\n[Passwords]\nLogon1=" +
                                querytest::PythonHash("PIPITWORD") + "\n");
        TabLogonWindows windows;  // the working folder, as the program uses it
        std::unique_ptr<TiaLogonWindow> w = windows.CreateLogonWindow();
        ASSERT_EQ(w->ReadSettings(), "");
        QTimer::singleShot(0, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->objectName() == "LogonTelmora") {
                    QWidget* edit = top->findChild<QWidget*>("edPassword");
                    ASSERT_NE(edit, nullptr);
                    // The wrong word holds the whole password, which puts the failed attempt into
                    // the search as well. The edit is empty again when the second word is typed.
                    querytest::TypeText(edit, "x" + password);
                    querytest::TypeKey(edit, Qt::Key_Return);
                    querytest::TypeText(edit, password);
                    querytest::TypeKey(edit, Qt::Key_Return);
                }
        });
        ASSERT_EQ(w->RunLogon(), PlatformModalResult::Ok);
        ASSERT_EQ(w->GetPassword(), password);

        TsgClientManager manager;
        const std::vector<std::string> servers = {w->GetIPAddress()};
        // A negative number means that no client was added, and LastError then says why.
        const std::int64_t client =
            manager.AddRemoteClientWithLogon(w->GetPort(), w->GetOwnIPAddress(), &servers, w->GetUser(), w->GetPassword());
        ASSERT_GE(client, 0) << manager.LastError();
        TabFiltersContainer filter;
        // Blanks each field, so that no preset value narrows the query.
        for (std::int32_t i = 0; i < filter.GetCount(); ++i) filter.GetField(i)->SetText("");
        manager.Query(TabRequestIds::Next(), filter, static_cast<std::uint32_t>(client), requester);
        const QJsonObject received = fake.WaitFor("received");
        // The archive reports the length and not the word, so its own output can be searched for
        // the password too. A missing or non-numeric value gives -1.
        passwordLength = received.value("fields").toObject().value("password_length").toInt(-1);
        WaitOnMain([&] { return requester.lists > 0; });
        fake.Poll();
        archiveOutput = fake.Output();
    };
    std::string out, err;
    {
        // Must be in place before run, which creates its logon windows without a folder and so
        // reads the settings from the working folder, here FDir.
        const Folders folders(FDir, config);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        run();
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
    }

    // Nine characters for "PipitWord": the password did reach the archive, so finding it nowhere
    // else is a real result.
    EXPECT_EQ(passwordLength, static_cast<int>(password.size())) << archiveOutput;
    EXPECT_EQ(requester.lists, 1);
    EXPECT_NE(archiveOutput.find("received"), std::string::npos);
    std::string upper = password;
    // The cast is needed because toupper is undefined for negative char values.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The configured hash is made from the upper-cased word, so that form is searched for as well
    // as the typed one.
    for (const std::string& word : {password, upper}) {
        EXPECT_EQ(archiveOutput.find(word), std::string::npos);
        EXPECT_EQ(out.find(word), std::string::npos);
        EXPECT_EQ(err.find(word), std::string::npos);
        // One walk covers the working folder and the configuration folder, since config lies
        // inside FDir.
        for (const auto& e : std::filesystem::recursive_directory_iterator(FDir)) {
            if (e.is_regular_file()) {
                EXPECT_EQ(ReadAll(e.path()).find(word), std::string::npos) << e.path();
            }
        }
    }
}

}  // namespace
