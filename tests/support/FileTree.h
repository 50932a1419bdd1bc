#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>

namespace moravel::test {

// The bytes of a file; "<unreadable>" when it cannot be read, so that a missing file never
// passes for an empty one.
QByteArray contents(const QString &path);

// Writes a whole file (making its folders); returns its path. Throws std::runtime_error when
// it cannot. Paths go to the system in their own bytes (LocalPath), so a name that is not UTF-8
// can be made and read.
QString writeFile(const QString &path, const QByteArray &bytes);

// Makes the folder and every missing folder above it; returns its path.
QString makeFolders(const QString &path);

// The names in a folder, hidden ones included, in byte order (so that letter case shows).
QStringList entries(const QString &folder);

// Relative path → bytes of what lies below a folder.
using Tree = std::map<QString, QByteArray>;

// Everything below the folder: the bytes of every file (as `contents` reads them) and every
// folder as "<folder>".
Tree treeOf(const QString &root);
// The files below the folder only, at any depth.
Tree filesIn(const QString &root);

} // namespace moravel::test
