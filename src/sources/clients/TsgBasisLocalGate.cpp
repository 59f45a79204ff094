#include "sources/clients/TsgBasisLocalGate.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "dicom/encoding/TanTransferSyntax.h"
#include "dicom/files/TanDicomFileObject.h"
#include "platform/FileIdPath.h"
#include "platform/MainThread.h"
#include "records/patients/TabTextTrim.h"
#include "sources/protocol/NetworkLog.h"

namespace {

// The file set's image-record file, beside its DICOMDIR.
constexpr const char kRecordFile[] = "StatInfo.dat";

std::atomic<int> gReplyDelay{0};
std::mutex gQuestionLock;
TsgBasisLocalGate::MediumQuestion gQuestion;
// The media given up or asked about, by root folder and the token of the
// patient list the reads name ("" for reads that name none). Entries stay (one per
// medium ever refused at a root: the current folder and the CD drives).
struct Medium {
    bool out = false;     // a Cancel stands
    bool asking = false;  // its question is open
    std::uint64_t refusals = 0;
    // What was said of its last refusal, and when (gCauses's count then).
    std::string cause;
    std::uint64_t causeAt = 0;
};
using MediumKey = std::pair<std::string, std::string>;
std::mutex gMediaLock;
std::map<MediumKey, Medium> gMedia;
std::uint64_t gCauses = 0;

// Whether a question is open for any medium at the root (lock held).
bool AskingAt(const std::string& root)
{
    for (auto it = gMedia.lower_bound(MediumKey(root, std::string())); it != gMedia.end() && it->first.first == root;
         ++it)
        if (it->second.asking) return true;
    return false;
}

// List tokens are unique in the program: a Cancel is kept by root and token.
std::atomic<std::uint64_t> gNextList{1};

// The entry of a map of lists (kept or let go) used longest ago; the map is
// not empty.
template <typename Lists>
typename Lists::iterator UsedLongestAgo(Lists& lists)
{
    return std::min_element(lists.begin(), lists.end(),
                            [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
}

// Whether an explicit VR has the long form (two reserved bytes, a 4-byte
// length).
inline bool LongForm(unsigned char a, unsigned char b)
{
    switch (a) {
    case 'O': return b == 'B' || b == 'D' || b == 'F' || b == 'L' || b == 'V' || b == 'W';
    case 'S': return b == 'Q' || b == 'V';
    case 'U': return b == 'C' || b == 'N' || b == 'R' || b == 'T' || b == 'V';
    default: return false;
    }
}

// What a file's head shows of its instances, as views into its bytes.
struct HeadInstances {
    std::string_view sop, media;
    bool bigEndian = false;
};

// The instances of a Part 10 file's head, looked for without building its
// elements: the meta group (explicit VR little endian) gives the transfer
// syntax and the Media Storage SOP Instance UID, then the data set's
// elements are stepped over up to (0008,0018). `media` and `bigEndian` are
// set whenever the whole meta group lies within the bytes. True with `sop`
// set when (0008,0018) lies whole within them; false whenever the head is
// anything else (no preamble, a deflated or unknown syntax, a length
// undefined or past the bytes, a later tag first), for the full reader to
// decide.
bool ScanInstance(const unsigned char* b, std::size_t n, HeadInstances& out)
{
    constexpr std::size_t kPreamble = 128;
    if (n < kPreamble + 4 || std::memcmp(b + kPreamble, "DICM", 4) != 0) return false;
    const auto le16 = [b](std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); };
    const auto le32 = [b](std::size_t at) {
        return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
               std::uint32_t(b[at + 3]) << 24;
    };
    const auto text = [b](std::size_t at, std::uint32_t length) {
        return TrimSpaces(std::string_view(reinterpret_cast<const char*>(b + at), length));
    };
    // The meta group: explicit VR little endian, to its first element of
    // another group.
    std::size_t at = kPreamble + 4;
    std::optional<std::string_view> syntax;
    std::string_view media;
    for (;;) {
        if (at + 8 > n) return false;
        if (le16(at) != 0x0002) break;
        std::size_t value = at + 8;
        std::uint32_t length = le16(at + 6);
        if (LongForm(b[at + 4], b[at + 5])) {
            if (at + 12 > n) return false;
            length = le32(at + 8);
            value = at + 12;
        }
        if (length > n - value) return false;
        const std::uint16_t element = le16(at + 2);
        if (element == 0x0003) media = text(value, length);
        else if (element == 0x0010) syntax = text(value, length);
        at = value + length;
    }
    if (!syntax) return false;
    out.media = media;
    out.bigEndian = *syntax == "1.2.840.10008.1.2.2";
    if (syntax->empty() || *syntax == "1.2.840.10008.1.2.1.99") return false;
    const bool implicit = *syntax == "1.2.840.10008.1.2";
    const bool be = out.bigEndian;
    const auto u16 = [b, be, &le16](std::size_t at) { return be ? std::uint16_t(b[at] << 8 | b[at + 1]) : le16(at); };
    const auto u32 = [b, be, &le32](std::size_t at) {
        return be ? std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3]
                  : le32(at);
    };
    for (;;) {
        if (at + 8 > n) return false;
        const std::uint32_t tag = std::uint32_t(u16(at)) << 16 | u16(at + 2);
        std::size_t value = at + 8;
        std::uint32_t length;
        if (implicit) {
            length = u32(at + 4);
        } else if (LongForm(b[at + 4], b[at + 5])) {
            if (at + 12 > n) return false;
            length = u32(at + 8);
            value = at + 12;
        } else {
            length = u16(at + 6);
        }
        if (length == 0xFFFFFFFFu || length > n - value) return false;
        if (tag == 0x00080018) {
            out.sop = text(value, std::uint32_t(length));
            return true;
        }
        // Past where it would lie: the full reader decides (a data set out
        // of order, or none).
        if (tag > 0x00080018) return false;
        at = value + length;
    }
}

// What is said of a read refused while a Cancel stands for the medium at
// `root`.
std::string GivenUpCause(const std::string& root)
{
    return "\"" + root + "\" was given up at the medium question and is not back";
}

// Counts a read given up for the medium; `out`: a Cancel now stands for it;
// `cause`: what is said of it.
// How many media have a Cancel standing: none (nearly always) spares every
// read the lookup.
std::atomic<std::size_t> gMediaOut{0};

void Refuse(const MediumKey& key, bool out, const std::string& cause)
{
    std::lock_guard<std::mutex> lock(gMediaLock);
    Medium& entry = gMedia[key];
    ++entry.refusals;
    entry.cause = cause;
    entry.causeAt = ++gCauses;
    if (out && !entry.out) {
        entry.out = true;
        ++gMediaOut;
    }
}

bool CancelStands(const MediumKey& key)
{
    if (gMediaOut.load() == 0) return false;
    std::lock_guard<std::mutex> lock(gMediaLock);
    const auto found = gMedia.find(key);
    return found != gMedia.end() && found->second.out;
}

// The same for the medium of `root` and `list`, its key made only when a
// Cancel stands somewhere.
bool CancelStands(const std::string& root, const std::string& list)
{
    return gMediaOut.load() != 0 && CancelStands(MediumKey(root, list));
}

void CancelEnds(const MediumKey& key)
{
    std::lock_guard<std::mutex> lock(gMediaLock);
    Medium& entry = gMedia[key];
    if (entry.out) {
        entry.out = false;
        --gMediaOut;
    }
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
    FKeptOpen.file = platform::FileDescriptor();
    FLists.clear();
    FLetGo.clear();
}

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

std::string TsgBasisLocalGate::MediumRefusalCause(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gMediaLock);
    const Medium* last = nullptr;
    for (const auto& [key, medium] : gMedia)
        if (path.compare(0, key.first.size(), key.first) == 0 && (last == nullptr || medium.causeAt > last->causeAt))
            last = &medium;
    return last != nullptr ? last->cause : std::string();
}

