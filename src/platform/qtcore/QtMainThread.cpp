// Main-thread hand-over over Qt.
//
// Work for the main thread waits in a queue of our own, guarded by a standard
// mutex; Qt only carries a bare event to a receiver on the main thread that
// runs what waits, and the receiver never reads that event. The work and its
// completion are thus ordered by the mutex in this file, which race detectors
// see, rather than by Qt Core's internal locks, which they do not (Qt Core is
// not built with them).
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/MainThread.h"

namespace platform {

namespace {

struct MainJob {
  std::function<void()> work;
  bool blocking = false;
  bool done = false;
  std::exception_ptr failure;  // of a blocking job, thrown again in its caller
};

void RunQueuedMainJobs();

// Lives on the main thread for the rest of the process; every event it gets
// means "run what waits".
class MainJobReceiver : public QObject {
 protected:
  void customEvent(QEvent*) override { RunQueuedMainJobs(); }
};

struct MainQueue {
  std::mutex mutex;
  std::condition_variable finished;
  std::deque<std::shared_ptr<MainJob>> jobs;
  MainJobReceiver* receiver = nullptr;  // made on first use, never freed
};

MainQueue& Queue() {
  static MainQueue queue;
  return queue;
}

// Runs every job waiting, in the order they were queued. A job that processes
// events itself may run later ones from within; each still runs once.
void RunQueuedMainJobs() {
  MainQueue& queue = Queue();
  for (;;) {
    std::shared_ptr<MainJob> job;
    {
      std::lock_guard<std::mutex> lock(queue.mutex);
      if (queue.jobs.empty()) return;
      job = std::move(queue.jobs.front());
      queue.jobs.pop_front();
    }
    if (!job->blocking) {
      job->work();
      job->work = nullptr;
      continue;
    }
    try {
      job->work();
    } catch (...) {
      job->failure = std::current_exception();
    }
    {
      // The caller keeps the last reference, so the job (and an exception
      // it stored) is freed on the caller's side, after the lock orders it.
      std::lock_guard<std::mutex> lock(queue.mutex);
      job->done = true;
      job.reset();
      queue.finished.notify_all();
    }
  }
}

void Enqueue(const std::shared_ptr<MainJob>& job) {
  MainQueue& queue = Queue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  queue.jobs.push_back(job);
  if (queue.receiver == nullptr) {
    queue.receiver = new MainJobReceiver;
    queue.receiver->moveToThread(QCoreApplication::instance()->thread());
  }
  QCoreApplication::postEvent(queue.receiver, new QEvent(QEvent::User));
}

}  // namespace

bool IsMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

void RunOnMain(const std::function<void()>& work) {
  if (IsMainThread()) {
    work();
    return;
  }
  auto job = std::make_shared<MainJob>();
  job->work = work;
  job->blocking = true;
  Enqueue(job);
  MainQueue& queue = Queue();
  std::unique_lock<std::mutex> lock(queue.mutex);
  queue.finished.wait(lock, [&job] { return job->done; });
  if (job->failure) std::rethrow_exception(job->failure);
}

void PostToMain(std::function<void()> work) {
  if (QCoreApplication::instance() == nullptr) {
    work();
    return;
  }
  auto job = std::make_shared<MainJob>();
  job->work = std::move(work);
  Enqueue(job);
}

// Qt does not deliver again, from a nested event loop, an event that was
// already waiting when the delivery it is nested in began: work handed over
// before a main-thread job that waits here would wait for that job, and the
// job for it. The queue is therefore also run here, not only from its event.
void ProcessMainEvents() {
  if (QCoreApplication::instance() == nullptr || !IsMainThread()) return;
  QCoreApplication::processEvents();
  RunQueuedMainJobs();
}

void WaitProcessingMainEvents(const std::function<bool()>& done, int intervalMs) {
  ProcessMainEvents();
  while (!done()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    ProcessMainEvents();
  }
}

}  // namespace platform
