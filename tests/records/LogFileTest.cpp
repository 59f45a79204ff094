/*
 * Drives a log writer against real files and checks what lands on disk: which entries pass the
 * level filter, how lines are built and wrapped, how files rotate, and what the error file says
 * when an entry fails. Apart from the check of defaults, the tests work in a TempFolder of their
 * own, get a logger aimed at it from LogIn, call Write and read the result back through Lines,
 * which also asserts the line endings. Log and error folder are the same unless a test changes
 * one, so logfile.log and error.log sit side by side. Dates are matched by the pattern kDate,
 * never by value.
 */
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "records/runtime/TdpLogFile.h"

namespace fs = std::filesystem;

namespace {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "logfile-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer. It returns a pointer into
    // pattern, which Path copies before pattern goes out of scope.
    Path = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    // With an error_code a failed removal is dropped instead of thrown; an exception leaving a
    // destructor would end the whole test program.
    fs::remove_all(Path, ec);
  }
  std::string Path;
};

// Binary mode keeps CR and LF as they are on disk. A missing file reads as an empty string, so
// Lines gives no lines for it.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The lines of a file, each of which must end in CR LF.
std::vector<std::string> Lines(const std::string& path) {
  std::string text = ReadFile(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "line without CR LF in " << path;
    // EXPECT_NE does not leave the function, so the loop has to stop here itself; the unterminated
    // tail is not returned.
    if (end == std::string::npos) break;
    std::string line = text.substr(start, end - start);
    // Catches a bare LF inside a line: "a\nb\r\n" is cut at the CR LF and would otherwise pass as
    // the one line "a\nb".
    EXPECT_EQ(line.find('\n'), std::string::npos);
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

// The time is optional and forms a capture group, so any pattern built around kDate must count it
// when numbering its own groups.
const std::string kDate = R"(\d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)?)";

// Puts a backslash before each regex metacharacter, so text can be matched literally inside a
// larger pattern: "(P)" becomes "\(P\)". In the replacement, $& stands for the matched character.
std::string Quote(const std::string& text) { return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"); }

// regex_match has to consume the whole line, so stray text before or after the pattern fails the
// check.
bool Matches(const std::string& line, const std::string& pattern) { return std::regex_match(line, std::regex(pattern)); }

TdpLogFile LogIn(const std::string& folder) {
  TdpLogFile log;
  log.FLogFolder = folder;
  log.FErrorFolder = folder;
  return log;
}

TEST(TdpLogFile, Defaults) {
  TdpLogFile log;
  EXPECT_EQ(log.FLogName, "logfile");
  EXPECT_EQ(log.FLogFolder, fs::current_path().string());
  EXPECT_EQ(log.FErrorFolder, fs::current_path().string());
  EXPECT_EQ(log.FMaxSizeKB, 100);
  EXPECT_EQ(log.FFileCount, 10);
  EXPECT_EQ(log.FLineWidth, 80);
  EXPECT_EQ(log.FRetryDelay, 100);
  EXPECT_EQ(log.FRetryCount, 1000);
  EXPECT_EQ(log.FLevel, 2);
  EXPECT_EQ(log.FPrefix, "");
}

TEST(TdpLogFile, LevelFilter) {
  // Levels 1 and 2 let through severities up to their own number, and level 3 even severity 7.
  // Level 0 and the out-of-range levels 4 and -1 write nothing.
  struct Case {
    int level;
    int severity;
    bool written;
  } cases[] = {
      {0, 1, false}, {0, 2, false}, {1, 1, true},  {1, 2, false}, {2, 1, true},  {2, 2, true},
      {2, 3, false}, {3, 1, true},  {3, 3, true},  {3, 7, true},  {4, 1, false}, {-1, 1, false},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    TdpLogFile log = LogIn(temp.Path);
    log.FLevel = c.level;
    // A filtered entry still counts as a success: Write returns true although no file appears.
    EXPECT_TRUE(log.Write("P", c.severity, "message")) << c.level << "/" << c.severity;
    bool exists = fs::exists(temp.Path + "/logfile.log");
    EXPECT_EQ(exists, c.written) << c.level << "/" << c.severity;
    if (exists) {
      EXPECT_EQ(Lines(temp.Path + "/logfile.log").size(), 1u);
    }
    EXPECT_EQ(log.FPrefix, c.written ? "(P)" : "P");  // set by every Write, bracketed by an entry
  }
}

TEST(TdpLogFile, PrefixesAndLineFormat) {
  // The prefix "0" means no head at all, and one that already opens with a bracket is kept as it
  // is. The others are put in brackets, even the empty one.
  struct Case {
    std::string prefix;
    std::string head;  // as written at the start of each line
  } cases[] = {
      {"0", ""},
      {"(already", "(already"},
      {"", "()"},
      {"Add into LocalDB:", "(Add into LocalDB:)"},
      {"dfo->save", "(dfo->save)"},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    TdpLogFile log = LogIn(temp.Path);
    ASSERT_TRUE(log.Write(c.prefix, 1, "first entry"));
    // 70 + 1 + 20 = 91 characters exceed the default width of 80, so this entry wraps at its blank
    // and the three writes give four lines.
    ASSERT_TRUE(log.Write(c.prefix, 2, std::string(70, 'a') + " " + std::string(20, 'b')));
    ASSERT_TRUE(log.Write(c.prefix, 1, ""));
    auto lines = Lines(temp.Path + "/logfile.log");
    ASSERT_EQ(lines.size(), 4u) << c.prefix;
    const std::string head = Quote(c.head);
    EXPECT_TRUE(Matches(lines[0], head + " " + kDate + " first entry")) << lines[0];
    EXPECT_TRUE(Matches(lines[1], head + " " + kDate + " " + std::string(70, 'a') + " ")) << lines[1];
    // A continuation line repeats the head but has two tabs and a blank in place of the date.
    EXPECT_EQ(lines[2], c.head + "\t\t " + std::string(20, 'b'));
    EXPECT_TRUE(Matches(lines[3], head + " " + kDate + " ")) << lines[3];  // an empty message
  }
}

// Splits a message into lines as the log does and checks the chunks.
std::vector<std::string> Chunks(const std::string& message, int width) {
  TempFolder temp;
  TdpLogFile log = LogIn(temp.Path);
  log.FLineWidth = width;
  EXPECT_TRUE(log.Write("0", 1, message));
  auto lines = Lines(temp.Path + "/logfile.log");
  std::vector<std::string> chunks;
  std::smatch m;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 0) {
      // The prefix "0" leaves the head empty, so the first line starts with a blank and the date.
      // The length of that match is where the message begins.
      EXPECT_TRUE(std::regex_search(lines[0], m, std::regex("^ " + kDate + " ")));
      chunks.push_back(lines[0].substr(m.length(0)));
    } else {
      EXPECT_EQ(lines[i].substr(0, 3), "\t\t ");
      chunks.push_back(lines[i].substr(3));
    }
  }
  return chunks;
}

// Words are at most six characters for the counts used here, so even at width 10 there is a blank
// to cut at and no hard cut is needed.
std::string Words(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? " word" : "word") + std::to_string(i);
  return text;
}

