/*
 * Builds the commands that carry a value and turns commands into text. Each factory starts from
 * the private constructor, which leaves every payload zero, and sets only the fields its kind
 * uses. The comparison and hash in the header cover all fields, so a stray value in an unused one
 * would make two equal commands differ.
 */
#include "core/commands/Command.h"

namespace moravel {

Command Command::seek(double seconds)
{
    Command c(Kind::seek);
    c.m_number = seconds;
    return c;
}

Command Command::jump(double fraction)
{
    Command c(Kind::jump);
    c.m_number = fraction;
    return c;
}

Command Command::volume(float by)
{
    Command c(Kind::volume);
    c.m_volume = by;
    return c;
}

Command Command::moveSelection(int rows)
{
    Command c(Kind::moveSelection);
    c.m_integer = rows;
    return c;
}

Command Command::send(int slot, bool opposite)
{
    Command c(Kind::send);
    c.m_integer = slot;
    c.m_flag = opposite;
    return c;
}

Command Command::rate(int stars)
{
    Command c(Kind::rate);
    c.m_integer = stars;
    return c;
}

QString Command::debugText() const
{
    // Indexed by the numeric value of Kind, so the names must stay in the enum's order and a new
    // kind needs its name at the same position.
    static const char *const names[] = {
        "playPause", "seek", "jump", "volume", "previousTrack", "nextTrack", "moveSelection",
        "playSelected", "showPlaying", "revealInFinder", "toggleShuffle", "cycleRepeat", "toggleSkim",
        "trash", "removeFromPlaylist", "clearPlaylist", "send", "undo", "redo", "toggleDestinations",
        "filter", "toggleCompact", "dismiss", "properties", "rate",
    };
    QString text = QString::fromLatin1(names[int(kind)]);
    switch (kind) {
    case Kind::seek:
    case Kind::jump:
        return text + '(' + QString::number(m_number) + ')';
    case Kind::volume:
        return text + '(' + QString::number(m_volume) + ')';
    case Kind::moveSelection:
    case Kind::rate:
        return text + '(' + QString::number(m_integer) + ')';
    case Kind::send:
        // For example, send(2, true) gives "send(2, opposite)" and send(2, false) gives "send(2)".
        return text + '(' + QString::number(m_integer) + (m_flag ? ", opposite)" : ")");
    default:
        return text;
    }
}

} // namespace moravel
