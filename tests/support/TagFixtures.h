#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Tags put into (and looked up in) fixture files directly with the tag library, so that tests
// of the program's own tag code have an independent witness.
namespace moravel::test {

struct PopmFrame {
    QString owner;
    int rating = 0;
    unsigned counter = 0;
    friend bool operator==(const PopmFrame &, const PopmFrame &) = default;
};

struct Picture {
    QByteArray data;
    QString mimeType;
    int type = 3; // ID3v2 / FLAC picture type: 3 front cover, 4 back cover
    friend bool operator==(const Picture &, const Picture &) = default;
};

// Saves an ID3v2 tag of that major version (3 or 4) into an MP3, WAV or AIFF file, with a
// title and these popularimeter frames in order.
void writeId3v2(const QString &path, int majorVersion, const QString &title, const std::vector<PopmFrame> &frames = {});
// 0 when the file has no ID3v2 tag.
int id3v2MajorVersion(const QString &path);
std::vector<PopmFrame> popmFrames(const QString &path);

// Adds a picture the way the file's format keeps pictures (ID3v2 for MP3, WAV and AIFF, a
// FLAC picture block, a Vorbis comment picture, an MP4 cover; MP4 covers have no type).
void addPicture(const QString &path, const Picture &picture);
std::vector<Picture> pictures(const QString &path);

// The generic property map of the tag library.
void setPropertyValues(const QString &path, const QString &key, const QStringList &values);
QStringList propertyValues(const QString &path, const QString &key);

// MP4 items: set as an integer item, or read as text (integers in decimal); none when absent.
void setMp4IntegerItem(const QString &path, const QString &name, int value);
std::optional<QString> mp4Item(const QString &path, const QString &name);

// The bytes of an ID3v2.3 tag of `count` user text frames ("TXXX", description "k<n>",
// value "v<n>"), to put before a file's audio by hand.
QByteArray id3v2UserTextTag(int count);

} // namespace moravel::test
