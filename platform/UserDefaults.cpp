#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace moravel {

namespace {

// Structured data is kept under this wrapper, so that it can never be mistaken for a
// string the user typed, nor a string for data.
const QString dataTag = QStringLiteral("$data");

QJsonValue wrapData(const QByteArray &data)
{
    return QJsonObject{{dataTag, QString::fromUtf8(data)}};
}

std::optional<QByteArray> unwrapData(const QJsonValue &v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    if (o.size() != 1 || !o.value(dataTag).isString())
        return std::nullopt;
    return o.value(dataTag).toString().toUtf8();
}

template<typename T, typename Read>
std::optional<T> firstTyped(const QJsonValue &stored, const QJsonValue &registered, Read read)
{
    if (auto v = read(stored))
        return v;
    return read(registered);
}

} // namespace

UserDefaults::UserDefaults(QString filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    QFile file(m_filePath);
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        if (doc.isObject())
            m_stored = doc.object();
    }
}

QString UserDefaults::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Moravel/settings.json");
}

void UserDefaults::registerDefaults(const QJsonObject &defaults)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), it.value());
}

QJsonValue UserDefaults::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const QJsonValue stored = m_stored.value(key);
    return stored.isUndefined() ? m_registered.value(key) : stored;
}

bool UserDefaults::hasStoredValue(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_stored.contains(key);
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return firstTyped<bool>(m_stored.value(key), m_registered.value(key),
                            [](const QJsonValue &v) { return v.isBool() ? std::optional(v.toBool()) : std::nullopt; });
}

std::optional<double> UserDefaults::doubleValue(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return firstTyped<double>(m_stored.value(key), m_registered.value(key), [](const QJsonValue &v) {
        return v.isDouble() && std::isfinite(v.toDouble()) ? std::optional(v.toDouble()) : std::nullopt;
    });
}

std::optional<qint64> UserDefaults::integerValue(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return firstTyped<qint64>(m_stored.value(key), m_registered.value(key), [](const QJsonValue &v) -> std::optional<qint64> {
        if (!v.isDouble())
            return std::nullopt;
        const double d = v.toDouble();
        // Integers beyond ±2^53 cannot come back exactly from JSON anyway.
        if (!std::isfinite(d) || std::fabs(d) > 9007199254740992.0)
            return std::nullopt;
        return qint64(std::trunc(d));
    });
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return firstTyped<QString>(m_stored.value(key), m_registered.value(key),
                               [](const QJsonValue &v) { return v.isString() ? std::optional(v.toString()) : std::nullopt; });
}

std::optional<QStringList> UserDefaults::stringListValue(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return firstTyped<QStringList>(m_stored.value(key), m_registered.value(key), [](const QJsonValue &v) -> std::optional<QStringList> {
        if (!v.isArray())
            return std::nullopt;
        QStringList list;
        for (const QJsonValue &item : v.toArray()) {
            if (!item.isString())
                return std::nullopt;
            list << item.toString();
        }
        return list;
    });
}

std::optional<QByteArray> UserDefaults::dataValue(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return firstTyped<QByteArray>(m_stored.value(key), m_registered.value(key), unwrapData);
}

bool UserDefaults::set(const QString &key, const QJsonValue &value)
{
    return store(key, value);
}

bool UserDefaults::setData(const QString &key, const QByteArray &data)
{
    if (QString::fromUtf8(data).toUtf8() != data)
        return false;
    return store(key, wrapData(data));
}

bool UserDefaults::remove(const QString &key)
{
    return store(key, QJsonValue::Undefined);
}

bool UserDefaults::store(const QString &key, const QJsonValue &value)
{
    bool written = true;
    bool effectiveChange = false;
    {
        QMutexLocker lock(&m_mutex);
        const QJsonValue before = m_stored.contains(key) ? m_stored.value(key) : m_registered.value(key);
        const bool removing = value.isUndefined() || value.isNull();
        if (removing ? !m_stored.contains(key) : m_stored.value(key) == value)
            return true; // nothing changes, nothing is written
        if (removing)
            m_stored.remove(key);
        else
            m_stored.insert(key, value);
        const QJsonValue after = m_stored.contains(key) ? m_stored.value(key) : m_registered.value(key);
        effectiveChange = before != after;
        written = writeFile(m_stored);
    }
    if (effectiveChange)
        emit changed(key);
    return written;
}

bool UserDefaults::writeFile(const QJsonObject &values) const
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(values).toJson(QJsonDocument::Indented));
    return file.commit();
}

} // namespace moravel
