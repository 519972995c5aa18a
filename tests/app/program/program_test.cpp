// The real programs, started as a user would start them: the demo, and the shipped program where
// it needs no device.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace {

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        for (const char* dir : {"bin", "elsewhere", "tmp"})
            ASSERT_TRUE(QDir(m_root.path()).mkdir(dir));
        // Copies of their own, so "ip_config.info" beside them is this test's.
        m_demo = m_root.filePath("bin/quorvix-demo");
        ASSERT_TRUE(QFile::copy(VOR_DEMO_BINARY, m_demo));
        m_shipped = m_root.filePath("bin/quorvix");
        ASSERT_TRUE(QFile::copy(VOR_SHIPPED_BINARY, m_shipped));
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

    QProcess& launch(const QString& binary, const QStringList& args = {}) {
        m_processes.push_back(std::make_unique<QProcess>());
        QProcess& p = *m_processes.back();
        p.setProcessEnvironment(m_env);
        p.setWorkingDirectory(m_root.filePath("elsewhere"));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(binary, args);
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

    void writeFile(const QString& name, const QByteArray& text) {
        QFile file(m_root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray readFile(const QString& name) const {
        QFile file(m_root.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_root;
    QString m_demo;
    QString m_shipped;
    QProcessEnvironment m_env;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(Program, SecondInstanceExitsAtOnceWhileTheFirstRuns) {
    QProcess& first = launch(m_demo);
    QByteArray firstOut;
    ASSERT_TRUE(waitForOutput(first, firstOut, "only one")) << firstOut.toStdString();

    QProcess& second = launch(m_demo);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    const QByteArray secondOut = second.readAll();
    EXPECT_TRUE(secondOut.contains("not one")) << secondOut.toStdString();
    EXPECT_FALSE(secondOut.contains("only one"));

    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(Program, TheShippedProgramRunsBesideTheDemo) {
    QProcess& demo = launch(m_demo);
    QByteArray demoOut;
    ASSERT_TRUE(waitForOutput(demo, demoOut, "only one")) << demoOut.toStdString();

    QProcess& shipped = launch(m_shipped);
    QByteArray shippedOut;
    EXPECT_TRUE(waitForOutput(shipped, shippedOut, "only one")) << shippedOut.toStdString();
    EXPECT_EQ(shipped.state(), QProcess::Running);
    EXPECT_EQ(demo.state(), QProcess::Running);
}

TEST_F(Program, ReadsTheServerAddressBesideItselfFromAnotherDirectory) {
    writeFile("bin/ip_config.info", "  127.0.0.1:4711  a server\n");
    QProcess& program = launch(m_shipped);
    QByteArray out;
    EXPECT_TRUE(waitForOutput(program, out, "APP SERVER_ADDR: 127.0.0.1:4711"))
        << out.toStdString();
}

// Started directly, without a list of steps, the demo needs nobody's server: it replaces a stale
// "ip_config.info" beside itself with its own server's and verifies its token there.
TEST_F(Program, TheDemoServesItselfFromItsOwnFolder) {
    writeFile("bin/ip_config.info", "127.0.0.1:1\n");
    QProcess& demo = launch(m_demo);
    QByteArray out;
    ASSERT_TRUE(waitForOutput(demo, out, "verify success!", 30000)) << out.toStdString();
    const QByteArray own = readFile("bin/ip_config.info").trimmed();
    EXPECT_NE(own, "127.0.0.1:1");
    EXPECT_TRUE(out.contains("APP SERVER_ADDR: " + own)) << out.toStdString();
    EXPECT_TRUE(QDir(m_root.filePath("elsewhere")).isEmpty());
}

// A step that waits for what never comes gives up at its bound and ends the demo with a failure,
// so a list of steps cannot pass by waiting for ever.
TEST_F(Program, AStepThatIsNeverMetEndsTheDemoWithAFailure) {
    writeFile("never.steps", "until mainLoader.source never\n");
    QProcess& demo = launch(
        m_demo, {"--states", m_root.filePath("never.steps"), "--shots", m_root.filePath("shots")});
    // The bound of a step is a minute.
    ASSERT_TRUE(demo.waitForFinished(120000));
    const QByteArray out = demo.readAll();
    EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(demo.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("timed out waiting for mainLoader.source == never"))
        << out.toStdString();
}

}  // namespace
