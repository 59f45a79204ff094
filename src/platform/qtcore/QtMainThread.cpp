// Main-thread hand-over over Qt: queued calls into the application object's
// thread.
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <thread>

#include "platform/MainThread.h"

namespace platform {

bool IsMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

void RunOnMain(const std::function<void()>& work) {
  if (IsMainThread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&work] { work(); }, Qt::BlockingQueuedConnection);
}

void PostToMain(std::function<void()> work) {
  if (QCoreApplication::instance() == nullptr) {
    work();
    return;
  }
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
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
