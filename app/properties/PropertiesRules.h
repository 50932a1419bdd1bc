#pragma once

#include "core/tags/TagChanges.h"
#include "core/tags/TrackProperties.h"
#include "core/tracks/Track.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace moravel {

// The properties window's decisions as plain functions of what it shows: which tracks it
// shows, its header, its bar, its tabs' texts and the artwork tab's status, facts and buttons.
namespace PropertiesRules {

enum class Tab { metadata, details, artwork, spectrum };
inline constexpr Tab allTabs[] = {Tab::metadata, Tab::details, Tab::artwork, Tab::spectrum};

// "Metadata", "Details", "Artwork", "Spectrum".
QString title(Tab tab);
// The tab of exactly one of those titles.
std::optional<Tab> tabNamed(const QString &title);

// The tracks still in the playlist for the edited files, in the editor's order.
std::vector<Track> shownTracks(const std::vector<QUrl> &urls,
                               const std::function<std::optional<Track>(const QUrl &)> &track);

// ---- header

struct Header {
    QString title;
    // Artist · album for one track, the shared-fields note for several; empty for none.
    QString subtitle;
    // The symbol the thumbnail shows without a cover.
    QString symbol;
    bool showsBadge = false;
};
Header header(const std::vector<Track> &shown);

// ---- the unsaved-changes bar

struct Bar {
    bool isShown = false;
    QString status;
    bool showsRename = false;
    bool renameEnabled = false;
    QString renameTip;
    bool revertEnabled = false;
    QString saveTitle;
    bool saveEnabled = false;
    // Revert and Save are drawn faded while nothing is pending.
    bool faded = false;
};
// `readable` is the number of files whose tags were read.
Bar bar(Tab tab, int shownCount, int readable, bool isLoading, bool isSaving, bool hasChanges);

// "Ctrl+S", the window's save stroke as texts show it.
QString saveKeys();

// ---- texts of the tabs

inline const QString noContentText = QStringLiteral("Select a track to see its properties");
// The spectrum tab's text when it shows no spectrum: one for several tracks, empty for none.
QString spectrumText(int shownCount);
// The metadata tab's notice for files whose tags can't be read; empty when all could be.
QString unreadableNotice(int unreadableCount, int shownCount);
inline const QString detailsOneAtATime = QStringLiteral("Details show one track at a time. Select one track to see them.");
inline const QString noTagsText = QStringLiteral("This file has no tags.");

// ---- the artwork tab

// The label the cover's first bytes give: "JPEG", "PNG", else "Image".
QString coverLabel(const QByteArray &bytes);
// The status line over the cover's facts.
QString coverStatus(const std::optional<ArtworkChange> &change, bool isMixed, bool hasBytes);
// The well's text where no image shows.
QString wellText(bool isMixed);
// The facts under the status: the pixel size when the bytes decoded, the label, the size.
QStringList coverFacts(const QImage &decoded, const QByteArray &bytes);

struct CoverButtons {
    bool showsRemove = false;
    QString removeTitle;
    bool showsSave = false;
};
CoverButtons coverButtons(int shownCount, bool hasBytes, bool decodes, bool isMixed);

// The name "Save image…" proposes, before its extension: the album of the one shown track,
// else its title; "Cover" for several.
QString coverName(const std::vector<Track> &shown);

// Whether the list of every picture in the file shows.
bool showsPictureList(int shownCount, const std::optional<TrackProperties> &properties,
                      const std::optional<ArtworkChange> &change);

inline const QString couldNotReadImage = QStringLiteral("Couldn’t read that image");
inline const QString noImageToPaste = QStringLiteral("No image to paste");
inline const QString copyAnImageFirst = QStringLiteral("Copy an image or an image file first");

} // namespace PropertiesRules
} // namespace moravel
