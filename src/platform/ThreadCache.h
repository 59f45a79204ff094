// Threads kept for reuse: each task runs on a thread of its own, concurrently
// with every other task, but the thread is one that finished an earlier task
// when there is such a thread waiting. Starting and joining a thread costs
// milliseconds on virtual machines, far more than a short task.
//
// A worker that finishes its task waits a while for another, then ends. The
// cache's destructor lets the running tasks finish and joins every worker;
// once it has begun, no task is taken any more (a running task that hands
// on work finds it refused).
#pragma once

#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

class ThreadCache {
public:
    explicit ThreadCache(std::chrono::milliseconds idleLife = std::chrono::seconds(5));
    // Waits for the running tasks, then joins every worker.
    ~ThreadCache();
    ThreadCache(const ThreadCache&) = delete;
    ThreadCache& operator=(const ThreadCache&) = delete;

    // Hands the task to a waiting worker, or to a new one when none waits;
    // returns at once, true. False when the cache is being destroyed: the
    // task is then released without running. A task must not throw (as on
    // a plain std::thread, an escaping exception ends the program). The
    // task may be move-only.
    template <class F>
    bool Run(F&& task)
    {
        return Start(std::make_unique<Callable<std::decay_t<F>>>(std::forward<F>(task)));
    }

    // The workers alive, and those among them waiting for a task.
    int Workers() const;
    int Idle() const;

    // The process-wide cache, stopped and joined at exit.
    static ThreadCache& Shared();

private:
    struct Task {
        virtual ~Task() = default;
        virtual void operator()() = 0;
    };
    template <class F>
    struct Callable final : Task {
        explicit Callable(F&& f) : call(std::move(f)) {}
        explicit Callable(const F& f) : call(f) {}
        void operator()() override { call(); }
        F call;
    };

    struct Worker {
        std::thread thread;
        std::unique_ptr<Task> task;
        std::condition_variable wake;
    };

    bool Start(std::unique_ptr<Task> task);
    void Loop(Worker* worker);
    // Joins the workers that ended on their own.
    void JoinEnded();

    const std::chrono::milliseconds FIdleLife;
    mutable std::mutex FLock;
    std::list<Worker> FWorkers;
    std::vector<Worker*> FIdle;  // the last to go idle at the back
    std::list<Worker> FEnded;    // ended after waiting in vain, to be joined
    bool FStopping = false;
};

}  // namespace platform
