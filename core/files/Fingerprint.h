#pragma once

#include <QString>
#include <QUrl>

namespace moravel {

// The content key of a file: the same after a move, copy or rename, different once its size or
// sampled bytes change. The waveform cache keys its rows by it, so its text form is fixed:
// 64 lowercase hex digits of a SHA-256 over the size (8 bytes, little-endian) and the bytes of
// the whole file when it is at most 3 × 64 KiB long, else of three 64 KiB windows at the start,
// the middle and the end. At most 192 KiB are read, whatever the file's length.
namespace Fingerprint {

// Throws SystemError when the file cannot be opened, its length learned or a window read; no
// partial fingerprint is ever returned and nothing stays open. Safe on any thread.
QString of(const QUrl &url);

} // namespace Fingerprint
} // namespace moravel
