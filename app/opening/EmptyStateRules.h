#pragma once

#include "app/look/FixedKeys.h"
#include "app/look/Theme.h"
#include "session/AccessRequest.h"
#include "session/SessionPrompts.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace moravel {

struct KeyBindings;

// What the empty window, the drop zones and the no-matches view show, as plain functions of
// the session's state: the texts, what is enabled and the sizes. The views only apply them.
namespace EmptyStateRules {

// Sizes in points.
inline constexpr int margin = 32;
inline constexpr int columnGap = 64;
inline constexpr int leftColumnMaxWidth = 420;
inline constexpr int rightColumnWidth = 360;
inline constexpr int folderTileSide = 40;

// ---- the empty window

// What fills the left column: the invitation to drop a folder, or the request to grant access
// before the saved playlist opens again (which then hides any message).
enum class LeftColumn { drop, accessRequest };
LeftColumn leftColumn(bool hasAccessRequest);
// The message shows under the invitation only.
bool showsMessage(bool hasAccessRequest, const std::optional<QString> &message);
// The open button waits while a load runs; nothing else in the window does.
bool opensFolder(bool isLoading);

inline const QString dropTitle = QStringLiteral("Drop a folder of tracks here");
inline const QString dropText = QStringLiteral(
    "Moravel plays the folder as it is. Nothing is imported, and no file moves until you press a key.");
inline const QString openTitle = QStringLiteral("Open folder");
inline const QString openKeys = FixedKeys::open();
inline const QString includeSubfoldersTitle = QStringLiteral("Include subfolders");
inline const QString recentCaption = QStringLiteral("Recent folders");
inline const QString keysCaption = QStringLiteral("Keys to know");
inline const QString accessTitle = QStringLiteral("Open your playlist again");
inline const QString grantTitle = QStringLiteral("Grant Access…");
inline const QString notNowTitle = QStringLiteral("Not now");

// One row of the keys block.
struct KeyRow {
    QString keys;
    QString description;
    friend bool operator==(const KeyRow &, const KeyRow &) = default;
};
// The keys a new user needs first. The fixed keys are texts as they stand; only the trash and
// send rows read the bindings, and each is left out when those keys cannot be told in one text.
std::vector<KeyRow> keyRows(const KeyBindings &bindings);

// "Your playlist has 12 tracks in “Promos”. This edition …", `folderNames` as the access
// request names its folders.
QString accessExplanation(int trackCount, const QString &folderNames);
// The request's explanation.
QString accessExplanation(const AccessRequest &request);

// ---- a recent folder

// How a recent folder's row looks once it is known whether the folder can be reached now.
struct RecentRowLook {
    QString symbol;
    ThemeColour nameColour = ThemeColour::ink;
    // The track count, or why the folder cannot be opened.
    QString detail;
    bool isEnabled = true;
    friend bool operator==(const RecentRowLook &, const RecentRowLook &) = default;
};
RecentRowLook recentRowLook(qint64 trackCount, bool isReachable);
// The folder's own name: the last component of its path.
QString recentName(const QString &path);

// ---- the drop zones

enum class ZoneLayout { tall, strip };

// One place to drop on.
struct DropZone {
    OpenMode mode = OpenMode::replace;
    QString symbol;
    QString title;
    QString detail;
    ZoneLayout layout = ZoneLayout::tall;
    friend bool operator==(const DropZone &, const DropZone &) = default;
};

inline constexpr int zoneSpacing = 12;
inline constexpr int zoneInset = 16;
inline constexpr int stripHeight = 64;
inline constexpr qreal zoneCornerRadius = 10;

// Top to bottom: one zone that opens into an empty playlist, else a strip that replaces the
// playlist above a zone that adds to it.
std::vector<DropZone> dropZones(bool playlistIsEmpty);
// Alt held at the drop replaces, whatever the zone.
OpenMode dropMode(OpenMode zoneMode, bool optionHeld);
// The pointer left a zone: the zone under it stays marked only when it is another one (its
// enter may be reported before this leave).
std::optional<OpenMode> targetedAfterLeave(std::optional<OpenMode> targeted, OpenMode left);

// ---- no matches

QString noMatchesText(const QString &query);
inline const QString clearFilterTitle = QStringLiteral("Clear filter");

} // namespace EmptyStateRules

} // namespace moravel