TEST(TdpLogFile, Wrapping) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Chunks(std::string(50, 'x'), 80), V{std::string(50, 'x')});
  EXPECT_EQ(Chunks(std::string(80, 'x'), 80), V{std::string(80, 'x')});
  // No blank: cut hard at the width.
  EXPECT_EQ(Chunks(std::string(200, 'x'), 80), (V{std::string(80, 'x'), std::string(80, 'x'), std::string(40, 'x')}));
  // A width below 2 counts as 80, so the entry ends.
  EXPECT_EQ(Chunks(std::string(100, 'y'), 0), (V{std::string(80, 'y'), std::string(20, 'y')}));
  EXPECT_EQ(Chunks(std::string(100, 'y'), 1), (V{std::string(80, 'y'), std::string(20, 'y')}));
  EXPECT_EQ(Chunks(std::string(100, 'y'), -5), (V{std::string(80, 'y'), std::string(20, 'y')}));
  // The smallest real width: "ab" has no blank and is cut hard, the blank that follows becomes a
  // chunk of its own, and "cd" fits exactly.
  EXPECT_EQ(Chunks("ab cd", 2), (V{"ab", " ", "cd"}));
  // A blank at position 80 (1-based) is not a cut point; the one before is.
  std::string at80 = std::string(60, 'a') + " " + std::string(18, 'b') + " " + std::string(30, 'c');
  EXPECT_EQ(Chunks(at80, 80), (V{std::string(60, 'a') + " ", std::string(18, 'b') + " " + std::string(30, 'c')}));
  // Blanks left over after the last chunk end the entry.
  EXPECT_EQ(Chunks(std::string(79, 'a') + "    ", 80), V{std::string(79, 'a') + " "});
  // A hard cut does not split a UTF-8 character.
  std::string accented = std::string(79, 'a') + "\xC3\xA9" + "z";
  // The two-byte character takes bytes 80 and 81, so a cut at 80 would halve it; the first chunk
  // stops at 79 bytes instead.
  EXPECT_EQ(Chunks(accented, 80), (V{std::string(79, 'a'), "\xC3\xA9z"}));

  for (int width : {10, 33, 80}) {
    std::string message = Words(60);
    auto chunks = Chunks(message, width);
    std::string joined;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      joined += chunks[i];
      if (i + 1 < chunks.size()) {
        // A blank in the last position is no cut point, so a chunk cut at a blank is at most width
        // - 1 long, blank included. The final chunk needs no cut and may fill the width.
        EXPECT_LE(chunks[i].size(), static_cast<std::size_t>(width - 1)) << chunks[i];
        EXPECT_EQ(chunks[i].back(), ' ');
      } else {
        EXPECT_LE(chunks[i].size(), static_cast<std::size_t>(width));
      }
    }
    // Chunks keep the blank they were cut at, so joining them restores the message exactly.
    EXPECT_EQ(joined, message);
  }
}

