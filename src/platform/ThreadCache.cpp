#include "platform/ThreadCache.h"

#include <algorithm>
#include <utility>

namespace platform {

ThreadCache::ThreadCache(std::chrono::milliseconds idleLife) : FIdleLife(idleLife) {}

ThreadCache::~ThreadCache()
{
    std::list<Worker> workers;
    std::list<Worker> ended;
    {
        std::lock_guard<std::mutex> guard(FLock);
        FStopping = true;
        for (Worker& worker : FWorkers) worker.wake.notify_one();
        FIdle.clear();
        // The nodes keep their addresses: each worker still finds itself.
        workers.swap(FWorkers);
        ended.swap(FEnded);
    }
    for (Worker& worker : workers) worker.thread.join();
    for (Worker& worker : ended) worker.thread.join();
}

bool ThreadCache::Start(std::unique_ptr<Task> task)
{
    JoinEnded();
    std::unique_lock<std::mutex> guard(FLock);
    if (FStopping) {
        // The destructor has taken the workers it joins: a worker started
        // now would never be joined.
        guard.unlock();
        task.reset();  // what it holds goes outside the lock
        return false;
    }
    if (!FIdle.empty()) {
        Worker* worker = FIdle.back();
        FIdle.pop_back();
        worker->task = std::move(task);
        worker->wake.notify_one();
        return true;
    }
    // The thread starts under the lock: it finds its node only once the
    // node holds it.
    Worker& worker = FWorkers.emplace_back();
    worker.task = std::move(task);
    try {
        worker.thread = std::thread([this, &worker] { Loop(&worker); });
    } catch (...) {
        FWorkers.pop_back();
        throw;
    }
    return true;
}

void ThreadCache::Loop(Worker* worker)
{
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        std::unique_ptr<Task> task = std::move(worker->task);
        lock.unlock();
        (*task)();
        task.reset();  // what the task holds goes with it, before the next one
        lock.lock();
        if (FStopping) return;
        FIdle.push_back(worker);
        if (!worker->wake.wait_for(lock, FIdleLife, [&] { return worker->task || FStopping; })) {
            // Waited in vain: the worker ends, and the next Run or the
            // destructor joins it.
            FIdle.erase(std::find(FIdle.begin(), FIdle.end(), worker));
            const auto node = std::find_if(FWorkers.begin(), FWorkers.end(),
                                           [worker](const Worker& w) { return &w == worker; });
            FEnded.splice(FEnded.end(), FWorkers, node);
            return;
        }
        if (!worker->task) return;  // stopping
    }
}

void ThreadCache::JoinEnded()
{
    std::list<Worker> ended;
    {
        std::lock_guard<std::mutex> guard(FLock);
        ended.swap(FEnded);
    }
    for (Worker& worker : ended) worker.thread.join();
}

int ThreadCache::Workers() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return static_cast<int>(FWorkers.size());
}

int ThreadCache::Idle() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return static_cast<int>(FIdle.size());
}

ThreadCache& ThreadCache::Shared()
{
    static ThreadCache cache;
    return cache;
}

}  // namespace platform