void TsgBasisLocalGate::SetMediumQuestion(MediumQuestion question)
{
    std::lock_guard<std::mutex> lock(gQuestionLock);
    gQuestion = std::move(question);
}

std::optional<std::string> TsgBasisLocalGate::Resolve(const std::string& path) const
{
    std::error_code ec;
    const std::filesystem::path realRoot = std::filesystem::canonical(FRoot, ec);
    if (ec) return std::nullopt;
    return Resolve(path, realRoot);
}

std::optional<std::string> TsgBasisLocalGate::Resolve(const std::string& path,
                                                      const std::filesystem::path& realRoot) const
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
    if (!platform::IsStrictlyInside(real, realRoot)) {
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

std::string TsgBasisLocalGate::FileKey(std::string_view fileId)
{
    std::string key;
    if (!FileKeyInto(fileId, key)) key.clear();
    return key;
}

bool TsgBasisLocalGate::FileKeyInto(std::string_view fileId, std::string& key)
{
    // The components as platform::SplitFileId takes them: none empty, "."
    // or "..", none holding ':' or a NUL.
    key.resize(fileId.size());
    std::size_t start = 0;
    for (std::size_t i = 0; i <= fileId.size(); ++i) {
        const char c = i < fileId.size() ? fileId[i] : '/';
        if (c == '/' || c == '\\') {
            const std::size_t length = i - start;
            if (length == 0 || (length == 1 && fileId[start] == '.') ||
                (length == 2 && fileId[start] == '.' && fileId[start + 1] == '.'))
                return false;
            if (i < fileId.size()) key[i] = '\\';
            start = i + 1;
            continue;
        }
        if (c == ':' || c == '\0') return false;
        key[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return true;
}

std::uint64_t TsgBasisLocalGate::FileNumber(const std::string& key, const std::string& instance)
{
    const std::uint64_t k = std::hash<std::string>()(key), i = std::hash<std::string>()(instance);
    return k ^ (i + 0x9E3779B97F4A7C15ull + (k << 6) + (k >> 2));
}

std::vector<std::uint64_t> TsgBasisLocalGate::FileNumbers(const Files& files, std::vector<std::uint64_t>* states,
                                                         std::vector<std::uint64_t>* sops)
{
    struct Numbers {
        std::uint64_t file, state, sop;
        bool operator<(const Numbers& other) const { return file < other.file; }
    };
    std::vector<Numbers> rows;
    rows.reserve(files.size());
    for (const auto& [key, expected] : files)
        rows.push_back({FileNumber(key, expected.instance), states != nullptr ? StateNumber(expected) : 0,
                        sops != nullptr ? SopNumber(expected) : 0});
    std::sort(rows.begin(), rows.end());
    std::vector<std::uint64_t> numbers;
    numbers.reserve(rows.size());
    for (std::vector<std::uint64_t>* column : {states, sops})
        if (column != nullptr) {
            column->clear();
            column->reserve(rows.size());
        }
    for (const Numbers& row : rows) {
        numbers.push_back(row.file);
        if (states != nullptr) states->push_back(row.state);
        if (sops != nullptr) sops->push_back(row.sop);
    }
    return numbers;
}

std::uint64_t TsgBasisLocalGate::SopNumber(std::string_view sop)
{
    const std::uint64_t h = std::hash<std::string_view>()(sop);
    return h == 0 ? 1 : h;
}

std::uint64_t TsgBasisLocalGate::SopNumber(const Expected& expected)
{
    switch (expected.sopAtFirst) {
    case Expected::Sop::Instance: return SopNumber(expected.instance);
    case Expected::Sop::Other: return SopNumber(expected.sop);
    case Expected::Sop::Unread: break;
    }
    // Not read since it was kept again: what was kept of it then.
    return expected.keptAgain ? expected.sopThen : 0;
}

std::uint64_t TsgBasisLocalGate::StateNumber(const FileStatus& status, int bigEndian, std::string_view sop)
{
    // splitmix64 steps over each part.
    const auto mix = [](std::uint64_t h, std::uint64_t v) {
        std::uint64_t z = h + v + 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    std::uint64_t h = mix(0, status.device);
    h = mix(h, status.inode);
    h = mix(h, status.size);
    h = mix(h, static_cast<std::uint64_t>(status.modified));
    h = mix(h, static_cast<std::uint64_t>(status.changed));
    h = mix(h, static_cast<std::uint64_t>(bigEndian + 1));
    h = mix(h, std::hash<std::string_view>()(sop));
    // Clear of the two marks.
    return h <= kUnsettled ? h + 2 : h;
}

std::uint64_t TsgBasisLocalGate::StateNumber(const Expected& expected)
{
    if (!expected.read) return expected.keptAgain ? expected.stateThen : kNeverRead;
    if (!expected.verified || expected.orderChanged || expected.changed || expected.refused ||
        expected.status.Recent())
        return kUnsettled;
    const std::string_view sop = expected.sopAtFirst == Expected::Sop::Instance ? std::string_view(expected.instance)
                                                                                : std::string_view(expected.sop);
    return StateNumber(expected.status, expected.bigEndian, sop);
}

void TsgBasisLocalGate::TakeStates(const LetGoList& letGo, Files& files)
{
    for (auto& [key, expected] : files) {
        const auto at = std::lower_bound(letGo.files.begin(), letGo.files.end(), FileNumber(key, expected.instance));
        if (at == letGo.files.end() || at - letGo.files.begin() >= std::ptrdiff_t(letGo.states.size())) continue;
        const std::size_t index = std::size_t(at - letGo.files.begin());
        const std::uint64_t state = letGo.states[index];
        if (state == kNeverRead) continue;
        expected.keptAgain = true;
        expected.stateThen = state;
        expected.sopThen = index < letGo.sops.size() ? letGo.sops[index] : 0;
    }
}

void TsgBasisLocalGate::Keep(const std::string& token, Files files)
{
    FLetGo.erase(token);
    while (FLists.size() >= kKeptLists) {
        const auto oldest = UsedLongestAgo(FLists);
        LetGoList& letGo = FLetGo[oldest->first];
        letGo.files = FileNumbers(oldest->second.files, &letGo.states, &letGo.sops);
        letGo.used = oldest->second.used;
        FLists.erase(oldest);
    }
    while (FLetGo.size() > kLetGoLists) FLetGo.erase(UsedLongestAgo(FLetGo));
    KeptList& kept = FLists[token];
    kept.files = std::move(files);
    kept.used = ++FListUses;
}

std::string TsgBasisLocalGate::KeepInstances(const Instances& instances)
{
    if (instances.empty()) return std::string();
    Files files;
    files.reserve(instances.size());
    for (const auto& [fileId, instance] : instances) {
        std::string key = FileKey(fileId);
        if (key.empty()) continue;
        const auto [entry, added] = files.try_emplace(std::move(key));
        if (added) entry->second.instance = std::string(TrimSpaces(instance));
    }
    const auto sameList = [&files](const KeptList& kept) {
        if (kept.files.size() != files.size()) return false;
        for (const auto& [key, expected] : files) {
            const auto found = kept.files.find(key);
            if (found == kept.files.end() || found->second.instance != expected.instance) return false;
        }
        return true;
    };
    for (auto& [token, kept] : FLists)
        if (sameList(kept)) {
            kept.used = ++FListUses;
            return token;
        }
    // The list of a view still open, searched again after it was let go.
    if (!FLetGo.empty()) {
        const std::vector<std::uint64_t> numbers = FileNumbers(files);
        for (const auto& [token, letGo] : FLetGo)
            if (letGo.files == numbers) {
                const std::string again = token;
                TakeStates(letGo, files);
                Keep(again, std::move(files));
                return again;
            }
    }
    const std::uint64_t number = gNextList++;
    std::string token;
    for (int i = 0; i < 8; ++i) token += static_cast<char>((number >> (8 * i)) & 0xFF);
    Keep(token, std::move(files));
    return token;
}

bool TsgBasisLocalGate::RecordsAtRoot(Instances&) const { return false; }

platform::FileStamp TsgBasisLocalGate::RecordsStamp() const { return platform::FileStamp(); }

bool TsgBasisLocalGate::KeepAgain(const std::string& token)
{
    if (FLists.count(token) != 0) return true;
    const auto letGo = FLetGo.find(token);
    if (letGo == FLetGo.end() || !RootReadable()) return false;
    // The records are read again only when they changed since they were
    // last found to be another set's.
    const platform::FileStamp stamp = RecordsStamp();
    if (letGo->second.notAt && *letGo->second.notAt == stamp && !stamp.Recent()) return false;
    Instances records;
    Files files;
    if (RecordsAtRoot(records)) {
        const std::vector<std::uint64_t>& numbers = letGo->second.files;
        for (const auto& [fileId, instance] : records) {
            std::string key = FileKey(fileId);
            if (key.empty() || files.count(key) != 0) continue;
            std::string trimmed(TrimSpaces(instance));
            if (std::binary_search(numbers.begin(), numbers.end(), FileNumber(key, trimmed)))
                files[std::move(key)].instance = std::move(trimmed);
        }
        if (files.size() == numbers.size()) {
            TakeStates(letGo->second, files);
            Keep(token, std::move(files));
            netlog::Report("local source: \"" + FRoot + "\" holds the file set of a patient list let go; kept again");
            return true;
        }
    }
    letGo->second.notAt = stamp;
    return false;
}

bool TsgBasisLocalGate::AdmitListLetGo(const std::string& path, const std::string& token)
{
    const MediumKey key(FRoot, token);
    if (FLetGo.count(token) == 0) {
        // Let go longer ago than anything is remembered of it.
        const std::string cause = "\"" + path + "\" is read for a patient list of \"" + FRoot + "\" no longer kept";
        netlog::Report("local source: " + cause + "; empty reply. Search again");
        Refuse(key, false, cause);
        return false;
    }
    if (CancelStands(key)) {
        // The user gave this medium up: no question until it is back.
        if (KeepAgain(token)) {
            CancelEnds(key);
            netlog::Report("local source: \"" + FRoot + "\" can be read again: the files of its list are back");
            return true;
        }
        Refuse(key, false, GivenUpCause(FRoot));
        return false;
    }
    for (;;) {
        if (KeepAgain(token)) return true;
        if (!Ask(key)) {
            const std::string cause =
                "\"" + FRoot + "\" holds another file set than the patient list of \"" + path + "\"";
            Refuse(key, true, cause);
            netlog::Report("local source: " + cause + "; empty replies until it is back");
            return false;
        }
    }
}

TsgBasisLocalGate::FileInstances TsgBasisLocalGate::InstancesOf(int fd, const std::string& wanted)
{
    // The preamble, the meta group and the data set's first group fit in
    // the first few KiB of nearly every file. A smaller window ends the
    // search only when it shows the instance wanted (a value cut short at
    // its end can never be that): otherwise the next one is read, up to the
    // header window.
    constexpr std::uint32_t kFirstLook = 4096;
    std::unique_ptr<unsigned char[]> head;
    std::uint32_t held = 0;
    for (const std::uint32_t window :
         {kFirstLook, QVN_dicom::TanDicomFileObject::kHeaderFirstPart, QVN_dicom::TanDicomFileObject::kHeaderWindow}) {
        std::unique_ptr<unsigned char[]> wider(new unsigned char[window]);
        if (held > 0) std::memcpy(wider.get(), head.get(), held);
        head = std::move(wider);
        std::size_t done = held;
        while (done < window) {
            const ssize_t n = ::pread(fd, head.get() + done, window - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (done == 0) return FileInstances();
        held = static_cast<std::uint32_t>(done);
        HeadInstances seen;
        const bool whole = ScanInstance(head.get(), done, seen);
        FileInstances scanned{std::string(seen.sop), std::string(seen.media), seen.bigEndian};
        if (whole || scanned.Names(wanted)) return scanned;
        QVN_dicom::TanDicomFileObject file;
        file.ReadBytes(head.get(), done, std::string(), true, true);
        const bool last = done < window  // the whole file was looked at
                          || window == QVN_dicom::TanDicomFileObject::kHeaderWindow;
        FileInstances found;
        if (const QVN_dicom::iDDE* e = file.FMeta.Find(0x00020003)) found.media = std::string(TrimSpaces(e->GetText()));
        if (const QVN_dicom::iDDE* e = file.FData.Find(0x00080018)) found.sop = std::string(TrimSpaces(e->GetText()));
        found.bigEndian = file.GetTransferSyntaxType() == QVN_dicom::TS_EXPLICIT_BE;
        if (last || found.Names(wanted)) return found;
    }
    return FileInstances();
}

void TsgBasisLocalGate::ReadInto(int fd, std::uint64_t fileSize, Range& range, const std::string& path)
{
    range.done = true;
    TanBufferObject& buffer = *range.buffer;
    buffer.Clear();
    if (range.offset >= fileSize) return;
    std::uint64_t count = fileSize - range.offset;
    if (count > range.size) count = range.size;
    if (count > 0xFFFFFFFFull) count = 0xFFFFFFFFull;
    if (!buffer.AssignForWriting(static_cast<std::uint32_t>(count))) return;
    std::uint64_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::pread(fd, buffer.FBuffer + done, count - done, static_cast<off_t>(range.offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::uint64_t>(n);
    }
    // The reply holds only the bytes read: the rest of the block was never
    // written. Should the shorter block not come, nothing is replied rather
    // than unread bytes.
    if (done < count) {
        netlog::Report("local source: \"" + path + "\" gave " + std::to_string(done) + " of " +
                       std::to_string(count) + " bytes");
        if (!buffer.Truncate(static_cast<std::uint32_t>(count - done))) buffer.Clear();
    }
}

TsgBasisLocalGate::Holds TsgBasisLocalGate::OpenAndCheck(const std::string& path, Expected* expected,
                                                         platform::FileDescriptor& file, std::string& found,
                                                         FileStatus& status, Range* range)
{
    if (range != nullptr) range->done = false;
    file = TakeKeptOpen(path);
    if (!file.IsOpen()) file = OpenChecked(path);
    // A file of the list that is not there, while the root still holds its
    // record file, is a file that does not open: the empty reply. Without
    // the record file, the medium is gone (a mount point left empty).
    if (!file.IsOpen()) {
        if (expected == nullptr) return Holds::NoFile;
        expected->refusedStatus = FileStatus();  // no file's status
        return platform::FileIdToPath(FRoot, kRecordFile) ? Holds::NoFile : Holds::Gone;
    }
    struct stat info{};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        netlog::Report("local source: \"" + path + "\" is not a regular file; empty reply");
        file = platform::FileDescriptor();
        return Holds::NoFile;
    }
    status = FileStatus::Of(info);
    if (expected == nullptr) return Holds::Yes;
    if (expected->instance.empty()) {
        // A record that names no instance: nothing to ask about, but its
        // file's status is kept like any other's, so that a rewrite is said.
        if (expected->read && expected->status == status) return Holds::Yes;
        if (expected->read)
            expected->changed = true;
        else if (expected->keptAgain && (expected->stateThen != StateNumber(status, -1, {}) || status.Recent()))
            expected->changed = true;
        expected->ReadIn(status);
        return Holds::Yes;
    }
    if (expected->verified && expected->status == status) return Holds::Yes;
    if (expected->refused && expected->refusedStatus == status) {
        file = platform::FileDescriptor();
        return Holds::Refused;
    }
    ++FInstanceReads;
    // A range from the file's start is read now, and its bytes looked at
    // first: the head is then read once for both. Not a larger one, which
    // a file that is not the record's would have read for nothing.
    constexpr std::uint64_t kSharedRangeMost = std::uint64_t(16) << 20;
    HeadInstances seen;
    bool known = false;
    if (range != nullptr && range->offset == 0 && std::min(range->size, status.size) <= kSharedRangeMost) {
        ReadInto(file.Get(), status.size, *range, path);
        known = ScanInstance(range->buffer->FBuffer, range->buffer->FSize, seen);
    }
    FileInstances held;
    if (!known) {
        // The SOP Instance UID is wanted even where the meta group names
        // the instance: it must be the one the file carried before.
        held = InstancesOf(file.Get());
        seen.sop = held.sop;
        seen.media = held.media;
        seen.bigEndian = held.bigEndian;
    }
    const std::string_view instance = expected->instance;
    const auto refuse = [&](std::string_view other) {
        found = std::string(other);
        expected->verified = false;
        expected->refusedStatus = status;
        file = platform::FileDescriptor();
        if (range != nullptr && range->done) {
            range->buffer->Clear();
            range->done = false;
        }
        return found.empty() ? Holds::Gone : Holds::Other;
    };
    if (seen.sop != instance && seen.media != instance) return refuse(seen.sop.empty() ? seen.media : seen.sop);
    // It named the record's instance when first read, and now carries
    // another SOP Instance UID: another instance under the same name, even
    // when its meta group still names the record's.
    const std::string_view sopAtFirst =
        expected->sopAtFirst == Expected::Sop::Instance ? instance : std::string_view(expected->sop);
    if (expected->sopAtFirst != Expected::Sop::Unread && !seen.sop.empty() && seen.sop != sopAtFirst)
        return refuse(seen.sop);
    // The same for a file read before its list was let go, at its first
    // read since the list was kept again: what it carried then is kept in
    // short.
    if (expected->sopAtFirst == Expected::Sop::Unread && expected->keptAgain && expected->sopThen != 0 &&
        !seen.sop.empty() && SopNumber(seen.sop) != expected->sopThen)
        return refuse(seen.sop);
    expected->refused = false;
    if (expected->sopAtFirst == Expected::Sop::Unread) {
        if (seen.sop == instance) {
            expected->sopAtFirst = Expected::Sop::Instance;
        } else {
            expected->sopAtFirst = Expected::Sop::Other;
            expected->sop = std::string(seen.sop);
        }
    }
    const int bigEndian = seen.bigEndian ? 1 : 0;
    if (expected->read) {
        if (expected->bigEndian >= 0 && expected->bigEndian != bigEndian) expected->orderChanged = true;
        // Read before in another state (not merely looked at again while it
        // was recent): the same instance, written anew.
        if (!(expected->status == status)) expected->changed = true;
    } else if (expected->keptAgain) {
        // Its first read since its list was kept again: unchanged only when
        // found in the settled state it was last read in.
        const std::string_view sop =
            expected->sopAtFirst == Expected::Sop::Instance ? instance : std::string_view(expected->sop);
        if (expected->stateThen != StateNumber(status, bigEndian, sop) || status.Recent()) expected->changed = true;
    }
    expected->bigEndian = bigEndian;
    expected->ReadIn(status);
    return Holds::Yes;
}

bool TsgBasisLocalGate::Ask(const MediumKey& key) const
{
    {
        std::lock_guard<std::mutex> lock(gMediaLock);
        // Asked from inside a question about this root (the box runs the
        // main loop): one question at a time.
        if (AskingAt(FRoot)) return false;
    }
    MediumQuestion question;
    {
        std::lock_guard<std::mutex> lock(gQuestionLock);
        question = gQuestion;
    }
    if (!question) return false;
    {
        std::lock_guard<std::mutex> lock(gMediaLock);
        gMedia[key].asking = true;
    }
    ++FAsking;
    const bool retry = question(kAbsentText, kAbsentCaption);
    --FAsking;
    std::lock_guard<std::mutex> lock(gMediaLock);
    gMedia[key].asking = false;
    return retry;
}

bool TsgBasisLocalGate::WaitForVolume(const std::string& path) const
{
    const MediumKey key(FRoot, std::string());
    if (CancelStands(key)) {
        // The user gave this medium up: no question until it is back.
        if (RootReadable() && (path.empty() || Resolve(path))) {
            CancelEnds(key);
            netlog::Report("local source: \"" + FRoot + "\" can be read again");
            return true;
        }
        Refuse(key, false, GivenUpCause(FRoot));
        return false;
    }
    while (!RootReadable()) {
        if (!Ask(key)) {
            Refuse(key, true, "\"" + FRoot + "\" cannot be read");
            netlog::Report("local source: \"" + FRoot + "\" cannot be read; empty replies until it is back");
            return false;
        }
    }
    return true;
}

TsgBasisLocalGate::Expected* TsgBasisLocalGate::ExpectedOf(const std::string& path, KeptList* kept)
{
    if (kept == nullptr || path.size() <= FRoot.size() || path.compare(0, FRoot.size(), FRoot) != 0) return nullptr;
    const std::string_view fileId = std::string_view(path).substr(FRoot.size());
    // An ID equal to a key is that key's file (a key is its own key).
    auto entry = kept->files.find(fileId);
    if (entry == kept->files.end()) {
        if (!FileKeyInto(fileId, FKey)) return nullptr;
        entry = kept->files.find(FKey);
    }
    return entry == kept->files.end() ? nullptr : &entry->second;
}

platform::FileDescriptor TsgBasisLocalGate::Admit(const std::string& path, const std::string& list,
                                                  bool* orderChanged, bool* changed, FileStatus& status,
                                                  Range* range)
{
    platform::FileDescriptor file;
    // The list kept under its token, looked up again after every question:
    // its box runs the main loop, where another query may have let it go.
    const auto keptList = [this, &list]() -> KeptList* {
        const auto kept = FLists.find(list);
        return kept == FLists.end() ? nullptr : &kept->second;
    };
    KeptList* kept = nullptr;
    if (!list.empty()) {
        kept = keptList();
        if (kept == nullptr) {
            if (!AdmitListLetGo(path, list)) return file;
            kept = keptList();
            if (kept == nullptr) return file;
        }
        kept->used = ++FListUses;
    }
    Expected* expected = ExpectedOf(path, kept);
    const auto admitted = [&] {
        if (orderChanged != nullptr && expected != nullptr && expected->orderChanged) {
            *orderChanged = true;
            expected->orderChanged = false;
            expected->changed = false;  // said with the order
        }
        if (changed != nullptr && expected != nullptr && expected->changed) {
            *changed = true;
            expected->changed = false;
        }
        return std::move(file);
    };
    std::string found;
    if (CancelStands(FRoot, list)) {
        const MediumKey key(FRoot, list);
        // The user gave this medium up: no question until it is back. A file
        // the list names no instance for is read as it is, and tells nothing
        // about the list's files.
        if (RootReadable() && OpenAndCheck(path, expected, file, found, status, range) == Holds::Yes) {
            if ((expected != nullptr && !expected->instance.empty()) || list.empty()) {
                CancelEnds(key);
                netlog::Report("local source: \"" + FRoot + "\" can be read again" +
                               (list.empty() ? "" : ": the files of its list are back"));
            }
            return admitted();
        }
        Refuse(key, false, GivenUpCause(FRoot));
        return platform::FileDescriptor();
    }
    for (;;) {
        const bool readable = RootReadable();
        Holds holds = Holds::Gone;
        if (readable) {
            holds = OpenAndCheck(path, expected, file, found, status, range);
            if (holds == Holds::Yes || holds == Holds::NoFile) return admitted();
            // Asked about and given up before, unchanged since.
            if (holds == Holds::Refused) return platform::FileDescriptor();
        }
        const MediumKey key(FRoot, list);
        std::string cause = "cannot be read";
        if (holds == Holds::Other)
            cause = "holds instance " + found + " in \"" + path + "\", not " + expected->instance;
        else if (readable && !expected->instance.empty())
            cause = "holds no instance " + expected->instance + " in \"" + path + "\"";
        if (!Ask(key)) {
            Refuse(key, true, "\"" + FRoot + "\" " + cause);
            // The file that caused the question stays given up while it
            // stays as it is, though the list's other files read on.
            if (readable && expected != nullptr && (holds == Holds::Other || holds == Holds::Gone)) {
                expected = ExpectedOf(path, keptList());
                if (expected != nullptr) expected->refused = true;
            }
            netlog::Report("local source: \"" + FRoot + "\" " + cause + "; empty replies until it is back");
            return platform::FileDescriptor();
        }
        if (!list.empty() && keptList() == nullptr && !AdmitListLetGo(path, list)) return platform::FileDescriptor();
        expected = list.empty() ? nullptr : ExpectedOf(path, keptList());
    }
}

TsgBasisLocalGate::Buffer TsgBasisLocalGate::ReadRange(const std::string& path, std::uint64_t size,
                                                       std::uint64_t offset, const std::string& list, bool* orderChanged,
                                                       bool* changed)
{
    auto buffer = std::make_unique<TanBufferObject>();
    Range range{offset, size, buffer.get()};
    FileStatus status;
    platform::FileDescriptor file = Admit(path, list, orderChanged, changed, status, &range);
    if (!file.IsOpen()) {
        buffer->Clear();
        return buffer;
    }
    // Read by the check already when it needed the head.
    if (!range.done) ReadInto(file.Get(), status.size, range, path);
    // A read from the file's start is its head (or a small file whole), a
    // file's first read; the frames further in are read one after another.
    if (offset > 0) KeepOpen(path, std::move(file), status);
    return buffer;
}

platform::FileDescriptor TsgBasisLocalGate::TakeKeptOpen(const std::string& path)
{
    if (!FKeptOpen.file.IsOpen()) return platform::FileDescriptor();
    platform::FileDescriptor file = std::move(FKeptOpen.file);
    if (FKeptOpen.path != path) return platform::FileDescriptor();
    // The path, taken as an open takes it, leads to the kept file still: the
    // open would give that same file (checked beneath the root when it was
    // opened). Anything else (the file replaced, moved, a folder or link on
    // the way changed) is opened and checked anew.
    const auto native = platform::FileIdToPath(FRoot, std::string_view(path).substr(FRoot.size()));
    struct stat info{};
    if (!native || ::stat(native->c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        std::uint64_t(info.st_dev) != FKeptOpen.device || std::uint64_t(info.st_ino) != FKeptOpen.inode)
        return platform::FileDescriptor();
    return file;
}

void TsgBasisLocalGate::KeepOpen(const std::string& path, platform::FileDescriptor file, const FileStatus& status)
{
    if (FKeptOpen.path != path) FKeptOpen.path = path;
    FKeptOpen.file = std::move(file);
    FKeptOpen.device = status.device;
    FKeptOpen.inode = status.inode;
    ++FKeptOpen.reads;
}

TsgBasisLocalGate::Buffer TsgBasisLocalGate::ReadRangeOfAnother(const std::string& path, std::uint64_t size,
                                                                std::uint64_t offset, const std::string& list,
                                                                bool* changed)
{
    auto buffer = std::make_unique<TanBufferObject>();
    Range range{offset, size, buffer.get()};
    FileStatus status;
    // The file as any read finds it first: gone, given up, or another
    // instance end here as they would.
    platform::FileDescriptor file = Admit(path, list, nullptr, nullptr, status, &range);
    buffer->Clear();
    if (!file.IsOpen()) return buffer;
    file = platform::FileDescriptor();
    const MediumKey key(FRoot, list);
    for (;;) {
        if (!Ask(key)) {
            Refuse(key, true, "\"" + path + "\" holds another image than its record's");
            // The list looked up again: the box ran the main loop.
            const auto kept = FLists.find(list);
            if (Expected* expected = ExpectedOf(path, kept == FLists.end() ? nullptr : &kept->second)) {
                expected->verified = false;
                expected->refused = true;
                expected->refusedStatus = status;
            }
            netlog::Report("local source: \"" + path + "\" holds another image than its record's; empty replies until "
                           "it is back");
            return buffer;
        }
        FileStatus now;
        // A change found now is said with this reply, whichever it is.
        bool orderNow = false, changedNow = false;
        file = Admit(path, list, &orderNow, &changedNow, now, &range);
        if (!file.IsOpen()) {
            buffer->Clear();
            return buffer;
        }
        if (!(now == status)) {
            // Written again since: read, for the reader to judge it anew.
            if (!range.done) ReadInto(file.Get(), now.size, range, path);
            if (changed != nullptr) *changed = true;
            return buffer;
        }
        buffer->Clear();
        file = platform::FileDescriptor();
    }
}

platform::FileDescriptor TsgBasisLocalGate::OpenChecked(const std::string& path) const
{
    // The root resolved once for both the check and the open.
    std::error_code ec;
    const std::filesystem::path realRoot = std::filesystem::canonical(FRoot, ec);
    if (ec) return {};
    const auto native = Resolve(path, realRoot);
    if (!native) return {};
    if (FBeforeOpen) FBeforeOpen(*native);
    // Opened beneath the root's descriptor by the path that was checked,
    // every link on it already resolved: a folder on the way put in its place
    // since (a link among them) fails the open instead of leading out of the
    // root. A pipe or device does not hold the open up.
    const platform::FileDescriptor root = platform::OpenFolder(realRoot.string());
    if (!root.IsOpen()) return {};
    const std::string relative = std::filesystem::path(*native).lexically_relative(realRoot).string();
    platform::FileDescriptor file =
        platform::OpenBeneath(root.Get(), relative, O_RDONLY | O_NONBLOCK, platform::LinksBeneath::None);
    if (!file.IsOpen() && (errno == ELOOP || errno == EXDEV || errno == ENOTDIR))
        netlog::Report("local source: \"" + path + "\" changed since it was checked; empty reply");
    return file;
}

TsgBasisLocalGate::Buffer TsgBasisLocalGate::ReadWholeFile(const std::string& path, const std::string& list)
{
    return ReadRange(path, ~std::uint64_t(0), 0, list);
}

void TsgBasisLocalGate::PostReply(std::function<void()> reply)
{
    ++FPending;
    auto deliver = FLife.Guard([this, reply = std::move(reply)] {
        --FPending;
        const std::uint64_t reads = FKeptOpen.reads;
        reply();
        // No read came from the reply: the file kept open is let go.
        if (FKeptOpen.reads == reads) FKeptOpen.file = platform::FileDescriptor();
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
