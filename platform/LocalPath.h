#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QUrl>

namespace moravel {

// Paths as the file system holds them: bytes, which are usually UTF-8 but need not be (a name
// from an old archive, "Beyonc\xe9 - Halo.mp3"). Qt reads such bytes as U+FFFD, after which the
// file cannot be found again; here every byte that is not part of valid UTF-8 is held in the
// text as one lone low surrogate, U+DC80 to U+DCFF, and given back as that byte. The text form
// goes through QUrl::fromLocalFile and toLocalFile, QJsonDocument and the program's own
// comparisons unchanged, and Qt draws each such character as the replacement character.
//
// Every path the program hands to the system (open, rename, FFmpeg, TagLib, libsndfile) goes
// through `encode`, every name the system hands back through `decode`. Any thread.
namespace LocalPath {

// The file system's bytes of a path in the program's text form.
QByteArray encode(QStringView path);
// The program's text form of the file system's bytes: encode gives exactly these bytes back.
QString decode(QByteArrayView bytes);

// Whether the text holds a byte that is not UTF-8.
bool holdsUndecodable(QStringView text);
// The text as the user reads it: each byte that is not UTF-8 as the replacement character,
// so that it can go where only proper text may go (the desktop bus, the window title).
QString shown(const QString &text);

// The path of a local file URL, also of one made outside the program (dropped, handed over by
// another launch or the desktop) whose escapes stand for bytes that are not UTF-8. Empty for
// other URLs.
QString ofUrl(const QUrl &url);
// A local file URL in the program's form (see ofUrl); other URLs as they are.
QUrl inProgramForm(const QUrl &url);
// A URL in its encoded form as other programs read it: a local file's own bytes escaped.
QByteArray encodedUrl(const QUrl &url);

} // namespace LocalPath
} // namespace moravel
