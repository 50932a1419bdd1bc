/*
 * Holds the texts and on/off decisions of the properties window as functions that keep no state:
 * the same inputs give the same answer. Callers pass in counts, flags and tracks and apply the
 * returned values to their widgets. Two counts must be kept apart: how many tracks are shown, and
 * how many files had their tags read.
 */
#include "app/properties/PropertiesRules.h"

#include "app/look/FixedKeys.h"
#include "core/tracks/TrackFormat.h"

namespace moravel::PropertiesRules {

QString title(Tab tab)
{
    switch (tab) {
    case Tab::metadata:
        return QStringLiteral("Metadata");
    case Tab::details:
        return QStringLiteral("Details");
    case Tab::artwork:
        return QStringLiteral("Artwork");
    case Tab::spectrum:
        return QStringLiteral("Spectrum");
    }
    // Reached only by a value outside the enum; a new tab needs its case above and an entry in
    // allTabs, or tabNamed() will not find it.
    return {};
}

// Compares against title(), so the match is case-sensitive and a renamed title is followed here by
// itself.
std::optional<Tab> tabNamed(const QString &name)
{
    for (const Tab tab : allTabs)
        if (title(tab) == name)
            return tab;
    return std::nullopt;
}

// A URL the lookup does not know is skipped, so the result can be shorter than the input. A URL
// given twice yields its track twice.
std::vector<Track> shownTracks(const std::vector<QUrl> &urls,
                               const std::function<std::optional<Track>(const QUrl &)> &track)
{
    std::vector<Track> shown;
    shown.reserve(urls.size());
    for (const QUrl &url : urls)
        if (std::optional<Track> found = track(url))
            shown.push_back(std::move(*found));
    return shown;
}

Header header(const std::vector<Track> &shown)
{
    Header h;
    h.symbol = shown.size() < 2 ? QStringLiteral("music.note") : QStringLiteral("square.stack");
    if (shown.empty()) {
        h.title = QStringLiteral("No track");
    } else if (shown.size() == 1) {
        const Track &track = shown.front();
        h.title = track.displayTitle();
        // Joined from the parts that exist, so a track with just an album gets no stray separator.
        QStringList parts;
        if (track.artist && !track.artist->isEmpty())
            parts.append(*track.artist);
        if (track.album && !track.album->isEmpty())
            parts.append(*track.album);
        h.subtitle = parts.join(QStringLiteral(" · "));
        h.showsBadge = true;
    } else {
        h.title = QString::number(shown.size()) + QStringLiteral(" tracks");
        h.subtitle = QStringLiteral("Fields they share show their value. Mixed ones stay as they are unless you type in them.");
    }
    return h;
}

QString saveKeys()
{
    return FixedKeys::ctrl(u's').displayText();
}

// Loading decides the status first, then the number of readable files, then whether there are
// changes. With three readable files and changes it reads "Unsaved changes for 3 tracks · Ctrl+S
// saves"; with one readable file and no changes it is empty.
Bar bar(Tab tab, int shownCount, int readable, bool isLoading, bool isSaving, bool hasChanges)
{
    Bar b;
    // Pending changes keep the bar in sight on the other tabs too.
    b.isShown = tab == Tab::metadata || hasChanges;
    if (isLoading)
        b.status = QStringLiteral("Reading tags…");
    else if (readable < 2)
        b.status = hasChanges ? QStringLiteral("Unsaved changes · ") + saveKeys() + QStringLiteral(" saves") : QString();
    else if (hasChanges)
        b.status = QStringLiteral("Unsaved changes for ") + QString::number(readable) + QStringLiteral(" tracks · ") +
                   saveKeys() + QStringLiteral(" saves");
    else
        b.status = QStringLiteral("Editing ") + QString::number(readable) + QStringLiteral(" tracks");
    b.showsRename = tab == Tab::metadata;
    // Renaming takes names from the tags, so it waits until edited tags are saved or reverted.
    b.renameEnabled = shownCount > 0 && !hasChanges;
    b.renameTip = hasChanges ? QStringLiteral("Save or revert the changes first") : QStringLiteral("Name the files from their tags");
    b.revertEnabled = hasChanges;
    b.saveTitle = isSaving ? QStringLiteral("Saving…") : QStringLiteral("Save");
    // Off during a save, so that the same changes are not saved twice; reverting depends on the
    // changes alone.
    b.saveEnabled = hasChanges && !isSaving;
    b.faded = !hasChanges;
    return b;
}

QString spectrumText(int shownCount)
{
    return shownCount >= 2 ? QStringLiteral("The spectrum shows one track at a time. Select one track to see it.") : QString();
}

QString unreadableNotice(int unreadableCount, int shownCount)
{
    if (unreadableCount <= 0)
        return {};
    // One unreadable file among three shown takes the plural text below: "1 of these files".
    if (unreadableCount == 1 && shownCount == 1)
        return QStringLiteral("Moravel can’t edit this file’s tags.");
    return QStringLiteral("Moravel can’t edit the tags of ") + QString::number(unreadableCount) +
           QStringLiteral(" of these files. They’re left as they are.");
}

// Tells only JPEG and PNG apart, by their leading signature bytes; other data, empty data
// included, is "Image".
QString coverLabel(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8"))
        return QStringLiteral("JPEG");
    if (bytes.startsWith("\x89PNG"))
        return QStringLiteral("PNG");
    return QStringLiteral("Image");
}

QString coverStatus(const std::optional<ArtworkChange> &change, bool isMixed, bool hasBytes)
{
    // A pending change comes before the mixed state, since it says what the files will hold after
    // saving.
    if (change)
        return change->isReplace() ? QStringLiteral("New cover, saved with the tags") : QStringLiteral("No cover after saving");
    if (isMixed)
        return QStringLiteral("Different covers");
    return hasBytes ? QStringLiteral("Front cover") : QStringLiteral("No cover");
}

QString wellText(bool isMixed)
{
    return isMixed ? QStringLiteral("The covers differ") : QStringLiteral("No cover. Drop an image here.");
}

// Gives at most three lines; ArtworkTab has exactly three labels for them, so a fourth would not
// show.
QStringList coverFacts(const QImage &decoded, const QByteArray &bytes)
{
    QStringList lines;
    if (!decoded.isNull())
        lines.append(QStringLiteral("%1 × %2").arg(decoded.width()).arg(decoded.height()));
    lines.append(coverLabel(bytes));
    lines.append(TrackFormat::size(bytes.size()));
    return lines;
}

CoverButtons coverButtons(int shownCount, bool hasBytes, bool decodes, bool isMixed)
{
    CoverButtons b;
    // Differing covers can be removed even when there are no single cover's bytes to show.
    b.showsRemove = hasBytes || isMixed;
    b.removeTitle = shownCount > 1 ? QStringLiteral("Remove the covers") : QStringLiteral("Remove the cover");
    b.showsSave = hasBytes && decodes;
    return b;
}

QString coverName(const std::vector<Track> &shown)
{
    // No track at all gives "Cover" too, which also keeps front() off an empty list.
    if (shown.size() != 1)
        return QStringLiteral("Cover");
    const Track &track = shown.front();
    if (track.album && !track.album->isEmpty())
        return *track.album;
    return track.displayTitle();
}

bool showsPictureList(int shownCount, const std::optional<TrackProperties> &properties,
                      const std::optional<ArtworkChange> &change)
{
    // A single picture is already in the well. The list describes the file as it is on disk, so it
    // goes away while a cover change is pending.
    return shownCount == 1 && properties && !change && properties->pictures.size() > 1;
}

} // namespace moravel::PropertiesRules
