/*
 * Writes each toolkit message as a labelled line on standard error, then appends it as a
 * timestamped record to qtlog.txt.
 */
#include "messagehandler.h"

#include <QDateTime>
#include <QFile>
#include <QMessageLogContext>
#include <QString>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <mutex>

void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    // Static, so one mutex serialises messages from every thread, and their lines and file appends
    // never interleave.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);

    const QByteArray localMsg = msg.toLocal8Bit();
    // The context's file and function may be null; empty text keeps printf and fromUtf8 away from
    // a null pointer.
    const char* file = context.file ? context.file : "";
    const char* function = context.function ? context.function : "";
    const char* label = "Debug";
    switch (type) {
        case QtDebugMsg:
            label = "Debug";
            break;
        case QtInfoMsg:
            label = "Info";
            break;
        case QtWarningMsg:
            label = "Warning";
            break;
        case QtCriticalMsg:
            label = "Critical";
            break;
        case QtFatalMsg:
            label = "Fatal";
            break;
    }
    fprintf(stderr, "%s: %s (%s:%u, %s)\n", label, localMsg.constData(), file,
            static_cast<unsigned>(context.line), function);
    // A fatal message ends the process here, after standard error but before the log file gets its
    // record.
    if (type == QtFatalMsg) abort();

    const QString dateTime = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss ddd");
    const QString record = QStringLiteral("Message:%1 File:%2  Line:%3  Function:%4  DateTime:%5")
                               .arg(QString::fromLocal8Bit(localMsg), QString::fromUtf8(file))
                               .arg(context.line)
                               .arg(QString::fromUtf8(function), dateTime);
    // A relative name, so the file lands in the current directory, which runProgram sets to the
    // application's directory.
    QFile log(QStringLiteral("qtlog.txt"));
    // When the file cannot be opened, the record is dropped; standard error already has the
    // message.
    if (!log.open(QIODevice::ReadWrite | QIODevice::Append)) return;
    QTextStream stream(&log);
    stream << record << "\r\n\r\n";
    stream.flush();
    log.close();
}