// A set makes the comparison independent of directory order, and a stray file shows up as a
// difference.
std::set<std::string> Files(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TEST(TdpLogFile, RotationKeepsFileCount) {
  struct Case {
    // The count includes the live logfile.log, so 3 leaves room for the numbers 0 and 1.
    int fileCount;
    std::set<std::string> finalFiles;
  } cases[] = {
      {3, {"logfile.log", "logfile0.log", "logfile1.log"}},
      {10, {"logfile.log", "logfile0.log", "logfile1.log", "logfile2.log", "logfile3.log", "logfile4.log",
            "logfile5.log", "logfile6.log", "logfile7.log", "logfile8.log"}},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    TdpLogFile log = LogIn(temp.Path);
    log.FMaxSizeKB = 1;
    log.FFileCount = c.fileCount;
    // With a full date a line takes at most 98 bytes, so a 1 KB file fills after about eleven
    // entries. 300 entries give some 27 rotations, well beyond the nine numbered files of the
    // larger case.
    for (int i = 0; i < 300; ++i) {
      ASSERT_TRUE(log.Write("Rot", 1, "entry " + std::to_string(i) + " " + std::string(60, '.')));
      std::set<std::string> files = Files(temp.Path);
      // Checked after each write, not just at the end, so a surplus file cannot exist even between
      // two entries.
      ASSERT_LE(files.size(), static_cast<std::size_t>(c.fileCount));
      for (const std::string& name : files) EXPECT_TRUE(c.finalFiles.count(name)) << name;
    }
    EXPECT_EQ(Files(temp.Path), c.finalFiles);
    // Each file holds at most the limit plus the one entry that reached it;
    // the newest rotated file is 0, the oldest the highest number.
    auto lastEntry = [&](const std::string& name) {
      auto lines = Lines(temp.Path + "/" + name);
      std::smatch m;
      std::regex_search(lines.back(), m, std::regex("entry (\\d+)"));
      return std::stoi(m[1]);
    };
    EXPECT_EQ(lastEntry("logfile.log"), 299);
    // One above the last entry number, 299, so the strict comparison also holds for the first
    // rotated file.
    int previous = 300;
    for (int n = 0; n <= c.fileCount - 2; ++n) {
      std::string name = "logfile" + std::to_string(n) + ".log";
      // A file is rotated once it has reached 1024 bytes. The entry that takes it there adds under
      // 100 bytes, which gives the upper bound of 1124.
      EXPECT_LT(fs::file_size(temp.Path + "/" + name), 1024u + 100u);
      EXPECT_GE(fs::file_size(temp.Path + "/" + name), 1024u);
      int last = lastEntry(name);
      EXPECT_LT(last, previous);
      previous = last;
    }
    EXPECT_FALSE(fs::exists(temp.Path + "/error.log"));
  }
}

TEST(TdpLogFile, SizeLimitZeroNeverRotates) {
  TempFolder temp;
  TdpLogFile log = LogIn(temp.Path);
  log.FMaxSizeKB = 0;
  // Fifty lines of up to 86 bytes come to about 4 KB, which would rotate several times at a limit
  // of 1.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(log.Write("Z", 1, std::string(60, 'z')));
  EXPECT_EQ(Files(temp.Path), std::set<std::string>{"logfile.log"});
  EXPECT_EQ(Lines(temp.Path + "/logfile.log").size(), 50u);
}

TEST(TdpLogFile, SurplusFilesGoAtTheNextEntry) {
  TempFolder temp;
  for (const char* name : {"logfile0.log", "logfile1.log", "logfile2.log", "logfile5.log", "logfile9999.log",
                           "logfile10000.log", "logfile10001.log", "logfile05.log", "logfileX.log",
                           "otherlog5.log", "logfile5.txt"}) {
    std::ofstream(temp.Path + "/" + name) << "old\r\n";
  }
  TdpLogFile log = LogIn(temp.Path);
  log.FFileCount = 3;
  ASSERT_TRUE(log.Write("S", 1, "after lowering the count"));
  // With a count of 3 the numbers 0 and 1 stay, while 2, 5, 9999 and 10000 go. The number 10001,
  // the zero-padded 05 and names of another form or extension are left alone.
  EXPECT_EQ(Files(temp.Path),
            (std::set<std::string>{"logfile.log", "logfile0.log", "logfile1.log", "logfile10001.log",
                                   "logfile05.log", "logfileX.log", "otherlog5.log", "logfile5.txt"}));
}

TEST(TdpLogFile, UncreatableLogFolder) {
  for (const std::string prefix : {"Add into LocalDB:", "0"}) {
    TempFolder temp;
    TdpLogFile log = LogIn(temp.Path + "/missing/deeper");  // only one level is created
    // LogIn pointed the error folder at the missing path too; it must exist here for the report to
    // be readable.
    log.FErrorFolder = temp.Path;
    EXPECT_FALSE(log.Write(prefix, 1, "the entry"));
    EXPECT_FALSE(fs::exists(temp.Path + "/missing"));
    auto lines = Lines(temp.Path + "/error.log");
    ASSERT_EQ(lines.size(), 1u);
    // The report repeats the prefix in brackets, and the prefix "0" leaves out that part together
    // with its blank.
    std::string part = prefix == "0" ? "" : " " + Quote("(" + prefix + ")");
    EXPECT_TRUE(Matches(lines[0], kDate + " " + Quote("Can't create directory for log files " + temp.Path +
                                                      "/missing/deeper") + part + " the entry"))
        << lines[0];
  }
  // One missing level is created.
  TempFolder temp;
  TdpLogFile log = LogIn(temp.Path + "/logs");
  EXPECT_TRUE(log.Write("P", 1, "made"));
  EXPECT_EQ(Lines(temp.Path + "/logs/logfile.log").size(), 1u);
}

TEST(TdpLogFile, LogFileThatCannotBeCreatedOrOpened) {
  // The log's name is a dangling link into a missing folder: it cannot be created.
  TempFolder temp;
  // An existence check follows the link and finds nothing, so the log has to be created, which
  // fails for want of the target's folder. This does not depend on permissions, which root would
  // bypass.
  fs::create_symlink(temp.Path + "/missing/target.log", temp.Path + "/logfile.log");
  TdpLogFile log = LogIn(temp.Path);
  EXPECT_FALSE(log.Write("P", 1, "lost"));
  auto lines = Lines(temp.Path + "/error.log");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Matches(lines[0], kDate + " Can't create log file \\(P\\) lost")) << lines[0];

  // The log's name is a folder: it exists but cannot be opened for writing.
  TempFolder other;
  fs::create_directory(other.Path + "/logfile.log");
  TdpLogFile folderLog = LogIn(other.Path);
  EXPECT_FALSE(folderLog.Write("0", 1, "lost too"));
  lines = Lines(other.Path + "/error.log");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Matches(lines[0], kDate + " " + Quote("Can't write information to logfile. Error of opening file") +
                                    " lost too"))
      << lines[0];
}

