/*
 * Builds the rename sheet, gives it callbacks into the session and the settings, and keeps its
 * tracks in step with the playlist. The sheet asks for tags through a callback and gets them back
 * later through tagsRead, while playlist changes reach it by a queued look at the session. The
 * list of files stays as given at opening; only which of them are still in the playlist is worked
 * out again.
 */
#include "app/bindings/RenameSheetWiring.h"

#include "app/sheets/RenameSheet.h"
#include "app/sheets/RenameTagReading.h"
#include "core/tags/RenamePattern.h"
#include "core/tracks/Track.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "session/SettingsDefaults.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <utility>

namespace moravel {

namespace {

// The job's URLs that are in the playlist now, in the job's order.
std::vector<QUrl> tracksIn(const PlayerSession &session, const std::vector<QUrl> &ids)
{
    std::vector<QUrl> tracks;
    tracks.reserve(ids.size());
    for (const QUrl &url : ids) {
        if (session.track(url))
            tracks.push_back(url);
    }
    return tracks;
}

} // namespace

RenameSheet *openRenameSheet(QWidget *window, PlayerSession &session, UserDefaults &defaults, std::vector<QUrl> ids)
{
    RenameSheet::Callbacks callbacks;
    callbacks.storePattern = [&defaults](const QString &pattern) { defaults.set(SettingKey::renamePattern, pattern); };
    callbacks.rename = [&session](const std::vector<QUrl> &urls, const QString &pattern,
                                  const QHash<QUrl, EditableTags> &tags) {
        session.renameFromTags(urls, RenamePattern{pattern}, tags);
    };
    callbacks.readTags = [](const std::vector<QUrl> &urls, RenameSheet *sheet, std::stop_token stop) {
        // The reading may finish after the sheet has closed and deleted itself; the guarded
        // pointer is then null and the tags are dropped.
        QPointer<RenameSheet> target(sheet);
        RenameTagReading::start(
            urls, sheet,
            [target](QHash<QUrl, EditableTags> tags) {
                if (target)
                    target->tagsRead(std::move(tags));
            },
            std::move(stop));
    };

    const QString pattern = defaults.stringValue(SettingKey::renamePattern).value_or(RenamePattern::defaultPattern().text);
    auto *sheet = new RenameSheet(ids, pattern, std::move(callbacks), window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setTracks(tracksIn(session, ids));
    // Queued: the session finishes its change (its index of tracks included) before the sheet
    // looks, and a burst of changes is looked at once per turn of the event loop.
    auto pending = std::make_shared<bool>(false);
    // The flag is shared because both lambdas hold copies and must see one value. The first change
    // sets it and queues a look, and later ones return early: 50 changes in one turn make one
    // setTracks.
    QObject::connect(&session, &PlayerSession::tracksChanged, sheet, [sheet, &session, ids, pending] {
        if (std::exchange(*pending, true))
            return;
        // With the sheet as context, Qt drops the queued call if the sheet is destroyed first.
        QMetaObject::invokeMethod(
            sheet,
            [sheet, &session, ids, pending] {
                *pending = false;
                // The flag is already cleared here, so a change arriving during this call queues
                // another look instead of being lost.
                sheet->setTracks(tracksIn(session, ids));
            },
            Qt::QueuedConnection);
    });
    sheet->open();
    return sheet;
}

} // namespace moravel
