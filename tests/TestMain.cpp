// Every test gets a home, data, config and cache folder of its own, so that nothing a test
// writes (settings, the Trash, caches) reaches the real user's files or the next test. A
// program runs a whole suite (tests/AddSuites.cmake).
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#ifdef MORAVEL_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

void makeHome(const QString &root)
{
    for (const char *sub : {"data", "config", "cache", "runtime"})
        QDir(root).mkpath(sub);
    qputenv("HOME", root.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toLocal8Bit());
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A fresh home per test; the last one goes once the test is over, so that a suite that
// trashes or caches large files does not pile them up.
class HomePerTest : public ::testing::EmptyTestEventListener {
public:
    explicit HomePerTest(QString root) : m_root(std::move(root)) {}

    void OnTestStart(const ::testing::TestInfo &) override
    {
        m_home = m_root + "/test-" + QString::number(++m_count);
        makeHome(m_home);
    }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        // Between tests the program's home is the one in the environment.
        makeHome(m_root);
        QDir(m_home).removeRecursively();
    }

private:
    QString m_root;
    QString m_home;
    int m_count = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + "/moravel-test-XXXXXX");
    if (!home.isValid())
        return 2;
    makeHome(home.path());
    QStandardPaths::setTestModeEnabled(true);
#ifdef MORAVEL_TEST_GUI
    // Views are tested without a display, also when CTest lists the tests, which it does
    // without the tests' environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif

    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new HomePerTest(home.path()));
    return RUN_ALL_TESTS();
}
