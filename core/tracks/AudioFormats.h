#pragma once

#include <QSet>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <cstdint>

namespace moravel {

// Which files the player treats as audio files: decided by the name's extension alone.
namespace AudioFormats {

const QSet<QString> &baseExtensions();
const QSet<QString> &oggExtensions();
// Whether Ogg files can be decoded here; asked once per run.
bool readsOgg();
// The playable extensions, lower-case, without the dot.
const QSet<QString> &extensions();
// Four-character codes of the file types the decoder reads; empty on any failure.
QList<std::uint32_t> readableFileTypes();

bool isAudioFile(const QUrl &url);
// The same test on a file name or path.
bool isAudioFileName(QStringView name);

} // namespace AudioFormats
} // namespace moravel
