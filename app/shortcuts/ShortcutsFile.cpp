#include "app/shortcuts/ShortcutsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace moravel::ShortcutsFile {

std::optional<KeyBindings> read(const QString &path)
{
    // A pipe or a device would never end or block the reader: only plain files are read.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The size is read as it is now, not as the directory said a moment ago: one byte more
    // than allowed is enough to know.
    const QByteArray data = file.read(maximumSize + 1);
    if (data.size() > maximumSize || file.error() != QFileDevice::NoError)
        return std::nullopt;
    try {
        return KeyBindings::decode(data);
    } catch (const KeyBindingsDecodingError &) {
        return std::nullopt;
    }
}

bool write(const QString &path, const KeyBindings &bindings)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = bindings.encoded();
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace moravel::ShortcutsFile
