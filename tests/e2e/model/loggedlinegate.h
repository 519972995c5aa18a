#pragma once
// Stops the thread that writes a developer log line containing `text` until open() (or a
// bound), so a test can act while a road stands exactly there.

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class LoggedLineGate {
public:
    explicit LoggedLineGate(QString text) : m_state(std::make_shared<State>()) {
        m_state->text = std::move(text);
        std::lock_guard<std::mutex> lock(installed());
        current() = m_state;
        m_state->previous = qInstallMessageHandler(&LoggedLineGate::handle);
    }
    ~LoggedLineGate() {
        open();
        std::lock_guard<std::mutex> lock(installed());
        qInstallMessageHandler(m_state->previous);
        current().reset();
    }
    LoggedLineGate(const LoggedLineGate&) = delete;
    LoggedLineGate& operator=(const LoggedLineGate&) = delete;

    // True once a thread stands at the line, within the bound.
    bool waitReached(std::chrono::milliseconds bound) {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        return m_state->changed.wait_for(lock, bound, [this] { return m_state->reached; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->open = true;
        m_state->changed.notify_all();
    }

private:
    static constexpr std::chrono::seconds kHoldBound{20};

    // Shared with the threads standing at the line, which may outlive the gate by a moment.
    struct State {
        QString text;
        QtMessageHandler previous = nullptr;
        std::mutex mutex;
        std::condition_variable changed;
        bool reached = false;
        bool open = false;
    };

    static std::mutex& installed() {
        static std::mutex m;
        return m;
    }
    static std::shared_ptr<State>& current() {
        static std::shared_ptr<State> state;
        return state;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        std::shared_ptr<State> state;
        {
            std::lock_guard<std::mutex> lock(installed());
            state = current();
        }
        if (!state) return;
        if (state->previous != nullptr) state->previous(type, context, message);
        if (!message.contains(state->text)) return;
        std::unique_lock<std::mutex> lock(state->mutex);
        if (state->reached) return;  // only the first thread to get there stops
        state->reached = true;
        state->changed.notify_all();
        state->changed.wait_for(lock, kHoldBound, [&] { return state->open; });
    }

    std::shared_ptr<State> m_state;
};
