/*
 * Resolves the local database's three failure folders, each from its own settings key or that
 * key's built-in default.
 */
#include "sources/localdb/TabLocalDBFolders.h"

#include "platform/ConfiguredFolder.h"
#include "platform/IniFile.h"

TabLocalDBFolders TabLocalDBFolders::Read(const platform::IniFile* settings, const std::string& base)
{
    auto folder = [&](const char* key, const char* fallback) {
        const std::string text = settings ? settings->ReadString(kSection, key, fallback) : std::string(fallback);
        // Defaults take this conversion too, so the drive letter in "D:\ArchiveErrors" is mapped
        // just like a configured one.
        return platform::ConfiguredFolder(text, base);
    };
    TabLocalDBFolders folders;
    folders.archiveErrors = folder(kArchiveErrorsKey, kArchiveErrorsDefault);
    folders.errorFiles = folder(kErrorFilesKey, kErrorFilesDefault);
    folders.workLogs = folder(kWorkLogsKey, kWorkLogsDefault);
    return folders;
}
