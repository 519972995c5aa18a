/*
 * Records the text of every Qt message logged while an instance exists, using a static handler
 * that stores the message and then passes it to the handler installed before. The destructor puts
 * that earlier handler back. The lines, the earlier handler and the mutex are function-local
 * statics shared by all instances, and the constructor clears lines kept before.
 */
#pragma once
// The developer log lines written while it lives, by any thread; they still reach the handler
// that was installed before.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <mutex>

class DeveloperLog {
public:
    DeveloperLog() {
        std::lock_guard<std::mutex> lock(mutex());
        all().clear();
        // Installing while holding the lock makes keep wait until previous has been stored.
        previous() = qInstallMessageHandler(&DeveloperLog::keep);
    }
    ~DeveloperLog() { qInstallMessageHandler(previous()); }
    DeveloperLog(const DeveloperLog&) = delete;
    DeveloperLog& operator=(const DeveloperLog&) = delete;

    int count(const QString& line) const {
        std::lock_guard<std::mutex> lock(mutex());
        return all().count(line);
    }
    QStringList lines() const {
        std::lock_guard<std::mutex> lock(mutex());
        return all();
    }

private:
    static void keep(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        QtMessageHandler forward = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex());
            all() << message;
            forward = previous();
        }
        // Forwarding happens outside the lock, so a previous handler that logs again does not
        // deadlock on the non-recursive mutex.
        if (forward != nullptr) forward(type, context, message);
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static QStringList& all() {
        static QStringList kept;
        return kept;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};
