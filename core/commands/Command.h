#pragma once

#include "core/base/Hashing.h"

#include <QString>

namespace moravel {

// One action of the player, as a key press, a media key or a button asks for it.
struct Command {
    enum class Kind {
        playPause,
        seek,
        jump,
        volume,
        previousTrack,
        nextTrack,
        moveSelection,
        playSelected,
        showPlaying,
        revealInFinder,
        toggleShuffle,
        cycleRepeat,
        toggleSkim,
        trash,
        removeFromPlaylist,
        clearPlaylist,
        send,
        undo,
        redo,
        toggleDestinations,
        filter,
        toggleCompact,
        dismiss,
        properties,
        rate,
    };

    Kind kind = Kind::playPause;

    static Command playPause() { return Command(Kind::playPause); }
    // Seconds, negative is backwards; exactly ±10 is the user's seek step.
    static Command seek(double seconds);
    // A fraction 0…1 of the track's duration.
    static Command jump(double fraction);
    static Command volume(float by);
    static Command previousTrack() { return Command(Kind::previousTrack); }
    static Command nextTrack() { return Command(Kind::nextTrack); }
    static Command moveSelection(int rows);
    static Command playSelected() { return Command(Kind::playSelected); }
    static Command showPlaying() { return Command(Kind::showPlaying); }
    static Command revealInFinder() { return Command(Kind::revealInFinder); }
    static Command toggleShuffle() { return Command(Kind::toggleShuffle); }
    static Command cycleRepeat() { return Command(Kind::cycleRepeat); }
    static Command toggleSkim() { return Command(Kind::toggleSkim); }
    static Command trash() { return Command(Kind::trash); }
    static Command removeFromPlaylist() { return Command(Kind::removeFromPlaylist); }
    static Command clearPlaylist() { return Command(Kind::clearPlaylist); }
    // Slot 0–8 for destinations 1–9; `opposite` uses the other transfer mode than the slot's.
    static Command send(int slot, bool opposite);
    static Command undo() { return Command(Kind::undo); }
    static Command redo() { return Command(Kind::redo); }
    static Command toggleDestinations() { return Command(Kind::toggleDestinations); }
    static Command filter() { return Command(Kind::filter); }
    static Command toggleCompact() { return Command(Kind::toggleCompact); }
    static Command dismiss() { return Command(Kind::dismiss); }
    static Command properties() { return Command(Kind::properties); }
    // 1–5 stars; 0 clears the rating.
    static Command rate(int stars);

    // The payloads; each is meaningful only for the kinds named.
    double seconds() const { return m_number; }  // seek
    double fraction() const { return m_number; } // jump
    float volumeStep() const { return m_volume; } // volume
    int rows() const { return m_integer; }       // moveSelection
    int slot() const { return m_integer; }       // send
    bool opposite() const { return m_flag; }     // send
    int stars() const { return m_integer; }      // rate

    friend bool operator==(const Command &, const Command &) = default;
    friend size_t qHash(const Command &c, size_t seed = 0)
    {
        return Hasher(seed).add(int(c.kind)).add(c.m_number).add(c.m_volume).add(c.m_integer).add(c.m_flag).result();
    }

    // For test failure messages.
    QString debugText() const;

private:
    explicit Command(Kind k) : kind(k) {}

    // Unused payloads stay zero, so comparing and hashing every field covers exactly the
    // case and its own payload.
    double m_number = 0;
    float m_volume = 0;
    int m_integer = 0;
    bool m_flag = false;
};

} // namespace moravel

MORAVEL_STD_HASH(moravel::Command)
