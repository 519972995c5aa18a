#pragma once
// Records every signal of a controller on one timeline, in emission order, through direct
// connections (so worker-thread emissions are seen as they happen). User log lines appear as
// "log:" and the text without its time stamp.

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cvorkey.h"

class SignalRecorder {
public:
    explicit SignalRecorder(CVorKey& key);

    std::vector<std::string> timeline() const;
    std::vector<std::string> userLog() const;
    void clear();
    // Waits (bounded) until the timeline satisfies done; false on time-out.
    bool waitFor(const std::function<bool(const std::vector<std::string>&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Waits until entry occurs count times.
    bool waitForEntry(const std::string& entry, int count = 1,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20));

private:
    void add(std::string entry);

    QObject context_;  // the connections end with the recorder
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
};

// Entry texts, so tables read like the timeline.
std::string progressText(float value);  // exact single-precision value
std::string ev(const std::string& signal);
std::string ev(const std::string& signal, bool a);
std::string ev(const std::string& signal, bool a, bool b);
std::string evf(const std::string& signal, float value);
std::string logLine(const std::string& text);
