// The status line, the count of ready waveforms, and the choice of the output device.
#include "session/PlayerSession.h"

#include "core/display/ListSummary.h"
#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"

#include <QStringList>

#include <algorithm>

namespace moravel {

namespace K = SettingKey;

QString PlayerSession::statusText() const
{
    const QString summary = ListSummary::text(orderRows());
    if (m_filterText.trimmed().isEmpty())
        return summary;
    // The summary's count gives way to the filter's; its size and length follow. With nothing
    // to follow, the text still ends in the separator, as the bar shows it.
    QStringList rest;
    for (const QString &piece : summary.split(QChar(0x00B7), Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            rest << trimmed;
    }
    if (!rest.isEmpty())
        rest.removeFirst();
    return QString::number(m_order.size()) + QStringLiteral(" of ") + QString::number(m_tracks.size())
        + QStringLiteral(" tracks shown \u00B7 ") + rest.join(QStringLiteral(" \u00B7 "));
}

int PlayerSession::readyCount() const
{
    if (m_readyURLs.isEmpty())
        return 0;
    // Fewer ready files than tracks (the usual case while the analysis runs): each is looked up
    // through the index, when the index can be trusted to find every track.
    if (qsizetype(m_readyURLs.size()) < qsizetype(m_tracks.size())) {
        if (const std::optional<std::vector<bool>> ready = markedPositions(m_readyURLs))
            return int(std::count(ready->begin(), ready->end(), true));
    }
    int count = 0;
    for (const Track &t : m_tracks)
        count += m_readyURLs.contains(t.url) ? 1 : 0;
    return count;
}

void PlayerSession::selectOutput(const std::optional<OutputDevice> &device)
{
    const bool switched = m_player->selectOutput(device);
    if (!switched && device) {
        // Playback stays where it was, and so does the choice.
        m_toasts->show(QStringLiteral("Couldn’t switch the output"), device->name, std::nullopt, false, true);
        return;
    }
    setOutputDevice(device);
    if (device)
        m_defaults.set(K::outputDevice, device->uid);
    else
        m_defaults.remove(K::outputDevice);
}

} // namespace moravel
