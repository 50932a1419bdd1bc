#pragma once

#include "app/statusbar/StatusBarRules.h"

#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;

namespace moravel {

class ClearPlaylistButton;
class OneLineText;
class UpdateChip;
class Updater;
class WaveformProgress;

// The strip along the bottom of the full window, 28 points high on `Theme::surfaceRaised` under
// a hairline: on the left what the list holds (and, while a filter is typed, how many of all
// tracks it shows), the clear button and the waveform progress while the playlist has tracks;
// on the right the update chip while an update waits, and the key hints of the sorting keys
// (trash and send with the keys bound to them). It shows what it is handed and follows the
// updater; the clear button asks to clear the playlist.
class StatusBar : public QWidget {
    Q_OBJECT

public:
    // Without an updater there is no chip.
    explicit StatusBar(Updater *updater, QWidget *parent = nullptr);

    // What the list holds, as the line at the left says it.
    void setTrackText(const QString &text);
    // How many of the playlist's tracks have their waveform ready, of how many: the clear
    // button and the progress show while the playlist has tracks.
    void setPlaylistCounts(int ready, int total);
    // The key hints for these bindings.
    void setKeyBindings(const KeyBindings &keys);
    void setOnClear(std::function<void()> onClear) { m_onClear = std::move(onClear); }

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
    // Shows the hints that fit beside the other items, hiding the leading ones that do not.
    void fitHints();

    OneLineText *m_text;
    ClearPlaylistButton *m_clear;
    WaveformProgress *m_progress;
    UpdateChip *m_chip = nullptr;
    QHBoxLayout *m_hintRow;
    std::vector<StatusBarRules::KeyHint> m_hints;
    std::function<void()> m_onClear;
};

} // namespace moravel
