/*
 * Words the prompt by the number of folders, naming each by its last path component.
 */
#include "session/AccessRequest.h"

#include "core/base/FileName.h"

namespace moravel {

namespace {

QString quoted(const QUrl &folder)
{
    return QStringLiteral("“") + FileName::lastComponent(FileName::pathOf(folder)) + QStringLiteral("”");
}

} // namespace

QString AccessRequest::folderNames() const
{
    switch (folders.size()) {
    case 0:
        return {};
    case 1:
        return quoted(folders[0]);
    case 2:
        return quoted(folders[0]) + QStringLiteral(" and ") + quoted(folders[1]);
    // Starts at three folders, so the number is at least 3 - 1 = 2 and the plural always fits.
    default:
        return quoted(folders[0]) + QStringLiteral(" and ") + QString::number(folders.size() - 1)
            + QStringLiteral(" more folders");
    }
}

} // namespace moravel
