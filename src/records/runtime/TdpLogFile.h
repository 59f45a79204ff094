#pragma once
// A rotating text log. Each entry is one or more lines of limited width,
// appended to FLogFolder + "/" + FLogName + ".log"; when that file has reached
// FMaxSizeKB it is renamed to FLogName + "0.log" (the older numbered files
// moving up by one) and the entry starts a fresh file. When the log cannot be
// written, one line goes into "error.log" in FErrorFolder instead.
//
// The log is opened, locked (flock), written and closed within each entry, so
// several objects or programs may share a folder. No entry blocks its caller
// for more than about two seconds: a log held longer by another writer makes
// the entry fail.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class LockedAppendFile;
}

class TdpLogFile {
public:
    TdpLogFile();
    ~TdpLogFile() = default;

    // Writes the entry when the level lets its severity through: level 0
    // nothing, 1 severity 1, 2 severities 1 and 2, 3 every severity, any other
    // level nothing. False only when an entry was to be written and failed.
    bool Write(const std::string& prefix, std::int32_t severity, const std::string& message);

    std::string FLogName = "logfile";
    std::string FLogFolder;          // without a trailing "/"; the working folder by default
    std::int32_t FMaxSizeKB = 100;   // 0 (or less): the log is never rotated
    std::int32_t FFileCount = 10;    // current log + numbered files 0 .. FFileCount - 2; 0: 0 .. 9998
    std::int32_t FLineWidth = 80;    // below 2: 80
    std::string FPrefix;
    std::int32_t FRetryDelay = 100;  // ms between attempts to lock the log
    std::int32_t FRetryCount = 1000; // further attempts after the first
    std::int32_t FLevel = 2;
    std::string FErrorFolder;        // folder of "error.log"; the working folder by default

    // The parts of an entry, in the order Write runs them.
    bool WriteEntry(const std::string& message, bool firstLine);
    bool Rotate();
    void DeleteSurplusFiles();
    bool WriteLines(platform::LockedAppendFile& file, const std::string& prefix, std::string message,
                    bool firstLine);
    void WriteErrorLog(const std::string& report, const std::string& prefix, const std::string& message);

    // File names.
    std::string LogPath() const;
    std::string NumberedPath(std::int32_t n) const;
    // The highest number of a rotated file kept.
    std::int32_t TopNumber() const;

private:
    bool OpenLogFile(platform::LockedAppendFile& file);
    // Numbers n of the files FLogName + n + ".log" in the folder (0 to 10000).
    std::vector<std::int32_t> NumberedFiles() const;
};
