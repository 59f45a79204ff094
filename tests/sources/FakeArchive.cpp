/*
 * Starts an archive program as a child process and talks to it over two pipes: command lines go to
 * its standard input and JSON lines come back from its standard output. Start blocks until the
 * child reports its port. ReadLines turns the output into events, which Poll, WaitFor and Count
 * share, with a parallel list marking those already taken. Output is read only inside Poll and
 * WaitFor, so Count sees what an earlier call has read.
 */
#include "FakeArchive.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/MainThread.h"

namespace {

std::string TempPath() {
  static int counter = 0;
  return "/tmp/orvenix_fake_catalog_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".json";
}

}  // namespace

// Calls `done` at least once, even with a timeout of 0, and hands over pending main-thread work
// before each check.
bool WaitOnMain(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    platform::ProcessMainEvents();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

FakeArchive::FakeArchive(const std::string& mode, const std::string& catalog,
                         const std::vector<std::string>& listen) {
  FCatalogPath = TempPath();
  // The temporary stream closes at the end of this statement, so the catalog is completely written
  // before the child starts.
  std::ofstream(FCatalogPath) << catalog;
  std::vector<std::string> arguments = {"/usr/bin/python3", FAKE_ARCHIVE, "--mode=" + mode, "--catalog=" + FCatalogPath};
  arguments.insert(arguments.end(), listen.begin(), listen.end());
  Start(arguments);
}

FakeArchive::FakeArchive(const Program& program) { Start(program.arguments); }

void FakeArchive::Start(const std::vector<std::string>& arguments) {
  int in[2];
  int out[2];
  // Close-on-exec keeps these ends out of other children; the copies dup2 makes on 0 and 1 lack
  // the flag and survive execv.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<const char*> args;
  for (const std::string& arg : arguments) args.push_back(arg.c_str());
  args.push_back(nullptr);
  FPid = ::fork();
  if (FPid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::execv(args[0], const_cast<char* const*>(args.data()));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  FIn = in[1];
  FOut = out[0];
  const QJsonObject ready = WaitFor("ready", 20000);
  FPort = static_cast<std::uint16_t>(ready.value("port").toInt());
  // A timeout gives an empty object, whose missing port reads as 0 and ends here too.
  if (FPort == 0) throw std::runtime_error("the fake archive did not start");
}

FakeArchive::~FakeArchive() {
  if (FIn >= 0) {
    const char quit[] = "{\"cmd\": \"quit\"}\n";
    [[maybe_unused]] auto n = ::write(FIn, quit, sizeof quit - 1);
    ::close(FIn);
  }
  if (FPid > 0) {
    bool ended = false;
    // Waits up to about 3 s (300 times 10 ms) for the child to quit before killing it; either way
    // waitpid reaps it.
    for (int i = 0; i < 300 && !ended; ++i) {
      ended = ::waitpid(FPid, nullptr, WNOHANG) == FPid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
  }
  if (FOut >= 0) ::close(FOut);
  if (!FCatalogPath.empty()) std::remove(FCatalogPath.c_str());
}

void FakeArchive::Command(const std::string& json) {
  std::string line = json;
  // A newline ends a command, so those inside the JSON become blanks.
  for (char& c : line)
    if (c == '\n') c = ' ';
  line += '\n';
  [[maybe_unused]] auto n = ::write(FIn, line.data(), line.size());
}

bool FakeArchive::ReadLines(int waitMs) {
  pollfd p{FOut, POLLIN, 0};
  if (::poll(&p, 1, waitMs) <= 0) return false;
  char chunk[65536];
  const ssize_t n = ::read(FOut, chunk, sizeof chunk);
  if (n <= 0) return false;
  FPartial.append(chunk, static_cast<std::size_t>(n));
  FOutput.append(chunk, static_cast<std::size_t>(n));
  std::size_t end;
  // A read may end inside a line: after `{"event":"a"}\n{"ev` one event is stored and `{"ev` waits
  // in FPartial for the next read.
  while ((end = FPartial.find('\n')) != std::string::npos) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(FPartial.substr(0, end)));
    FPartial.erase(0, end + 1);
    FEvents.push_back(doc.object());
    // Keeps FTaken the same length as FEvents, since WaitFor uses one index for both.
    FTaken.push_back(false);
  }
  return true;
}

void FakeArchive::Poll() {
  while (ReadLines(0)) {
  }
}

QJsonObject FakeArchive::WaitFor(const std::string& event, int timeoutMs) {
  const QStringList names = QString::fromStdString(event).split('|');
  QJsonObject found;
  WaitOnMain(
      [&] {
        Poll();
        // Scans from the oldest event, so one that came before this call is still found.
        for (std::size_t i = 0; i < FEvents.size(); ++i) {
          if (!FTaken[i] && names.contains(FEvents[i].value("event").toString())) {
            FTaken[i] = true;
            found = FEvents[i];
            return true;
          }
        }
        ReadLines(5);
        return false;
      },
      timeoutMs);
  return found;
}

int FakeArchive::Count(const std::string& event) const {
  const QString name = QString::fromStdString(event);
  int n = 0;
  for (const QJsonObject& e : FEvents) n += e.value("event").toString() == name ? 1 : 0;
  return n;
}
