#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

#include <vector>

namespace moravel {

// Everything the program can tell about one audio file, as rows of name and value for the
// properties window, and the file's embedded pictures.
struct TrackProperties {
    // One row. Within one list no two rows share an id.
    struct Field {
        QString name;
        QString value;

        // The name, U+0000 and the value.
        QString id() const { return name + QChar(u'\0') + value; }

        friend bool operator==(const Field &, const Field &) = default;
    };

    struct Picture {
        QString kind; // the caption: "Front cover"
        QByteArray data; // the picture file as stored in the tag

        friend bool operator==(const Picture &, const Picture &) = default;
    };

    std::vector<Field> tags;       // every usable tag: known labels first, then the others
    std::vector<Field> location;   // file name, folder, size and dates
    std::vector<Field> audio;      // facts of the audio stream
    std::vector<Picture> pictures; // in metadata order

    friend bool operator==(const TrackProperties &, const TrackProperties &) = default;
};

inline size_t qHash(const TrackProperties::Field &field, size_t seed = 0)
{
    return qHashMulti(seed, field.name, field.value);
}

inline size_t qHash(const TrackProperties::Picture &picture, size_t seed = 0)
{
    return qHashMulti(seed, picture.kind, picture.data);
}

} // namespace moravel
