// The desktop file that makes the program an opener of audio files, read as the desktop reads
// it: every kind of file the player plays is offered to it, and it names the program's bus
// names.
#include "app/desktop/MprisCentre.h"
#include "app/desktop/SingleInstance.h"
#include "core/tracks/AudioFormats.h"

#include <QFile>
#include <QMimeDatabase>
#include <QStringList>
#include <gtest/gtest.h>

using namespace moravel;

namespace {

const QString entryPath = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../resources/org.moravel.Player.desktop");

QString entry(const QString &key)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString &line : lines)
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    return {};
}

} // namespace

TEST(DesktopEntry, isNamedAfterTheProgramsBusNames)
{
    ASSERT_TRUE(QFile::exists(entryPath));
    EXPECT_EQ(QString::fromLatin1(MprisCentre::desktopEntry), QString::fromLatin1(SingleInstance::serviceName));
    EXPECT_EQ(entry("Exec"), "moravel-player %F") << "local files, any number";
    EXPECT_EQ(entry("Name"), "Moravel Player");
}

TEST(DesktopEntry, offersEveryKindOfFileThePlayerPlays)
{
    const QStringList offered = entry("MimeType").split(u';', Qt::SkipEmptyParts);
    const QMimeDatabase types;
    for (const QString &extension : AudioFormats::baseExtensions() + AudioFormats::oggExtensions()) {
        const QMimeType type = types.mimeTypeForFile("track." + extension, QMimeDatabase::MatchExtension);
        if (type.isDefault() || type.name().startsWith("video/"))
            continue; // unknown to this system, or a video type the player should not take over
        QStringList names = type.aliases();
        names.append(type.name());
        bool found = false;
        for (const QString &name : names)
            found = found || offered.contains(name);
        EXPECT_TRUE(found) << extension.toStdString() << " is " << type.name().toStdString();
    }
}
