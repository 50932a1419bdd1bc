/*
 * Builds a convert sheet whose callbacks reach the settings store and the session, fills it with
 * the job's tracks, and refreshes those tracks while the sheet lives. The callbacks hold
 * references to both, so the session and the store must outlive the sheet.
 */
#include "app/bindings/ConvertSheetWiring.h"

#include "app/sheets/ConvertSheet.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"

#include <QMetaObject>

#include <memory>
#include <utility>

namespace moravel {

namespace {

// The job's tracks that are in the playlist now, in the job's order.
std::vector<Track> tracksIn(const PlayerSession &session, const std::vector<QUrl> &ids)
{
    std::vector<Track> tracks;
    tracks.reserve(ids.size());
    for (const QUrl &url : ids) {
        // A file that has left the playlist is skipped, so the result can be shorter than `ids`.
        if (std::optional<Track> track = session.track(url))
            tracks.push_back(std::move(*track));
    }
    return tracks;
}

} // namespace

ConvertSheet *openConvertSheet(QWidget *window, PlayerSession &session, UserDefaults &defaults, std::vector<QUrl> ids)
{
    ConvertSheet::Callbacks callbacks;
    callbacks.loadSettings = [&defaults] { return ConvertSettings::load(defaults); };
    callbacks.saveSettings = [&defaults](const ConvertSettings &settings) { settings.save(defaults); };
    callbacks.convert = [&session](const std::vector<QUrl> &urls, const ConvertSettings &settings) {
        session.convert(urls, settings);
    };

    auto *sheet = new ConvertSheet(ids, std::move(callbacks), window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setTracks(tracksIn(session, ids));
    // Queued, once per turn of the event loop: the session finishes its change first.
    auto pending = std::make_shared<bool>(false);
    QObject::connect(&session, &PlayerSession::tracksChanged, sheet, [sheet, &session, ids, pending] {
        // Of three changes in one turn, the first sets the flag and queues an update; the other
        // two stop here. The flag is cleared before the tracks are read, so a later change queues
        // again.
        if (std::exchange(*pending, true))
            return;
        QMetaObject::invokeMethod(
            sheet,
            [sheet, &session, ids, pending] {
                *pending = false;
                sheet->setTracks(tracksIn(session, ids));
            },
            Qt::QueuedConnection);
    });
    sheet->open();
    return sheet;
}

} // namespace moravel
