#include "records/runtime/TdpLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/DateTimeText.h"
#include "platform/LockedAppendFile.h"

namespace {

// The longest an entry waits for the log, over all its attempts.
constexpr std::chrono::milliseconds kMaxWait(2000);
constexpr std::int32_t kDefaultLineWidth = 80;
constexpr std::int32_t kHighestNumber = 10000;

std::string WorkingFolder() {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::current_path(ec);
    return ec ? std::string(".") : path.string();
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateEmptyFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

bool TrimmedEmpty(const std::string& text) {
    return std::all_of(text.begin(), text.end(), IsBlankOrControl);
}

// Moves a hard cut back to the start of a UTF-8 sequence, so that a cut
// never splits a character (at least one byte stays before the cut).
std::size_t CharacterBoundary(const std::string& text, std::size_t cut) {
    std::size_t at = cut;
    while (at > 1 && cut - at < 3 && at < text.size() &&
           (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
        --at;
    }
    return (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ? cut : at;
}

}  // namespace

TdpLogFile::TdpLogFile() : FLogFolder(WorkingFolder()), FErrorFolder(FLogFolder) {}

std::string TdpLogFile::LogPath() const { return FLogFolder + "/" + FLogName + ".log"; }

std::string TdpLogFile::NumberedPath(std::int32_t n) const {
    return FLogFolder + "/" + FLogName + std::to_string(n) + ".log";
}

std::int32_t TdpLogFile::TopNumber() const { return FFileCount == 0 ? 9998 : FFileCount - 2; }

bool TdpLogFile::Write(const std::string& prefix, std::int32_t severity, const std::string& message) {
    FPrefix = prefix;
    bool wanted = false;
    switch (FLevel) {
        case 1: wanted = severity == 1; break;
        case 2: wanted = severity == 1 || severity == 2; break;
        case 3: wanted = true; break;
        default: wanted = false; break;
    }
    return wanted ? WriteEntry(message, true) : true;
}

bool TdpLogFile::WriteEntry(const std::string& message, bool firstLine) {
    DeleteSurplusFiles();
    if (FPrefix != "0" && (FPrefix.empty() || FPrefix[0] != '(')) FPrefix = "(" + FPrefix + ")";

    if (!IsFolder(FLogFolder) && ::mkdir(FLogFolder.c_str(), 0755) != 0 && !IsFolder(FLogFolder)) {
        WriteErrorLog("Can't create directory for log files " + FLogFolder, FPrefix, message);
        return false;
    }
    const std::string path = LogPath();
    if (!Exists(path) && !CreateEmptyFile(path)) {
        WriteErrorLog("Can't create log file", FPrefix, message);
        return false;
    }
    platform::LockedAppendFile file;
    if (!OpenLogFile(file)) {
        WriteErrorLog("Can't write information to logfile. Error of opening file", FPrefix, message);
        return false;
    }
    bool written = WriteLines(file, FPrefix, message, firstLine);
    file.Close();
    if (!written) {
        WriteErrorLog("Can't write information to logfile.", FPrefix, message);
        return false;
    }
    return true;
}

bool TdpLogFile::OpenLogFile(platform::LockedAppendFile& file) {
    using Clock = platform::LockedAppendFile::Clock;
    std::int64_t retryWait = std::int64_t{std::max<std::int32_t>(FRetryCount, 0)} *
                             std::max<std::int32_t>(FRetryDelay, 0);
    auto wait = std::min<std::chrono::milliseconds>(kMaxWait, std::chrono::milliseconds(retryWait));
    const Clock::time_point deadline = Clock::now() + wait;
    const auto pause = std::chrono::milliseconds(std::max<std::int32_t>(FRetryDelay, 1));
    const std::string path = LogPath();
    // A fresh log reaches the limit again only when other writers fill it
    // meanwhile; a few rotations per entry are plenty.
    for (int rotations = 0;; ++rotations) {
        if (file.Open(path, deadline, pause) != platform::LockedAppendFile::OpenResult::Opened) return false;
        std::int64_t size = file.Size();
        if (size < 0) return false;
        if (FMaxSizeKB <= 0 || size < std::int64_t{FMaxSizeKB} * 1024) return true;
        if (rotations == 3) return false;
        // Rotated while still locked, so that writers waiting for this file
        // find it renamed and open the fresh one.
        bool rotated = Rotate();
        file.Close();
        if (!rotated) return false;
    }
}

bool TdpLogFile::Rotate() {
    const std::int32_t top = TopNumber();
    bool result = true;
    if (top >= 0 && Exists(NumberedPath(top))) ::unlink(NumberedPath(top).c_str());
    // Each numbered file below the top moves up by one, the highest first;
    // one listing finds them instead of a look at every number.
    std::vector<std::int32_t> numbers = NumberedFiles();
    std::sort(numbers.rbegin(), numbers.rend());
    for (std::int32_t n : numbers) {
        if (n >= top) continue;
        if (::rename(NumberedPath(n).c_str(), NumberedPath(n + 1).c_str()) != 0) result = false;
    }
    const std::string path = LogPath();
    if (Exists(path) && ::rename(path.c_str(), NumberedPath(0).c_str()) != 0) result = false;
    return result;
}

std::vector<std::int32_t> TdpLogFile::NumberedFiles() const {
    std::vector<std::int32_t> numbers;
    std::error_code ec;
    std::filesystem::directory_iterator it(FLogFolder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() <= FLogName.size() + 4 || name.compare(0, FLogName.size(), FLogName) != 0 ||
            name.compare(name.size() - 4, 4, ".log") != 0) {
            continue;
        }
        std::string_view digits(name.data() + FLogName.size(), name.size() - FLogName.size() - 4);
        if (digits.size() > 1 && digits[0] == '0') continue;  // written without leading zeros
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        std::int32_t n = 0;
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (r.ec == std::errc() && n <= kHighestNumber) numbers.push_back(n);
    }
    return numbers;
}

void TdpLogFile::DeleteSurplusFiles() {
    // One listing of the folder instead of trying every number: the files
    // FLogName + n + ".log" with n above the highest kept, up to 10000.
    const std::int32_t top = TopNumber();
    for (std::int32_t n : NumberedFiles()) {
        if (n > top) ::unlink(NumberedPath(n).c_str());
    }
}

bool TdpLogFile::WriteLines(platform::LockedAppendFile& file, const std::string& prefix, std::string message,
                            bool firstLine) {
    const std::size_t lineWidth = static_cast<std::size_t>(FLineWidth < 2 ? kDefaultLineWidth : FLineWidth);
    const std::size_t width = std::min(lineWidth, message.size());
    bool lastWrite = true;
    do {
        std::string head = prefix == "0" ? std::string() : prefix;
        if (firstLine) {
            head += " " + platform::NowDateTimeText();
        } else {
            head += "\t\t";
        }
        std::string chunk;
        if (message.size() > width) {
            // The last blank among the first width - 1 characters ends the
            // chunk; without one the chunk is cut at the width.
            std::size_t cut = width;
            for (std::size_t i = width - 1; i-- > 0;) {
                if (message[i] == ' ') {
                    cut = i + 1;
                    break;
                }
            }
            if (cut == width) cut = CharacterBoundary(message, width);
            chunk = message.substr(0, cut);
            message.erase(0, cut);
        } else {
            chunk = std::move(message);
            message.clear();
        }
        std::string line = head + " " + chunk + "\r\n";
        lastWrite = file.Write(line);
        if (!lastWrite) WriteErrorLog("Can't write information to logfile.", prefix, line);
        firstLine = false;
    } while (!TrimmedEmpty(message));
    return lastWrite;
}

void TdpLogFile::WriteErrorLog(const std::string& report, const std::string& prefix, const std::string& message) {
    std::string text = platform::NowDateTimeText() + " " + report;
    if (prefix != "0") text += " " + prefix;
    text += " ";
    // A failed log line comes with its own line end; the report gets one CR LF.
    std::size_t end = message.size();
    while (end > 0 && (message[end - 1] == '\r' || message[end - 1] == '\n')) --end;
    for (std::size_t i = 0; i < end; ++i) {
        if (message[i] == '\n' && (i == 0 || message[i - 1] != '\r')) text += '\r';
        text += message[i];
    }
    text += "\r\n";
    platform::AppendToFile(FErrorFolder + "/error.log", text);
}
