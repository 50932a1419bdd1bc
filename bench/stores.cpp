// What a settings change and a heard mark cost the thread that makes them (the main thread in
// the program), in µs: median and 90th percentile of single calls, next to the same change
// made the way that waits for the disk, in the same run.
//   settings set: UserDefaults::set (memory, signal, write behind) against writing the same
//                 settings file atomically at once (StateFile::write)
//   heard mark:   HeardTracks::mark of one key against the same insert on a database in
//                 SQLite's default rollback journal with synchronous=FULL
#include "bench/BenchSupport.h"
#include "core/tracks/HeardTracks.h"
#include "platform/StateFile.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace moravel;

namespace {

struct Spread {
    double median;
    double p90;
};

// Times each of `calls` single calls of `f(i)` on its own, in µs.
template<typename F>
Spread perCall(int calls, F &&f)
{
    std::vector<double> times;
    times.reserve(size_t(calls));
    for (int i = 0; i < calls; ++i) {
        const auto start = Bench::Clock::now();
        f(i);
        times.push_back(1e6 * Bench::secondsSince(start));
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 9 / 10]};
}

void print(const char *what, Spread measured, const char *referenceName, Spread reference)
{
    std::printf("%-14s %9.1f µs %9.1f µs   | %-34s %9.1f µs %9.1f µs\n", what, measured.median, measured.p90, referenceName,
                reference.median, reference.p90);
}

// A settings file of the usual size: some forty keys.
QJsonObject typicalSettings()
{
    QJsonObject values;
    for (int i = 0; i < 40; ++i)
        values.insert(QStringLiteral("setting%1").arg(i), i % 3 == 0 ? QJsonValue(true) : QJsonValue(double(i) * 1.5));
    values.insert(QStringLiteral("destinations"), QString(600, u'x'));
    return values;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    constexpr int calls = 500;
    std::printf("%-14s %12s %12s   | %-34s %12s %12s\n", "", "median", "90th", "reference", "median", "90th");

    {
        UserDefaults defaults(dir.path() + "/settings.json");
        const QJsonObject values = typicalSettings();
        for (auto it = values.begin(); it != values.end(); ++it)
            defaults.set(it.key(), it.value());
        defaults.flush();
        const Spread set = perCall(calls, [&](int i) { defaults.set(QStringLiteral("volume"), 0.001 * i); });
        QJsonObject atOnce = values;
        const QString file = dir.path() + "/at-once.json";
        const Spread written = perCall(calls, [&](int i) {
            atOnce.insert(QStringLiteral("volume"), 0.001 * i);
            StateFile::write(file, QJsonDocument(atOnce).toJson(QJsonDocument::Indented));
        });
        print("settings set", set, "the file written at once", written);
    }

    {
        HeardTracks heard(QUrl::fromLocalFile(dir.path() + "/heard.sqlite"));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const Spread mark = perCall(calls, [&](int i) { heard.mark({QStringLiteral("Track %1.mp3|%2").arg(i).arg(1000 + i)}, now); });

        SQLite::Database full((dir.path() + "/full.sqlite").toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        full.exec("PRAGMA synchronous=FULL");
        full.exec("CREATE TABLE heard (key TEXT NOT NULL PRIMARY KEY, heardAt DOUBLE NOT NULL)");
        const Spread fullMark = perCall(calls, [&](int i) {
            SQLite::Statement insert(full, "INSERT OR IGNORE INTO heard (key, heardAt) VALUES (?, ?)");
            insert.bind(1, QStringLiteral("Track %1.mp3|%2").arg(i).arg(1000 + i).toStdString());
            insert.bind(2, 1.0);
            insert.exec();
        });
        print("heard mark", mark, "rollback journal, synchronous=FULL", fullMark);
    }
    return 0;
}
