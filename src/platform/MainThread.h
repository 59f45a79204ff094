// Hand-over of work to the program's main thread, where every event of the
// program runs. Worker threads reach the main thread only through these
// calls; a call made on the main thread itself runs the work directly.
// Defined in platform_qtcore (the main thread is the one that runs the Qt
// event loop); without a running application object the work runs directly.
#pragma once

#include <functional>

namespace platform {

// Runs the work on the main thread and returns when it has run. The main
// thread must be running its event loop or one of the waits below.
void RunOnMain(const std::function<void()>& work);
// Queues the work for the main thread and returns at once.
void PostToMain(std::function<void()> work);
// True on the main thread (and when no application object exists).
bool IsMainThread();
// Runs the hand-overs and events pending for the main thread.
void ProcessMainEvents();
// On the main thread: until `done` holds, sleeps `intervalMs` and runs the
// pending hand-overs, so that threads waiting on RunOnMain go on meanwhile.
void WaitProcessingMainEvents(const std::function<bool()>& done, int intervalMs);

}  // namespace platform
