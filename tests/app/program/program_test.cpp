// The real demo program, started as a user would start it.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "simupdateserver.h"

namespace {

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        for (const char* dir : {"bin", "elsewhere", "tmp"})
            ASSERT_TRUE(QDir(m_root.path()).mkdir(dir));
        // A copy of its own, so "ip_config.info" beside it is this test's.
        m_binary = m_root.filePath("bin/quorvix-demo");
        ASSERT_TRUE(QFile::copy(VOR_DEMO_BINARY, m_binary));
        m_env = QProcessEnvironment::systemEnvironment();
        // The single-instance lock lies in the temporary directory; keep it this test's.
        m_env.insert("TMPDIR", m_root.filePath("tmp"));
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
        // The offscreen platform has no OpenGL; Qt Quick draws in software there.
        m_env.insert("QT_QUICK_BACKEND", "software");
    }

    void TearDown() override {
        for (auto& p : m_processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
    }

    QProcess& launch() {
        m_processes.push_back(std::make_unique<QProcess>());
        QProcess& p = *m_processes.back();
        p.setProcessEnvironment(m_env);
        p.setWorkingDirectory(m_root.filePath("elsewhere"));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(m_binary, QStringList());
        EXPECT_TRUE(p.waitForStarted(10000));
        return p;
    }

    // Reads the program's output until it holds `text`; bounded.
    static bool waitForOutput(QProcess& p, QByteArray& seen, const QByteArray& text,
                              int ms = 20000) {
        QDeadlineTimer deadline(ms);
        while (!seen.contains(text)) {
            if (deadline.hasExpired() || p.state() == QProcess::NotRunning) {
                seen += p.readAll();
                return seen.contains(text);
            }
            p.waitForReadyRead(100);
            seen += p.readAll();
        }
        return true;
    }

    QTemporaryDir m_root;
    QString m_binary;
    QProcessEnvironment m_env;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(Program, SecondInstanceExitsAtOnceWhileTheFirstRuns) {
    QProcess& first = launch();
    QByteArray firstOut;
    ASSERT_TRUE(waitForOutput(first, firstOut, "only one")) << firstOut.toStdString();

    QProcess& second = launch();
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    const QByteArray secondOut = second.readAll();
    EXPECT_TRUE(secondOut.contains("not one")) << secondOut.toStdString();
    EXPECT_FALSE(secondOut.contains("only one"));

    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(Program, ReadsTheServerAddressBesideItselfFromAnotherDirectory) {
    vorsim::SimUpdateServer server;
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    QFile config(m_root.filePath("bin/ip_config.info"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QByteArray::fromStdString("  " + server.target() + "  demo server\n"));
    config.close();

    QProcess& program = launch();
    QByteArray out;
    EXPECT_TRUE(waitForOutput(program, out,
                              "APP SERVER_ADDR: " + QByteArray::fromStdString(server.target())))
        << out.toStdString();
    // The demo token arrives and is verified with that server.
    EXPECT_TRUE(server.requests().waitForCount(1, std::chrono::seconds(20))) << out.toStdString();
    server.stop();
}

}  // namespace
