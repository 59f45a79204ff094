// The local database's folders for failing files as settings: the
// workstation's defaults land under the user's data folder, configured ones
// are read from [LocalDB], relative ones under the settings file's folder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/IniFile.h"
#include "sources/localdb/TabLocalDBFolders.h"

namespace {

// The environment belongs to the whole process, so the variable is set to a fixed folder for each
// test and put back afterwards.
class LocalDBFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied before setenv runs, since that call may invalidate the pointer from
        // getenv.
        if (const char* v = std::getenv("XDG_DATA_HOME")) FOld = v;
        ::setenv("XDG_DATA_HOME", "/data", 1);
    }
    void TearDown() override
    {
        // An empty optional means the variable was not set before, which is different from being
        // set to an empty text.
        if (FOld) ::setenv("XDG_DATA_HOME", FOld->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
    }
    std::optional<std::string> FOld;
};

TEST_F(LocalDBFoldersTest, DefaultsAndSettings)
{
    const struct {
        const char* name;
        const char* ini;  // null: no settings file
        const char* archiveErrors;
        const char* errorFiles;
        const char* workLogs;
    } cases[] = {
        {"no settings", nullptr, "/data/OrveNix/D/ArchiveErrors", "/data/OrveNix/D/QVN/ErrorFiles",
         "/data/OrveNix/D/QVN/WorkLogs/LocalDB"},
        {"no keys", "[LocalDB]\nLocalDBPath=/db/LocalDB.ini\n", "/data/OrveNix/D/ArchiveErrors",
         "/data/OrveNix/D/QVN/ErrorFiles", "/data/OrveNix/D/QVN/WorkLogs/LocalDB"},
        {"configured",
         "[localdb]\nArchiveErrorsFolder=/srv/archive errors\nerrorfilesfolder=E:\\Errors\\\n"
         "WorkLogsFolder=logs\\LocalDB\n",
         "/srv/archive errors", "/data/OrveNix/E/Errors", "/settings/logs/LocalDB"},
        {"emptied", "[LocalDB]\nArchiveErrorsFolder=\nErrorFilesFolder=  \n", "", "",
         "/data/OrveNix/D/QVN/WorkLogs/LocalDB"},
        {"keys in another section", "[Qvnqrclient]\nArchiveErrorsFolder=/x\n", "/data/OrveNix/D/ArchiveErrors",
         "/data/OrveNix/D/QVN/ErrorFiles", "/data/OrveNix/D/QVN/WorkLogs/LocalDB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<platform::IniFile> ini;
        if (c.ini) ini = platform::IniFile::Parse(c.ini);
        // With no settings text the optional stays empty and Read gets a null pointer, which must
        // give the same defaults as a file without the keys.
        const TabLocalDBFolders folders = TabLocalDBFolders::Read(ini ? &*ini : nullptr, "/settings");
        EXPECT_EQ(folders.archiveErrors, c.archiveErrors);
        EXPECT_EQ(folders.errorFiles, c.errorFiles);
        EXPECT_EQ(folders.workLogs, c.workLogs);
    }
}

}  // namespace
