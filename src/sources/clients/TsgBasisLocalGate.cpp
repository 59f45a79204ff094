#include "sources/clients/TsgBasisLocalGate.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/FileIdPath.h"
#include "platform/MainThread.h"
#include "sources/protocol/NetworkLog.h"

namespace {

std::atomic<int> gReplyDelay{0};
std::mutex gQuestionLock;
TsgBasisLocalGate::MediumQuestion gQuestion;
// The media given up or asked about, by root folder and the identity the
// reads expect there ("" for reads that expect none). Entries stay (one per
// medium ever refused at a root: the current folder and the CD drives).
struct Medium {
    bool out = false;     // a Cancel stands
    bool asking = false;  // its question is open
    std::uint64_t refusals = 0;
};
using MediumKey = std::pair<std::string, std::string>;
std::mutex gMediaLock;
std::map<MediumKey, Medium> gMedia;

// Whether a question is open for any medium at the root (lock held).
bool AskingAt(const std::string& root)
{
    for (auto it = gMedia.lower_bound(MediumKey(root, std::string())); it != gMedia.end() && it->first.first == root;
         ++it)
        if (it->second.asking) return true;
    return false;
}

}  // namespace

TsgBasisLocalGate::TsgBasisLocalGate() = default;

TsgBasisLocalGate::~TsgBasisLocalGate()
{
    FLife.End();
    for (auto& timer : FTimers) timer->Stop();
}

void TsgBasisLocalGate::Query(std::uint32_t, Filters) {}
void TsgBasisLocalGate::ReadFile(std::uint32_t, const std::string&) {}
void TsgBasisLocalGate::ReadFileRange(std::uint32_t, const std::string&, std::uint64_t, std::uint64_t) {}
void TsgBasisLocalGate::ReadHeaderInfo(std::uint32_t, const std::string&) {}

void TsgBasisLocalGate::SetRoot(const std::string& root)
{
    FRoot = root;
    if (!FRoot.empty() && FRoot.back() != '/') FRoot += '/';
    FMedium.SetRoot(FRoot);
}

std::string TsgBasisLocalGate::MediumIdentity() const { return FMedium.Current(); }

void TsgBasisLocalGate::SetReplyDelay(int milliseconds) { gReplyDelay = milliseconds < 0 ? 0 : milliseconds; }

int TsgBasisLocalGate::ReplyDelay() { return gReplyDelay; }

std::uint64_t TsgBasisLocalGate::MediumRefusals(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gMediaLock);
    std::uint64_t count = 0;
    for (const auto& [key, medium] : gMedia)
        if (path.compare(0, key.first.size(), key.first) == 0) count += medium.refusals;
    return count;
}

void TsgBasisLocalGate::SetMediumQuestion(MediumQuestion question)
{
    std::lock_guard<std::mutex> lock(gQuestionLock);
    gQuestion = std::move(question);
}

std::optional<std::string> TsgBasisLocalGate::Resolve(const std::string& path) const
{
    if (FRoot.empty() || path.size() <= FRoot.size() || path.compare(0, FRoot.size(), FRoot) != 0) {
        netlog::Report("local source: \"" + path + "\" lies outside \"" + FRoot + "\"; empty reply");
        return std::nullopt;
    }
    const std::string_view fileId = std::string_view(path).substr(FRoot.size());
    if (!platform::SplitFileId(fileId)) {
        netlog::Report("local source: \"" + path + "\" leaves its root or names no file; empty reply");
        return std::nullopt;
    }
    // A file that is not there is answered like one that does not open:
    // empty, without a report (a series without findings, for one).
    const auto native = platform::FileIdToPath(FRoot, fileId);
    if (!native) return std::nullopt;
    // Where the kernel would take the path: a link may lead out of the root.
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(*native, ec);
    if (ec) return std::nullopt;
    const std::filesystem::path realRoot = std::filesystem::canonical(FRoot, ec);
    if (ec || !platform::IsStrictlyInside(real, realRoot)) {
        netlog::Report("local source: \"" + path + "\" leads out of \"" + FRoot + "\" (to \"" + real.string() +
                       "\"); empty reply");
        return std::nullopt;
    }
    // Only regular files are read: opening a named pipe would wait for a
    // writer, a device could give anything.
    struct stat info{};
    if (::stat(real.c_str(), &info) != 0) return std::nullopt;
    if (!S_ISREG(info.st_mode)) {
        netlog::Report("local source: \"" + path + "\" is not a regular file; empty reply");
        return std::nullopt;
    }
    return real.string();
}

