#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace moravel {

// The user's settings: a typed key–value store kept in one JSON file. A change takes effect in
// memory and is signalled at once; the file is written behind, on a thread of its own, a short
// delay after the first change since the last write (changes meanwhile go into the same
// write), so that setting a value never waits for the disk and a crash loses at most that
// delay. Every write replaces the whole file atomically. flush() writes at once; the
// destructor flushes, so a normal quit loses nothing.
//
// Registered defaults live only in memory and are never written; a stored value always wins
// over them, and removing it brings the default back. A stored value of the wrong type reads
// as absent, so the default applies. Structured values are kept as their compact JSON text
// ("data"), byte for byte as they were given.
//
// Safe to use from any thread; `changed` is emitted on the thread that made the change.
class UserDefaults : public QObject {
    Q_OBJECT

public:
    // How long a change waits before it is written.
    static constexpr std::chrono::milliseconds defaultWriteDelay {250};

    // A store backed by the given file. A missing or unreadable file starts empty and is left
    // alone until a value is changed; one that is there but cannot be read as settings (not a
    // JSON object, not a regular file, too big) is then kept beside the new one as
    // "<name>.unreadable" (StateFile).
    explicit UserDefaults(QString filePath, QObject *parent = nullptr,
                          std::chrono::milliseconds writeDelay = defaultWriteDelay);
    // Flushes what is not written yet.
    ~UserDefaults() override;

    // Where the program keeps its store: "Moravel/settings.json" in the user's config folder.
    // The program makes its store once, at start-up, and hands it to what uses it; the store
    // flushes when it goes, at the end of the run.
    static QString standardFilePath();

    const QString &filePath() const { return m_filePath; }
    // Whether a settings file was there at start but could not be read as settings (not a
    // JSON object, not a regular file, too big). The store then starts empty, and the file
    // stays as it is until the first value is stored (and is kept beside the new one then).
    bool startedFromUnreadableFile() const { return m_startedFromUnreadableFile; }

    // Adds (or replaces) registered defaults; they are never written to disk.
    void registerDefaults(const QJsonObject &defaults);

    // The stored value, else the registered default, else undefined.
    QJsonValue value(const QString &key) const;
    bool hasStoredValue(const QString &key) const;

    // Typed reads: the stored value when it has the type, else the registered default when
    // that has it, else none.
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<qint64> integerValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<QStringList> stringListValue(const QString &key) const;
    std::optional<QByteArray> dataValue(const QString &key) const;

    // The same with the type's empty value as the last fallback.
    bool boolean(const QString &key) const { return boolValue(key).value_or(false); }
    double number(const QString &key) const { return doubleValue(key).value_or(0.0); }
    qint64 integer(const QString &key) const { return integerValue(key).value_or(0); }
    QString string(const QString &key) const { return stringValue(key).value_or(QString()); }

    // Stores a value; an undefined or null value removes the key. The file is written behind.
    // Returns true: the value is taken (the result of writing it shows in flush()).
    bool set(const QString &key, const QJsonValue &value);
    // Stores structured data; it must be UTF-8 text (compact JSON), else it is refused (false).
    bool setData(const QString &key, const QByteArray &data);
    bool remove(const QString &key);

    // Writes what is not written yet, now, on the calling thread (waiting for a write under
    // way). False when the file could not be written; the values stay in memory and the next
    // change or flush tries again.
    bool flush();

signals:
    // Emitted once whenever the value a key reads as changes.
    void changed(const QString &key);

private:
    bool store(const QString &key, const QJsonValue &value);
    // Writes the values of change `generation` unless a later one is written already.
    bool writeFile(const QJsonObject &values, quint64 generation);
    void runWriter();

    const QString m_filePath;
    const std::chrono::milliseconds m_writeDelay;
    bool m_startedFromUnreadableFile = false;
    mutable QMutex m_mutex;
    QJsonObject m_stored;
    QJsonObject m_registered;

    // The writer: guarded by m_writeLock (taken after m_mutex when both are held).
    std::mutex m_writeLock;
    std::condition_variable m_wake;
    std::thread m_writer;
    bool m_stopping = false;
    quint64 m_changed = 0; // generation of the latest change
    std::optional<std::chrono::steady_clock::time_point> m_due; // when the pending change is written
    // Serialises the file writes themselves; the generation last written.
    std::mutex m_fileLock;
    quint64 m_written = 0;
};

} // namespace moravel
