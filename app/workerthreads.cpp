/*
 * Runs each task on its own thread and keeps the workers in a list under one mutex. A finished
 * thread marks its worker done and counts itself out. reapFinished then joins and erases the done
 * workers whenever start, waitAll or the destructor hold the lock.
 */
#include "workerthreads.h"

#include <QDebug>
#include <exception>
#include <system_error>

#include "threadstart.h"

WorkerThreads::~WorkerThreads() {
    std::lock_guard<std::mutex> lock(m_mutex);
    reapFinished();
}

bool WorkerThreads::start(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(m_mutex);
    reapFinished();
    m_workers.emplace_back();
    // A list element's address stays valid while other workers are added or erased, so the thread
    // may keep this pointer until the worker is reaped.
    Worker* worker = &m_workers.back();
    try {
        worker->thread = startThread([this, worker, task = std::move(task)]() mutable {
            try {
                task();
            } catch (const std::exception& e) {
                qDebug().noquote() << "worker ended by exception:" << e.what();
            } catch (...) {
                qDebug().noquote() << "worker ended by an unknown exception";
            }
            // What the task holds ends with it, before the worker counts as done.
            task = nullptr;
            std::lock_guard<std::mutex> lock(m_mutex);
            worker->done = true;
            --m_running;
            m_finished.notify_all();
        });
    } catch (const std::system_error& e) {
        qDebug().noquote() << "worker could not be started:" << e.what();
        // Removes the entry, so no worker is left that no thread will ever mark done.
        m_workers.pop_back();
        return false;
    }
    // Counted while the mutex is still held, so a thread that ends at once cannot decrement before
    // this increment.
    ++m_running;
    return true;
}

bool WorkerThreads::waitAll(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool allDone = m_finished.wait_for(lock, bound, [this] { return m_running == 0; });
    reapFinished();
    return allDone;
}

void WorkerThreads::reapFinished() {
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->done) {
            // The thread only has to return from its lambda; join is immediate.
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}