bool TsgBasisLocalGate::RootReadable() const
{
    struct stat info{};
    return ::stat(FRoot.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && ::access(FRoot.c_str(), R_OK | X_OK) == 0;
}

bool TsgBasisLocalGate::HoldsMedium(const std::string& medium) const
{
    return RootReadable() && (medium.empty() || FMedium.Current() == medium);
}

bool TsgBasisLocalGate::WaitForVolume(const std::string& path, const std::string& medium) const
{
    const MediumKey key(FRoot, medium);
    const auto refuse = [&key](bool out) {
        std::lock_guard<std::mutex> lock(gMediaLock);
        Medium& entry = gMedia[key];
        ++entry.refusals;
        entry.out = entry.out || out;
    };
    bool out = false;
    {
        std::lock_guard<std::mutex> lock(gMediaLock);
        if (const auto found = gMedia.find(key); found != gMedia.end()) out = found->second.out;
    }
    if (out) {
        // The user gave this medium up: no question until it is back.
        if (HoldsMedium(medium) && (path.empty() || Resolve(path))) {
            {
                std::lock_guard<std::mutex> lock(gMediaLock);
                gMedia[key].out = false;
            }
            netlog::Report("local source: \"" + FRoot + "\" can be read again" +
                           (medium.empty() ? "" : ": its medium is back"));
            return true;
        }
        refuse(false);
        return false;
    }
    for (;;) {
        const bool readable = RootReadable();
        if (readable && (medium.empty() || FMedium.Current() == medium)) return true;
        bool asking = false;
        {
            std::lock_guard<std::mutex> lock(gMediaLock);
            asking = AskingAt(FRoot);
        }
        if (asking) {
            // Asked from inside a question about this root (the box runs
            // the main loop): one question at a time.
            refuse(false);
            return false;
        }
        MediumQuestion question;
        {
            std::lock_guard<std::mutex> lock(gQuestionLock);
            question = gQuestion;
        }
        bool retry = false;
        if (question) {
            {
                std::lock_guard<std::mutex> lock(gMediaLock);
                gMedia[key].asking = true;
            }
            ++FAsking;
            retry = question(kAbsentText, kAbsentCaption);
            --FAsking;
            std::lock_guard<std::mutex> lock(gMediaLock);
            gMedia[key].asking = false;
        }
        if (!retry) {
            refuse(true);
            netlog::Report("local source: \"" + FRoot + "\" " +
                           (readable ? "holds another medium than the one read from"
                                     : "cannot be read") +
                           "; empty replies until it is back");
            return false;
        }
    }
}

TsgBasisLocalGate::Buffer TsgBasisLocalGate::ReadRange(const std::string& path, std::uint64_t size,
                                                       std::uint64_t offset, const std::string& medium)
{
    auto buffer = std::make_unique<TanBufferObject>();
    if (!WaitForVolume(path, medium)) return buffer;
    const platform::FileDescriptor file = OpenChecked(path);
    if (!file.IsOpen()) return buffer;
    const int fd = file.Get();
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        netlog::Report("local source: \"" + path + "\" is not a regular file; empty reply");
        return buffer;
    }
    if (offset < static_cast<std::uint64_t>(info.st_size)) {
        std::uint64_t count = static_cast<std::uint64_t>(info.st_size) - offset;
        if (count > size) count = size;
        if (count > 0xFFFFFFFFull) count = 0xFFFFFFFFull;
        if (buffer->AssignForWriting(static_cast<std::uint32_t>(count))) {
            std::uint64_t done = 0;
            while (done < count) {
                const ssize_t n = ::pread(fd, buffer->FBuffer + done, count - done, static_cast<off_t>(offset + done));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<std::uint64_t>(n);
            }
            // The reply holds only the bytes read: the rest of the block was
            // never written. Should the shorter block not come, nothing is
            // replied rather than unread bytes.
            if (done < count) {
                netlog::Report("local source: \"" + path + "\" gave " + std::to_string(done) + " of " +
                               std::to_string(count) + " bytes");
                if (!buffer->Truncate(static_cast<std::uint32_t>(count - done))) buffer->Clear();
            }
        }
    }
    return buffer;
}

