#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

// Worker threads of one owner. Each runs one task and catches whatever it throws; the owner
// waits for all of them, bounded, before it goes away.
class WorkerThreads {
public:
    WorkerThreads() = default;
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;
    // Requires waitAll to have succeeded: a worker still running here ends the process.
    ~WorkerThreads();

    // False, with the task dropped, when no thread could be started for it.
    bool start(std::function<void()> task);
    // True when every worker has finished within `bound` (they are joined then).
    bool waitAll(std::chrono::milliseconds bound);

private:
    struct Worker {
        std::thread thread;
        bool done = false;
    };
    void reapFinished();  // with m_mutex held

    std::mutex m_mutex;
    std::condition_variable m_finished;
    std::list<Worker> m_workers;
    int m_running = 0;
};