// The last line of an entry cannot be written (the log is a link to
// /dev/full): the line is reported with itself, then the entry with its message.
TEST(TdpLogFile, FailedWriteIsReportedTwice) {
  TempFolder temp;
  // /dev/full opens normally but refuses each write for lack of space, so the failure comes at the
  // write and not at the open.
  fs::create_symlink("/dev/full", temp.Path + "/logfile.log");
  TdpLogFile log = LogIn(temp.Path);
  EXPECT_FALSE(log.Write("P", 1, "no room"));
  auto lines = Lines(temp.Path + "/error.log");
  ASSERT_EQ(lines.size(), 2u);
  const std::string report = Quote("Can't write information to logfile.");
  // The first "(P)" belongs to the report, the second to the failed line, which already carries
  // its head and date.
  EXPECT_TRUE(Matches(lines[0], kDate + " " + report + " \\(P\\) \\(P\\) " + kDate + " no room")) << lines[0];
  EXPECT_TRUE(Matches(lines[1], kDate + " " + report + " \\(P\\) no room")) << lines[1];
}

// Several writers share one folder, rotating as they go: every entry lands
// whole in exactly one file.
TEST(TdpLogFile, WritersSharingAFolder) {
  TempFolder temp;
  constexpr int kWriters = 4, kEntries = 150;
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int w = 0; w < kWriters; ++w) {
    // w is copied because the loop changes it while the threads run; the other captures may be
    // references, as the threads are joined before those variables go away.
    writers.emplace_back([&, w] {
      // Each thread has its own logger, so the writers can meet only through the files.
      TdpLogFile log = LogIn(temp.Path);
      log.FMaxSizeKB = 1;
      log.FFileCount = 0;  // keeps numbers 0 to 9998
      for (int i = 0; i < kEntries; ++i) {
        // Failures are counted here and asserted after the join, on the main thread.
        if (!log.Write("W" + std::to_string(w), 1, "entry " + std::to_string(i) + " " + std::string(40, '-'))) ++failures;
      }
    });
  }
  for (auto& t : writers) t.join();
  EXPECT_EQ(failures.load(), 0);
  std::set<std::string> seen;
  const std::regex entry("\\((W\\d)\\) " + kDate + " entry (\\d+) -{40}");
  for (const std::string& name : Files(temp.Path)) {
    ASSERT_NE(name, "error.log") << ReadFile(temp.Path + "/error.log");
    for (const std::string& line : Lines(temp.Path + "/" + name)) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, entry)) << line;
      // The key is writer and entry number, such as "W2/17"; group 2 is the time inside kDate. A
      // repeated key means an entry was written twice, and the final count of 600 shows that none
      // was lost.
      EXPECT_TRUE(seen.insert(m[1].str() + "/" + m[3].str()).second) << line;
    }
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kEntries));
}

