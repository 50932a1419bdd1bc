/*
 * Turns flags, counts, paths and key bindings into the texts, choices and zone lists that the
 * opening views put on screen. The functions keep nothing between calls and change nothing, so a
 * view asks again whenever its state moves and applies the answer whole. Where state can be
 * missing, the result leaves a row or a message out rather than showing a blank one.
 */
#include "app/opening/EmptyStateRules.h"

#include "app/look/FixedKeys.h"
#include "core/base/FileName.h"
#include "core/commands/KeyBindings.h"

namespace moravel::EmptyStateRules {

LeftColumn leftColumn(bool hasAccessRequest)
{
    return hasAccessRequest ? LeftColumn::accessRequest : LeftColumn::drop;
}

bool showsMessage(bool hasAccessRequest, const std::optional<QString> &message)
{
    // The access request wins over a message. Only the presence of the message is asked, not its
    // length.
    return !hasAccessRequest && message.has_value();
}

bool opensFolder(bool isLoading)
{
    return !isLoading;
}

std::vector<KeyRow> keyRows(const KeyBindings &bindings)
{
    std::vector<KeyRow> rows = {
        {QStringLiteral("Space"), QStringLiteral("Play or pause")},
        {QStringLiteral("1–9"), QStringLiteral("Jump to 10% to 90% of the track")},
        {QStringLiteral("← →"), QStringLiteral("Back or forward 10 seconds")},
        {FixedKeys::nextTrack(),
         QStringLiteral("Next track (") + FixedKeys::previousTrack() + QStringLiteral(" for the previous one)")},
    };
    // Rows are pushed in the order they show, so the optional trash row falls between the track
    // keys and Remove. With both optional texts there are 8 rows, with neither 6.
    if (const std::optional<QString> trash = bindings.shortcutText(QStringLiteral("trash")))
        rows.push_back({*trash, QStringLiteral("Move to Trash and play the next")});
    rows.push_back({FixedKeys::remove(), QStringLiteral("Remove from the playlist (files stay)")});
    if (const std::optional<QString> send = bindings.sendKeysText())
        rows.push_back({*send, QStringLiteral("Send to a destination folder")});
    rows.push_back({FixedKeys::undo(), QStringLiteral("Undo the last file action")});
    return rows;
}

QString accessExplanation(int trackCount, const QString &folderNames)
{
    // 1 gives "1 track", while 0 and 12 take the plural. folderNames goes in as it comes, so it
    // must already carry its quotes and separators.
    return QStringLiteral("Your playlist has ") + QString::number(trackCount)
        + (trackCount == 1 ? QStringLiteral(" track") : QStringLiteral(" tracks")) + QStringLiteral(" in ")
        + folderNames
        + QStringLiteral(". This edition of Moravel opens only folders you give it. Grant access once and it "
                         "remembers them.");
}

QString accessExplanation(const AccessRequest &request)
{
    return accessExplanation(request.trackCount, request.folderNames());
}

RecentRowLook recentRowLook(qint64 trackCount, bool isReachable)
{
    // An unreachable folder loses its count altogether: the reason takes its place and the row is
    // disabled.
    if (!isReachable)
        return {QStringLiteral("externaldrive"), ThemeColour::inkMuted, QStringLiteral("Drive not connected"), false};
    // " tracks" for one as well: the count is what the folder held, not a phrase.
    return {QStringLiteral("folder"), ThemeColour::ink, QString::number(trackCount) + QStringLiteral(" tracks"), true};
}

QString recentName(const QString &path)
{
    return FileName::lastComponent(path);
}

std::vector<DropZone> dropZones(bool playlistIsEmpty)
{
    // Opening into an empty playlist is a replace as well, so no third mode is needed.
    if (playlistIsEmpty)
        return {{OpenMode::replace, QStringLiteral("folder"), QStringLiteral("Drop to open"),
                 QStringLiteral("Folders and audio files"), ZoneLayout::tall}};
    return {{OpenMode::replace, QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Replace playlist"),
             QStringLiteral("Start again with only these"), ZoneLayout::strip},
            {OpenMode::add, QStringLiteral("plus"), QStringLiteral("Add to playlist"),
             QStringLiteral("After the tracks already here. Hold ") + FixedKeys::replaceModifier()
                 + QStringLiteral(" to replace instead"), ZoneLayout::tall}};
}

OpenMode dropMode(OpenMode zoneMode, bool optionHeld)
{
    return optionHeld ? OpenMode::replace : zoneMode;
}

std::optional<OpenMode> targetedAfterLeave(std::optional<OpenMode> targeted, OpenMode left)
{
    // With enter B reported before leave A, targeted is B and left is A, so B stays marked. An
    // empty targeted equals no mode and comes back empty.
    if (targeted == left)
        return std::nullopt;
    return targeted;
}

QString noMatchesText(const QString &query)
{
    return QStringLiteral("No tracks match “") + query + QStringLiteral("”");
}

} // namespace moravel::EmptyStateRules
