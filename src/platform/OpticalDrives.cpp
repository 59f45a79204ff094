/*
 * Finds optical drives by their names in two folders and pairs each with a mount point from a
 * parsed mount table. ListOpticalDrives reads the table once, lists the devices, then looks each
 * one up in that same table. Failures shrink the result instead of being reported: a folder that
 * cannot be opened adds no names and a malformed line adds no entry.
 */
#include "platform/OpticalDrives.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

namespace platform {

namespace {

// Splits one line at blanks; mountinfo escapes blanks inside fields.
std::vector<std::string_view> Fields(std::string_view line) {
  // The returned views point into the caller's text, so they are valid only while that text lives.
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Undoes the kernel's octal escapes ("\040" blank, "\011" tab, "\012" line
// feed, "\134" backslash); any other backslash stays as it is.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && IsOctal(text[i + 1]) && IsOctal(text[i + 2]) && IsOctal(text[i + 3])) {
      int value = (text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0');
      // Three octal digits reach \777, which is 511; a value that does not fit one byte is copied
      // as plain text.
      if (value <= 0xFF) {
        out.push_back(static_cast<char>(value));
        i += 3;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Each number must fill its whole side of the colon: "11:0" gives 11 and 0, while "11:0x" is
// refused. The outputs may already be changed when it returns false.
bool ParseDeviceNumbers(std::string_view text, unsigned& major, unsigned& minor) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const char* begin = text.data();
  const char* mid = begin + colon;
  const char* end = begin + text.size();
  auto a = std::from_chars(begin, mid, major);
  if (a.ec != std::errc() || a.ptr != mid || colon == 0) return false;
  auto b = std::from_chars(mid + 1, end, minor);
  return b.ec == std::errc() && b.ptr == end && mid + 1 != end;
}

// The drive number of a name "sr<N>", or -1 for any other name.
long OpticalNumber(std::string_view name) {
  if (name.size() < 3 || name.substr(0, 2) != "sr") return -1;
  long number = 0;
  auto r = std::from_chars(name.data() + 2, name.data() + name.size(), number);
  // Refuses names such as "sr0p" and "sr-1", from which from_chars would still read a number.
  if (r.ec != std::errc() || r.ptr != name.data() + name.size() || number < 0) return -1;
  return number;
}

void CollectOptical(const std::string& folder, std::set<std::pair<long, std::string>>& found) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  // The error_code forms do not throw on a file system error; one ends the loop and keeps the
  // names found so far.
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    long number = OpticalNumber(name);
    // Pairs sort by number first, so sr2 comes before sr10, and a name seen in both folders is
    // stored once.
    if (number >= 0) found.emplace(number, name);
  }
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> table;
  while (!text.empty()) {
    std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);

    std::vector<std::string_view> f = Fields(line);
    // id, parent, major:minor, root, mount point, options, [optional...], "-", type, source, ...
    if (f.size() < 9) continue;
    // The number of optional fields varies, so type and source are found from the dash, searched
    // for after the six fixed fields. Three items must remain: the dash itself, the type and the
    // source.
    auto dash = std::find(f.begin() + 6, f.end(), std::string_view("-"));
    if (dash == f.end() || std::distance(dash, f.end()) < 3) continue;
    MountEntry entry;
    auto id = std::from_chars(f[0].data(), f[0].data() + f[0].size(), entry.MountId);
    if (id.ec != std::errc() || id.ptr != f[0].data() + f[0].size()) continue;
    if (!ParseDeviceNumbers(f[2], entry.Major, entry.Minor)) continue;
    // Unescaping waits until the line is split; done earlier, a blank in a path would cut the
    // field in two.
    entry.MountPoint = Unescape(f[4]);
    entry.FileSystem = Unescape(*(dash + 1));
    entry.Source = Unescape(*(dash + 2));
    table.push_back(std::move(entry));
  }
  return table;
}

std::vector<MountEntry> ReadMountTable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseMountInfo(text);
}

std::vector<std::string> ListOpticalDevices(const std::string& sysBlock, const std::string& devFolder) {
  std::set<std::pair<long, std::string>> found;
  CollectOptical(sysBlock, found);
  CollectOptical(devFolder, found);
  std::vector<std::string> devices;
  std::string prefix = devFolder;
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  for (const auto& [number, name] : found) {
    devices.push_back(prefix + name);
  }
  return devices;
}

const MountEntry* MountOf(const std::string& device, const std::vector<MountEntry>& table) {
  struct stat st {};
  // Device numbers count only for a block device node. stat follows symbolic links, so a link to a
  // drive also matches by number; without a node only the source text can match.
  bool haveNumbers = ::stat(device.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
  const MountEntry* found = nullptr;
  for (const MountEntry& entry : table) {
    bool match = entry.Source == device ||
                 (haveNumbers && entry.Major == major(st.st_rdev) && entry.Minor == minor(st.st_rdev));
    if (match) found = &entry;
  }
  // Points into the caller's table, so it must not be used after the table is changed or
  // destroyed.
  return found;
}

std::string MountPointOf(const std::string& device, const std::vector<MountEntry>& table) {
  const MountEntry* entry = MountOf(device, table);
  return entry ? entry->MountPoint : std::string();
}

std::vector<OpticalDrive> ListOpticalDrives() {
  std::vector<MountEntry> table = ReadMountTable();
  std::vector<OpticalDrive> drives;
  for (std::string& device : ListOpticalDevices()) {
    OpticalDrive drive;
    drive.MountPoint = MountPointOf(device, table);
    drive.Device = std::move(device);
    drives.push_back(std::move(drive));
  }
  return drives;
}

}  // namespace platform
