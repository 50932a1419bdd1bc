/*
 * Keeps settings as one JSON object in memory, layered over registered defaults, and saves it to a
 * file in the background. Changes go through store(), which updates the map, sets a deadline and
 * wakes a writer thread; that thread, or a caller of flush(), takes a snapshot and hands it to
 * writeFile(). One lock guards the values, a second the deadline and stop flag, a third the file.
 * Where the first two are held together, the values lock is taken first.
 */
#include "platform/UserDefaults.h"

#include "platform/StateFile.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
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

// Accepts only an object whose single member is the tag with a string value; an object with
// further members is ordinary JSON and gives none.
std::optional<QByteArray> unwrapData(const QJsonValue &v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    if (o.size() != 1 || !o.value(dataTag).isString())
        return std::nullopt;
    return o.value(dataTag).toString().toUtf8();
}

// Falls back by type as well as by absence: when a key registered as true holds the string "yes",
// boolValue() gives true. value() differs, returning whatever is stored.
template<typename T, typename Read>
std::optional<T> firstTyped(const QJsonValue &stored, const QJsonValue &registered, Read read)
{
    if (auto v = read(stored))
        return v;
    return read(registered);
}

} // namespace

UserDefaults::UserDefaults(QString filePath, QObject *parent, std::chrono::milliseconds writeDelay)
    : QObject(parent)
    , m_filePath(std::move(filePath))
    , m_writeDelay(writeDelay)
{
    const StateFile::Contents contents = StateFile::read(m_filePath);
    if (contents.status == StateFile::Contents::Status::unreadable)
        m_startedFromUnreadableFile = true;
    // Without file contents the stored map stays empty, so reads give the registered defaults.
    if (contents.status != StateFile::Contents::Status::read)
        return;
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(contents.data, &error);
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        m_stored = doc.object();
    } else {
        m_startedFromUnreadableFile = true;
        StateFile::keepBeforeNextWrite(m_filePath); // kept when the first change replaces it
    }
}

// The writer returns on the stop flag without saving what is still due, so the final flush() is
// what writes it. Joining first means no writer thread is still using the members as they are
// destroyed.
UserDefaults::~UserDefaults()
{
    {
        // Set under the lock the writer holds while it checks the flag; otherwise the wake-up
        // could fall between its check and its wait, and join() would hang.
        std::lock_guard lock(m_writeLock);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_writer.joinable())
        m_writer.join();
    flush();
}

QString UserDefaults::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Moravel/settings.json");
}

// Merges into earlier registrations, a later one replacing the same key. Defaults are not written
// to the file and no change is signalled.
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
        // Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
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
            // One item that is not a string rejects the whole list, and the registered default is
            // tried; an empty array is a valid empty list.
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
    // JSON strings hold text, so only bytes that survive the trip through UTF-8 are accepted. A
    // lone 0xFF would come back as the three bytes of U+FFFD, so it is refused and nothing is
    // stored.
    if (QString::fromUtf8(data).toUtf8() != data)
        return false;
    return store(key, wrapData(data));
}

bool UserDefaults::remove(const QString &key)
{
    return store(key, QJsonValue::Undefined);
}

// Undefined and null both remove the key. True means the value is held in memory; the write comes
// later, and its failure is not reported here.
bool UserDefaults::store(const QString &key, const QJsonValue &value)
{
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
        // Compares what readers see. With 5 registered and nothing stored, storing 5 is saved to
        // the file but emits no signal.
        effectiveChange = before != after;
        ++m_changed;
        std::lock_guard writeLock(m_writeLock);
        // Only the first change of a burst sets the deadline, so steady changes cannot keep
        // postponing the write.
        if (!m_due)
            m_due = std::chrono::steady_clock::now() + m_writeDelay;
        // The thread starts with the first change; an object that is only read has none.
        if (!m_writer.joinable())
            m_writer = std::thread([this] { runWriter(); });
    }
    m_wake.notify_all();
    // Emitted with the locks released, so a directly connected slot can read or set values here.
    if (effectiveChange)
        emit changed(key);
    return true;
}

void UserDefaults::runWriter()
{
    std::unique_lock lock(m_writeLock);
    for (;;) {
        if (m_stopping)
            return;
        if (!m_due) {
            m_wake.wait(lock);
            continue;
        }
        // Checked again after each wake-up, since every store() wakes the thread, even long before
        // the deadline.
        if (std::chrono::steady_clock::now() < *m_due) {
            m_wake.wait_until(lock, *m_due);
            continue;
        }
        // Cleared before the snapshot, so a change arriving during the write sets a new deadline
        // and gets its own write.
        m_due.reset();
        // Released before the values lock is taken: store() takes them in the opposite order, and
        // holding both here could deadlock.
        lock.unlock();
        QJsonObject values;
        quint64 generation = 0;
        {
            QMutexLocker valuesLock(&m_mutex);
            values = m_stored;
            generation = m_changed;
        }
        // A failure waits for the next change or flush to try again.
        (void)writeFile(values, generation);
        lock.lock();
    }
}

bool UserDefaults::flush()
{
    QJsonObject values;
    quint64 generation = 0;
    {
        QMutexLocker valuesLock(&m_mutex);
        values = m_stored;
        generation = m_changed;
        std::lock_guard writeLock(m_writeLock);
        // This write covers what was due. If it fails, no retry is scheduled until the next change
        // or flush().
        m_due.reset();
    }
    return writeFile(values, generation);
}

bool UserDefaults::writeFile(const QJsonObject &values, quint64 generation)
{
    std::lock_guard lock(m_fileLock);
    // Snapshots can arrive out of order: if the writer holds number 5 while flush() writes number
    // 6, the late 5 is dropped instead of overwriting newer values.
    if (generation <= m_written)
        return true; // this state, or a later one, is on disk already
    try {
        QDir().mkpath(QFileInfo(m_filePath).absolutePath());
        StateFile::write(m_filePath, QJsonDocument(values).toJson(QJsonDocument::Indented));
    } catch (const SystemError &) {
        return false;
    }
    // Advanced only after a successful write, so a failed state can be tried again.
    m_written = generation;
    return true;
}

} // namespace moravel
