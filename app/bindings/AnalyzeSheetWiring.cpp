#include "app/bindings/AnalyzeSheetWiring.h"

#include "app/sheets/AnalyzeSheet.h"
#include "app/sheets/RenameTagReading.h"
#include "core/tracks/Track.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "session/SettingsDefaults.h"
#include "session/tagwork/TagWrites.h"

#include <QMetaObject>
#include <QPointer>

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
        if (std::optional<Track> track = session.track(url))
            tracks.push_back(std::move(*track));
    }
    return tracks;
}

} // namespace

AnalyzeSheet *openAnalyzeSheet(QWidget *window, PlayerSession &session, UserDefaults &defaults, std::vector<QUrl> ids)
{
    AnalyzeSheet::Callbacks callbacks;
    callbacks.storeNotation = [&defaults](const QString &notation) { defaults.set(SettingKey::keyNotation, notation); };
    callbacks.storeSkipsLowConfidence = [&defaults](bool on) { defaults.set(SettingKey::analyzeSkipsLowConfidence, on); };
    // The same reading as the rename sheet's: one file after another, without covers, stopped
    // when the sheet closes.
    callbacks.readTags = [](const std::vector<QUrl> &urls, AnalyzeSheet *sheet, std::stop_token stop) {
        QPointer<AnalyzeSheet> target(sheet);
        RenameTagReading::start(
            urls, sheet,
            [target](QHash<QUrl, EditableTags> tags) {
                if (target)
                    target->tagsRead(std::move(tags));
            },
            std::move(stop));
    };
    callbacks.measure = [&session](const std::vector<QUrl> &urls, std::stop_token stop, std::function<void()> done) {
        session.analyzeKeyAndBPM(urls, std::move(stop), std::move(done));
    };
    // The session reads what the files hold just before it writes; that is the undo's before.
    callbacks.write = [&session](const AnalyzeSheet::Planned &changes, const QHash<QUrl, EditableTags> &) {
        std::vector<PlayerSession::TagJob> jobs;
        jobs.reserve(changes.size());
        for (const auto &[url, change] : changes)
            jobs.push_back({url, change});
        session.writeKeyAndBPM(std::move(jobs));
    };

    const QString notation = defaults.stringValue(SettingKey::keyNotation).value_or(QStringLiteral("musical"));
    const bool skips = defaults.boolValue(SettingKey::analyzeSkipsLowConfidence).value_or(true);
    auto *sheet = new AnalyzeSheet(ids, notation, skips, std::move(callbacks), window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setTracks(tracksIn(session, ids), session.failedMeasures());
    // Queued, once per turn of the event loop: the session finishes its change first, and a
    // burst of results is looked at once.
    auto pending = std::make_shared<bool>(false);
    const auto follow = [sheet, &session, ids, pending] {
        if (std::exchange(*pending, true))
            return;
        QMetaObject::invokeMethod(
            sheet,
            [sheet, &session, ids, pending] {
                *pending = false;
                sheet->setTracks(tracksIn(session, ids), session.failedMeasures());
            },
            Qt::QueuedConnection);
    };
    QObject::connect(&session, &PlayerSession::tracksChanged, sheet, follow);
    QObject::connect(&session, &PlayerSession::failedMeasuresChanged, sheet, follow);
    sheet->open();
    return sheet;
}

} // namespace moravel
