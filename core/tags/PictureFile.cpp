/*
 * Recognises image data by its leading bytes, chooses a file type and a harmless file name for it,
 * and writes it to disk in one step. The type goes from kind through saveType into proposedName,
 * which joins its extension to a cleaned name. Saving is separate and looks only at the bytes and
 * the target: they are written to a temporary file, flushed and closed, and only then moved to the
 * final name. No state is kept between calls.
 */
#include "core/tags/PictureFile.h"

#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace moravel::PictureFile {

namespace {

// The length is checked first, so the loop never reads past the end. With at = 8 and four pattern
// bytes, data under 12 bytes gives false.
bool startsWith(const QByteArray &data, std::initializer_list<unsigned char> pattern, qsizetype at = 0)
{
    if (data.size() < at + qsizetype(pattern.size()))
        return false;
    qsizetype i = at;
    for (unsigned char byte : pattern)
        if (static_cast<unsigned char>(data[i++]) != byte)
            return false;
    return true;
}

// One write may take fewer bytes than asked. If 60 of 100 go out, the next call starts at byte 60
// and asks for 40.
bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            // A signal interrupted the call before anything was written, so the same range is
            // tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

// The patterns exclude one another, so the order of the tests does not matter. RIFF data without
// WEBP at byte 8, such as a WAV file, gives none.
std::optional<Kind> kind(const QByteArray &data)
{
    if (startsWith(data, {0xFF, 0xD8}))
        return Kind::jpeg;
    if (startsWith(data, {0x89, 0x50, 0x4E, 0x47}))
        return Kind::png;
    if (startsWith(data, {'G', 'I', 'F', '8'}))
        return Kind::gif;
    // WebP sits in a RIFF container.
    if (startsWith(data, {'R', 'I', 'F', 'F'}) && startsWith(data, {'W', 'E', 'B', 'P'}, 8))
        return Kind::webp;
    if (startsWith(data, {'I', 'I', '*', 0}) || startsWith(data, {'M', 'M', 0, '*'}))
        return Kind::tiff;
    if (startsWith(data, {'B', 'M'}))
        return Kind::bmp;
    return std::nullopt;
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::jpeg:
        return QStringLiteral("JPEG");
    case Kind::png:
        return QStringLiteral("PNG");
    case Kind::gif:
        return QStringLiteral("GIF");
    case Kind::bmp:
        return QStringLiteral("BMP");
    case Kind::webp:
        return QStringLiteral("WebP");
    case Kind::tiff:
        return QStringLiteral("TIFF");
    }
    return {};
}

SaveType saveType(const QByteArray &data)
{
    // Unknown bytes are treated as JPEG here, and that case leaves the switch for the shared
    // return at the end.
    switch (kind(data).value_or(Kind::jpeg)) {
    case Kind::jpeg:
        break;
    case Kind::png:
        return {QStringLiteral("PNG image"), QStringLiteral("png"), QStringLiteral("PNG image (*.png)")};
    case Kind::gif:
        return {QStringLiteral("GIF image"), QStringLiteral("gif"), QStringLiteral("GIF image (*.gif)")};
    case Kind::bmp:
        return {QStringLiteral("BMP image"), QStringLiteral("bmp"), QStringLiteral("BMP image (*.bmp)")};
    case Kind::webp:
        return {QStringLiteral("WebP image"), QStringLiteral("webp"), QStringLiteral("WebP image (*.webp)")};
    case Kind::tiff:
        return {QStringLiteral("TIFF image"), QStringLiteral("tiff"), QStringLiteral("TIFF image (*.tiff *.tif)")};
    }
    return {QStringLiteral("JPEG image"), QStringLiteral("jpg"), QStringLiteral("JPEG image (*.jpg *.jpeg)")};
}

QString cleanedName(const QString &name)
{
    QString cleaned = name;
    for (const char16_t separator : {u'/', u':', u'\\'})
        cleaned.replace(QChar(separator), QLatin1Char('-'));
    cleaned.remove(QChar(u'\0'));
    // Dots and spaces are skipped in one loop because they can alternate: " . .AC/DC " becomes
    // "AC-DC".
    qsizetype start = 0;
    while (start < cleaned.size() && (cleaned[start] == QLatin1Char('.') || cleaned[start].isSpace()))
        ++start;
    cleaned = cleaned.mid(start).trimmed();
    return cleaned.isEmpty() ? QStringLiteral("Cover") : cleaned;
}

QString proposedName(const QString &base, const SaveType &type)
{
    return cleanedName(base) + QLatin1Char('.') + type.extension;
}

void save(const QByteArray &data, const Target &target)
{
    const QString folder = QFileInfo(target.path).absolutePath();
    FileSystem::removeStaleTemporariesOnce(folder);
    const QString temporary = folder + u'/' + FileSystem::temporaryName();
    const QByteArray fsTemporary = QFile::encodeName(temporary);
    // O_EXCL makes the open fail rather than write into a file that already has this name.
    FileDescriptor file(::open(fsTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.isOpen())
        throw SystemError(errno, target.path);
    // The code is passed by value, so errno is read before unlink can change it. Errors name the
    // target, not the temporary file.
    const auto fail = [&](int code) {
        ::unlink(fsTemporary.constData());
        throw SystemError(code, target.path);
    };
    // The data must reach the disk before the file takes its final name.
    if (!writeAll(file.get(), data) || ::fsync(file.get()) != 0)
        fail(errno);
    // Closing can still report a delayed write error, so it is checked before the move.
    if (file.close() != 0)
        fail(errno);
    if (target.replaces) {
        // rename puts the new file over an old one in a single step, so the path never holds half
        // a picture.
        if (::rename(fsTemporary.constData(), QFile::encodeName(target.path).constData()) != 0)
            fail(errno);
        return;
    }
    try {
        FileSystem::moveItem(temporary, target.path);
    } catch (const SystemError &error) {
        fail(error.code());
    }
}

} // namespace moravel::PictureFile