// Another process holds the log locked: the entry gives up within about two
// seconds (not the hundred seconds of a thousand retries) and reports it.
TEST(TdpLogFile, LogLockedByAnotherProcess) {
  TempFolder temp;
  const std::string path = temp.Path + "/logfile.log";
  // Creates the empty file first, since the child opens it without O_CREAT.
  std::ofstream(path) << "";
  // Through ready the child tells whether it got the lock; release carries no data, its closing
  // alone tells the child to end.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    // The child must drop its own copy of the write end, or its read below would never see the end
    // of the pipe.
    close(release[1]);
    int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    char c = (fd >= 0 && flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(release[0], &c, 1);  // until the parent closes its end
    // Ends the child at once: returning would delete the folder the parent still uses and run on
    // through the tests a second time. The lock goes with the process.
    _exit(0);
  }
  // Without this a child that died early would leave the parent waiting forever in the read below.
  close(ready[1]);
  close(release[0]);
  char c = 0;
  // Blocks until the child has tried for the lock, so the write below cannot get in first.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');

  TdpLogFile log = LogIn(temp.Path);
  auto start = std::chrono::steady_clock::now();
  bool written = log.Write("Busy", 1, "waits");
  auto waited = std::chrono::steady_clock::now() - start;
  close(release[1]);
  close(ready[0]);
  int status = 0;
  // Waiting for the child's end makes sure the lock is gone before the last Write of the test.
  waitpid(child, &status, 0);

  EXPECT_FALSE(written);
  // Loose enough for a slow machine, yet far below the hundred seconds that the full retries would
  // take.
  EXPECT_LT(waited, std::chrono::seconds(10));
  EXPECT_EQ(ReadFile(path), "");
  auto lines = Lines(temp.Path + "/error.log");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Matches(lines[0], kDate + " " + Quote("Can't write information to logfile. Error of opening file") +
                                    " \\(Busy\\) waits"))
      << lines[0];

  // Released, the next entry goes in.
  EXPECT_TRUE(log.Write("Busy", 1, "written"));
  EXPECT_EQ(Lines(path).size(), 1u);
}

}  // namespace
