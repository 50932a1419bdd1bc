#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace moravel {

// The user's settings: a typed key–value store kept in one JSON file, written atomically on
// every change. Registered defaults live only in memory and are never written; a stored
// value always wins over them, and removing it brings the default back. A stored value of
// the wrong type reads as absent, so the default applies. Structured values are kept as
// their compact JSON text ("data"), byte for byte as they were given.
//
// Safe to use from any thread; `changed` is emitted on the thread that made the change.
class UserDefaults : public QObject {
    Q_OBJECT

public:
    // A store backed by the given file; a missing or unreadable file starts empty and is
    // left alone until a value is changed.
    explicit UserDefaults(QString filePath, QObject *parent = nullptr);

    // Where the program keeps its store: "Moravel/settings.json" in the user's config folder.
    // The program makes its store once, at start-up, and hands it to what uses it.
    static QString standardFilePath();

    const QString &filePath() const { return m_filePath; }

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

    // Stores a value; an undefined or null value removes the key. Returns false when the
    // file could not be written (the value is kept in memory for this run).
    bool set(const QString &key, const QJsonValue &value);
    // Stores structured data; it must be UTF-8 text (compact JSON).
    bool setData(const QString &key, const QByteArray &data);
    bool remove(const QString &key);

signals:
    // Emitted once whenever the value a key reads as changes.
    void changed(const QString &key);

private:
    bool store(const QString &key, const QJsonValue &value);
    bool writeFile(const QJsonObject &values) const;

    const QString m_filePath;
    mutable QMutex m_mutex;
    QJsonObject m_stored;
    QJsonObject m_registered;
};

} // namespace moravel
