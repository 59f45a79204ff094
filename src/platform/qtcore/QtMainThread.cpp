// Main-thread hand-over over Qt: queued calls into the application object's
// thread.
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/MainThread.h"

namespace platform {

bool IsMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

// Qt's queued calls order what the two threads write; the release and
// acquire pairs below state that order once more in the program's own code,
// where race detectors see it.
void RunOnMain(const std::function<void()>& work) {
  if (IsMainThread()) {
    work();
    return;
  }
  std::atomic<int> handover{0};
  handover.store(1, std::memory_order_release);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&work, &handover] {
        handover.load(std::memory_order_acquire);
        work();
        handover.store(2, std::memory_order_release);
      },
      Qt::BlockingQueuedConnection);
  handover.load(std::memory_order_acquire);
}

void PostToMain(std::function<void()> work) {
  if (QCoreApplication::instance() == nullptr) {
    work();
    return;
  }
  auto handover = std::make_shared<std::atomic<int>>(0);
  auto posted = std::make_shared<std::function<void()>>(std::move(work));
  handover->store(1, std::memory_order_release);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [handover, posted] {
        handover->load(std::memory_order_acquire);
        (*posted)();
        *posted = nullptr;
      },
      Qt::QueuedConnection);
}

void ProcessMainEvents() {
  if (QCoreApplication::instance() != nullptr && IsMainThread()) QCoreApplication::processEvents();
}

void WaitProcessingMainEvents(const std::function<bool()>& done, int intervalMs) {
  ProcessMainEvents();
  while (!done()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    ProcessMainEvents();
  }
}

}  // namespace platform
