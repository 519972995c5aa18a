/*
 * Checks two startup helpers. Config::GetValueForName answers a text for an exactly matching name
 * and an empty string for any other name, including the empty one. myMessageOutput, a Qt message
 * handler, writes each message to standard error as "Type: text (file:line, function)" and appends
 * a record to "qtlog.txt" in the working directory. A fatal message ends the process before any
 * record is written.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QMessageLogContext>

#include "config.h"
#include "messagehandler.h"
#include "temporaryworkdir.h"

namespace {

struct NameCase {
    const char* name;
    const char* text;
};

class ConfigNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ConfigNames, GetValueForName) {
    const Config config;
    EXPECT_EQ(config.GetValueForName(GetParam().name).toStdString(), GetParam().text);
}

// "blueTooth" has a text and "Bluetooth" has none, so names are matched case by case.
INSTANTIATE_TEST_SUITE_P(Names, ConfigNames,
                         ::testing::Values(NameCase{"IconTitle", "Vorlane Sabre"},
                                           NameCase{"Application", "application"},
                                           NameCase{"Firmware", "Firmware"},
                                           NameCase{"blueTooth", "Bluetooth"},
                                           NameCase{"Bluetooth", ""}, NameCase{"", ""}));

class MessageHandler : public InTemporaryWorkDir<> {
protected:
    // A missing log file reads as empty, the same as an empty file.
    QByteArray logText() {
        QFile file("qtlog.txt");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(MessageHandler, DebugGoesToStandardErrorAndTheLogFile) {
    // The arguments are the file, line, function and category that the handler writes out.
    QMessageLogContext context("unit.cpp", 42, "void f()", "default");
    testing::internal::CaptureStderr();
    myMessageOutput(QtDebugMsg, context, "hello");
    myMessageOutput(QtWarningMsg, context, "second");
    const std::string err = testing::internal::GetCapturedStderr();
    // Each message is one standard-error line, in call order, and a warning uses the same layout
    // as a debug message.
    EXPECT_EQ(err,
              "Debug: hello (unit.cpp:42, void f())\nWarning: second (unit.cpp:42, void f())\n");

    const QByteArray log = logText();
    // Each record ends with a blank line ("\r\n\r\n"), so two calls give two record ends. The date
    // and time after "DateTime:" are not checked.
    ASSERT_TRUE(log.endsWith("\r\n\r\n"));
    EXPECT_TRUE(
        log.startsWith("Message:hello File:unit.cpp  Line:42  Function:void f()  DateTime:"));
    EXPECT_EQ(log.count("Message:"), 2);
    EXPECT_EQ(log.count("\r\n\r\n"), 2);
}

TEST_F(MessageHandler, FatalAbortsBeforeTheLogFile) {
    QMessageLogContext context("unit.cpp", 7, "void g()", "default");
    // EXPECT_DEATH runs the call in a child process and matches its standard error against this
    // regular expression, with the parentheses escaped. The child shares the working directory, so
    // the empty log checked next shows the handler aborts before it writes the record.
    EXPECT_DEATH(myMessageOutput(QtFatalMsg, context, "boom"),
                 "Fatal: boom \\(unit.cpp:7, void g\\(\\)\\)");
    EXPECT_TRUE(logText().isEmpty());
}

}  // namespace
