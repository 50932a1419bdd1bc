/*
 * Looks up the command for a key stroke and holds the built-in map that the default key bindings
 * are derived from. A stroke is matched with all its modifiers, so one key can carry several
 * commands. The built-in map is made on the first call and shared, unchanged, from then on.
 */
#include "core/commands/CommandMap.h"

namespace moravel {

std::optional<Command> CommandMap::command(const KeyStroke &stroke) const
{
    const auto it = bindings.constFind(stroke);
    if (it == bindings.cend())
        return std::nullopt;
    return *it;
}

const CommandMap &CommandMap::defaults()
{
    static const CommandMap map = [] {
        using Key = KeyStroke::Key;
        const KeyModifiers none = KeyModifiers::none();
        const KeyModifiers shift = KeyModifiers::shift();
        const KeyModifiers option = KeyModifiers::option();
        const KeyModifiers command = KeyModifiers::command();
        auto ch = [](const char *c) { return Key::characterKey(QString::fromLatin1(c)); };

        CommandMap m;
        auto bind = [&m](Key key, KeyModifiers modifiers, Command c) {
            // insert replaces an existing entry, so if a stroke were bound twice here, the later
            // line would win without notice.
            m.bindings.insert(KeyStroke{std::move(key), modifiers}, c);
        };
        bind(Key::space(), none, Command::playPause());
        bind(Key::left(), none, Command::seek(-10));
        bind(Key::right(), none, Command::seek(10));
        bind(Key::left(), shift, Command::seek(-30));
        bind(Key::right(), shift, Command::seek(30));
        bind(Key::left(), option, Command::previousTrack());
        bind(Key::right(), option, Command::nextTrack());
        bind(Key::up(), none, Command::moveSelection(-1));
        bind(Key::down(), none, Command::moveSelection(1));
        bind(Key::enter(), none, Command::playSelected());
        bind(ch("0"), none, Command::jump(0));
        // KeyBindings::defaults finds the action by comparing whole commands, payload included. A
        // step changed here must also change in the catalog, or its strokes drop out of the
        // default bindings.
        bind(ch("-"), none, Command::volume(-0.05f));
        bind(ch("="), none, Command::volume(0.05f));
        bind(ch("+"), shift, Command::volume(0.05f));
        bind(ch("l"), command, Command::showPlaying());
        bind(ch("r"), command, Command::revealInFinder());
        bind(ch("s"), none, Command::toggleShuffle());
        bind(ch("r"), none, Command::cycleRepeat());
        bind(ch("k"), none, Command::toggleSkim());
        bind(Key::deleteKey(), none, Command::removeFromPlaylist());
        bind(Key::deleteKey(), command, Command::removeFromPlaylist());
        bind(Key::deleteKey(), option | command, Command::trash());
        bind(ch("z"), command, Command::undo());
        bind(ch("z"), shift | command, Command::redo());
        bind(ch("d"), shift | command, Command::toggleDestinations());
        bind(ch("f"), command, Command::filter());
        bind(ch("m"), shift | command, Command::toggleCompact());
        bind(Key::escape(), none, Command::dismiss());
        bind(ch("i"), command, Command::properties());

        // For d = 3: the plain digit jumps to 0.3 of the track, Command sends to slot 2, and
        // Shift+Command sends to slot 2 with the opposite mode. Zero is bound apart above, since
        // it has a jump but no slot.
        for (int d = 1; d <= 9; ++d) {
            const Key digit = Key::characterKey(QString::number(d));
            bind(digit, none, Command::jump(double(d) / 10));
            bind(digit, command, Command::send(d - 1, false));
            bind(digit, shift | command, Command::send(d - 1, true));
        }
        // Starts at 0 because that is the stroke that clears the rating.
        for (int d = 0; d <= 5; ++d)
            bind(Key::characterKey(QString::number(d)), option, Command::rate(d));
        return m;
    }();
    return map;
}

} // namespace moravel
