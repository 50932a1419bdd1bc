#pragma once

#include "app/statusbar/StatusBarRules.h"

#include <QTimer>
#include <QWidget>

#include <vector>

class QHBoxLayout;

namespace moravel {

class ClearPlaylistButton;
class OneLineText;
class PlayerSession;
class UpdateChip;
class Updater;
class WaveformProgress;

// The strip along the bottom of the full window, 28 points high on `Theme::surfaceRaised` under
// a hairline: on the left what the list holds (and, while a filter is typed, how many of all
// tracks it shows), the clear button and the waveform progress while the playlist has tracks;
// on the right the update chip while an update waits, and the key hints of the sorting keys
// (trash and send with the keys bound to them). Everything follows the session and the updater;
// the bar keeps no state. Waveforms that become ready move the progress at most ten times a
// second: a folder whose waveforms come from the cache reports thousands at once.
class StatusBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int progressIntervalMs = 100;

    // Without an updater there is no chip.
    StatusBar(PlayerSession &session, Updater *updater, QWidget *parent = nullptr);

    OneLineText *trackText() const { return m_text; }
    ClearPlaylistButton *clearButton() const { return m_clear; }
    WaveformProgress *progress() const { return m_progress; }
    UpdateChip *updateChip() const { return m_chip; }
    const std::vector<StatusBarRules::KeyHint> &keyHints() const { return m_hints; }

    // The hints shown now (the leading ones give way in a narrow window).
    std::size_t shownHintCount() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void showTrackText();
    void showPlaylistItems();
    void showKeyHints();
    // Shows the hints that fit beside the other items, hiding the leading ones that do not.
    void fitHints();

    PlayerSession &m_session;
    OneLineText *m_text;
    ClearPlaylistButton *m_clear;
    WaveformProgress *m_progress;
    UpdateChip *m_chip = nullptr;
    QHBoxLayout *m_hintRow;
    std::vector<StatusBarRules::KeyHint> m_hints;
    QTimer m_progressDue;
};

} // namespace moravel
