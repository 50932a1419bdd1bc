// The real program on a folder holding a large file of zeros with an audio extension (a
// download that was pre-allocated and never written): what it costs in memory while it lists,
// analyses and tries the file, and how long it takes to end on SIGTERM.
#include "tests/support/AudioFixtures.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <optional>

using namespace moravel::test;

namespace {

constexpr qint64 megabyte = qint64(1) << 20;

// A number from /proc/<pid>/<file>: the value of the line that starts with `key`.
std::optional<qint64> procValue(qint64 pid, const char *file, const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith(key))
            continue;
        const QList<QByteArray> words = line.mid(key.size()).simplified().split(' ');
        bool ok = false;
        const qint64 value = words.value(0).toLongLong(&ok);
        return ok ? std::optional(value) : std::nullopt;
    }
    return std::nullopt;
}

class ProgramOnJunk : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not installed";
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    // The program on `folder`, run until it has read what it reads of it: its reads have
    // come to rest, and at least `readAtLeast` bytes were read (so that the reading is known
    // to have reached what the test is about). Its peak resident memory then, in bytes.
    std::optional<qint64> peakMemory(const QString &folder, qint64 readAtLeast)
    {
        QProcessEnvironment env = bus.environment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SDL_AUDIODRIVER", "dummy");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(MORAVEL_PLAYER), {folder});
        if (!program.waitForStarted())
            return std::nullopt;
        const qint64 pid = program.processId();
        // Rest: the bytes read stay the same for two seconds of looking (a safety net of two
        // minutes ends the wait; the bounds below are checked all the same).
        QDeadlineTimer safetyNet(120'000);
        qint64 lastRead = -1;
        int still = 0;
        while (!safetyNet.hasExpired() && program.state() == QProcess::Running) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(100);
            const qint64 read = procValue(pid, "io", "rchar:").value_or(-1);
            still = read == lastRead ? still + 1 : 0;
            lastRead = read;
            if (read >= readAtLeast && still >= 20)
                break;
        }
        const std::optional<qint64> kilobytes = procValue(pid, "status", "VmHWM:");
        return kilobytes ? std::optional(*kilobytes * 1024) : std::nullopt;
    }

    // Sends SIGTERM and waits for the end (a minute at most, far more than an end that waits
    // for no read takes); the seconds it took.
    std::optional<double> terminate()
    {
        QElapsedTimer clock;
        clock.start();
        ::kill(program.processId(), SIGTERM);
        if (!program.waitForFinished(60'000))
            return std::nullopt;
        return double(clock.nsecsElapsed()) / 1e9;
    }

    PrivateBus bus;
    TempFolder dir;
    QProcess program;
};

} // namespace

TEST_F(ProgramOnJunk, aLargeFileOfZerosCostsLittleMemoryAndHoldsUpNoEnd)
{
    const QString clean = dir.makeFolder("clean");
    const QString junk = dir.makeFolder("junk");
    // Opening a folder plays it, in real time, and the program is watched until its reads
    // rest: with tracks of a second the playing reaches the file of zeros and ends early (with
    // tracks of five it could still be on the third when the reads were taken to rest).
    for (int i = 1; i <= 3; ++i) {
        const QString name = QStringLiteral("0%1 track.mp3").arg(i);
        makeAudioFile(clean + '/' + name, AudioFormat::mp3, 1);
        ASSERT_TRUE(QFile::copy(clean + '/' + name, junk + '/' + name));
    }
    const QString zeros = junk + "/04 incomplete.mp3";
    {
        QFile file(zeros);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(300 * megabyte));
    }

    // The tracks are read whole (their analysis), the file of zeros at least as far as the
    // search for audio goes.
    const qint64 tracks = 3 * QFile(clean + "/01 track.mp3").size();
    const std::optional<qint64> normal = peakMemory(clean, tracks);
    ASSERT_TRUE(normal);
    ASSERT_TRUE(terminate());

    const std::optional<qint64> withZeros = peakMemory(junk, tracks + 16 * megabyte);
    ASSERT_TRUE(withZeros);
    const std::optional<double> ending = terminate();
    ASSERT_TRUE(ending) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    std::cout << "peak resident memory: " << *normal / megabyte << " MB without the file of zeros, "
              << *withZeros / megabyte << " MB with it; ended " << *ending << " s after SIGTERM\n";
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer's quarantine, redzones and allocator caches grow with what is freed, not
    // with what the program holds: the bound is the optimised build's.
    EXPECT_LE(*withZeros, *normal + 64 * megabyte);
#endif
    // An end that waits for no read takes a fraction of a second; one that waited for the
    // reads of the file took most of a minute. The bound leaves room for a busy machine.
    EXPECT_LT(*ending, 10.0);
}