platform::FileDescriptor TsgBasisLocalGate::OpenChecked(const std::string& path) const
{
    const auto native = Resolve(path);
    if (!native) return {};
    if (FBeforeOpen) FBeforeOpen(*native);
    // Opened beneath the root's descriptor by the path that was checked,
    // every link on it already resolved: a folder on the way put in its place
    // since (a link among them) fails the open instead of leading out of the
    // root. A pipe or device does not hold the open up.
    std::error_code ec;
    const std::filesystem::path realRoot = std::filesystem::canonical(FRoot, ec);
    if (ec) return {};
    const platform::FileDescriptor root = platform::OpenFolder(realRoot.string());
    if (!root.IsOpen()) return {};
    const std::string relative = std::filesystem::path(*native).lexically_relative(realRoot).string();
    platform::FileDescriptor file =
        platform::OpenBeneath(root.Get(), relative, O_RDONLY | O_NONBLOCK, platform::LinksBeneath::None);
    if (!file.IsOpen() && (errno == ELOOP || errno == EXDEV || errno == ENOTDIR))
        netlog::Report("local source: \"" + path + "\" changed since it was checked; empty reply");
    return file;
}

TsgBasisLocalGate::Buffer TsgBasisLocalGate::ReadWholeFile(const std::string& path, const std::string& medium)
{
    return ReadRange(path, ~std::uint64_t(0), 0, medium);
}

void TsgBasisLocalGate::PostReply(std::function<void()> reply)
{
    ++FPending;
    auto deliver = FLife.Guard([this, reply = std::move(reply)] {
        --FPending;
        reply();
    });
    const int delay = gReplyDelay;
    if (delay <= 0) {
        platform::PostToMain(std::move(deliver));
        return;
    }
    FTimers.push_back(platform::CreatePlatformTimer());
    auto where = std::prev(FTimers.end());
    platform::PlatformTimer& timer = **where;
    timer.SetSingleShot(true);
    timer.SetInterval(delay);
    timer.SetHandler(FLife.Guard([this, where, deliver = std::move(deliver)] {
        // The timer goes on the next turn, not inside its own handler.
        platform::PostToMain(FLife.Guard([this, where] { FTimers.erase(where); }));
        deliver();
    }));
    timer.Start();
}

void TsgBasisLocalGate::ReplyQuery(std::uint32_t requestId, PatientList list)
{
    auto held = std::make_shared<PatientList>(std::move(list));
    PostReply([this, requestId, held] {
        if (OnQueryResult) OnQueryResult(requestId, std::move(*held));
    });
}

void TsgBasisLocalGate::ReplyFile(std::uint32_t requestId, Buffer bytes)
{
    auto held = std::make_shared<Buffer>(std::move(bytes));
    PostReply([this, requestId, held] {
        if (OnFileResult) OnFileResult(requestId, std::move(*held));
    });
}

void TsgBasisLocalGate::ReplyFileRange(std::uint32_t requestId, Buffer bytes, std::uint8_t flag)
{
    auto held = std::make_shared<Buffer>(std::move(bytes));
    PostReply([this, requestId, held, flag] {
        if (OnFileRangeResult) OnFileRangeResult(requestId, std::move(*held), flag);
    });
}

void TsgBasisLocalGate::ReplyHeaderInfo(std::uint32_t requestId, HeaderRows rows)
{
    auto held = std::make_shared<HeaderRows>(std::move(rows));
    PostReply([this, requestId, held] {
        if (OnHeaderInfoResult) OnHeaderInfoResult(requestId, std::move(*held));
    });
}
