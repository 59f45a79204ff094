#pragma once
// The local database's folders for failures, read from [LocalDB] of the
// settings file that names the database ("QVNQRClient.ini", or
// "WorkStation.ini" in the "WC" mode):
//   ArchiveErrorsFolder  where a file-set rebuild moves the files it refuses
//                        and keeps its "DicomkDirErrors.log"
//                        (default "D:\ArchiveErrors")
//   ErrorFilesFolder     where files that cannot be read or saved during an
//                        edit go; its "LocalDB" sub-folder takes the first
//                        files of imports that fail the header check
//                        (default "D:\QVN\ErrorFiles\")
//   WorkLogsFolder       the import's own log (default "D:\QVN\WorkLogs\LocalDB")
// Each is a folder text as platform::ConfiguredFolder takes it (a drive
// letter maps to the user's data folder); a relative one is taken in the
// settings file's folder.

#include <string>

namespace platform {
class IniFile;
}

struct TabLocalDBFolders {
    static constexpr const char* kSection = "LocalDB";
    static constexpr const char* kArchiveErrorsKey = "ArchiveErrorsFolder";
    static constexpr const char* kErrorFilesKey = "ErrorFilesFolder";
    static constexpr const char* kWorkLogsKey = "WorkLogsFolder";
    static constexpr const char* kArchiveErrorsDefault = "D:\\ArchiveErrors";
    static constexpr const char* kErrorFilesDefault = "D:\\QVN\\ErrorFiles\\";
    static constexpr const char* kWorkLogsDefault = "D:\\QVN\\WorkLogs\\LocalDB";

    // Native folders without a trailing "/"; empty: none (failing files then
    // stay where they are, logged).
    std::string archiveErrors;
    std::string errorFiles;
    std::string workLogs;

    // The folders of the settings (null: none read, every folder its
    // default); `base` is the settings file's folder.
    static TabLocalDBFolders Read(const platform::IniFile* settings, const std::string& base);
};
