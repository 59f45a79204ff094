// The program's application object and message loop: the title, one pass
// over the pending events, the loop itself and the barrier that stops an
// exception leaving an event handler.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

class PlatformProgram {
public:
    // Creates the application object (none is made when one exists).
    PlatformProgram(int& argc, char** argv);
    ~PlatformProgram();
    PlatformProgram(const PlatformProgram&) = delete;
    PlatformProgram& operator=(const PlatformProgram&) = delete;

    // Runs the loop until Quit; returns the loop's code.
    int Run();

    static void SetTitle(const std::string& utf8);
    static std::string GetTitle();
    // Handles the events pending now, once.
    static void ProcessMessages();
    // Ends the loop that Run entered.
    static void Quit();
    // An exception that leaves an event handler is stopped there and handed
    // to `handler` (type and text); the program goes on. Empty: stopped
    // silently.
    static void SetExceptionHandler(std::function<void(const std::string& type, const std::string& text)> handler);
    // When the window system cannot be reached as the application object is
    // made, `utf8` goes to standard error as the only message and the process
    // ends with `exitCode`, in place of Qt's messages and abort. Qt's messages
    // of a start that succeeds are passed on once the object is made. Empty:
    // Qt's own behaviour.
    static void SetNoScreenText(const std::string& utf8, int exitCode);

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

}  // namespace platform
