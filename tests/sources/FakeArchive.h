// The fake archive (fake_archive.py) as a separate process for one test: its
// listening port, commands on its standard input, and the JSON events it
// prints, waited for while the main thread's hand-overs keep running.
#pragma once

#include <sys/types.h>

#include <QJsonObject>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class FakeArchive {
 public:
  // Another archive program that speaks the same lines: its arguments, the
  // program first (tools/fast_archive, which serves file reads only).
  struct Program {
    std::vector<std::string> arguments;
  };

  // `catalog` is the JSON text of the catalog file (root, patients, headers).
  // `listen` adds "--host=..." / "--port=..." arguments.
  explicit FakeArchive(const std::string& mode = "normal", const std::string& catalog = "{}",
                       const std::vector<std::string>& listen = {});
  explicit FakeArchive(const Program& program);
  ~FakeArchive();
  FakeArchive(const FakeArchive&) = delete;
  FakeArchive& operator=(const FakeArchive&) = delete;

  std::uint16_t Port() const { return FPort; }
  void Command(const std::string& json);
  // The next event of that name (or of one of the names joined by "|") not
  // yet taken; an empty object when none
  // comes within the time.
  QJsonObject WaitFor(const std::string& event, int timeoutMs = 10000);
  // Events of that name seen so far (taken or not).
  int Count(const std::string& event) const;
  // Reads what the fake printed so far without waiting.
  void Poll();
  // Everything the fake printed and this side has read, as printed.
  const std::string& Output() const { return FOutput; }

 private:
  bool ReadLines(int waitMs);
  void Start(const std::vector<std::string>& arguments);

  pid_t FPid = -1;
  int FIn = -1;
  int FOut = -1;
  std::uint16_t FPort = 0;
  std::string FPartial;
  std::string FOutput;
  std::string FCatalogPath;
  std::deque<QJsonObject> FEvents;
  std::deque<bool> FTaken;
};

// Runs the main thread's hand-overs until `done` holds or the time passes;
// the result of `done`.
bool WaitOnMain(const std::function<bool()>& done, int timeoutMs = 10000);
