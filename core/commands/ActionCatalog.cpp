/*
 * Builds one fixed table of the actions a user can bind, each with a text id, the command it runs,
 * a display name and a group, and answers lookups in it. The table is made on the first call to
 * all() and shared from then on; both action() overloads walk it from the front and return a copy
 * of the first match. Separately, rawValue and groupFromRawValue turn a group into text and back.
 */
#include "core/commands/ActionCatalog.h"

namespace moravel {

// The switch has no default, so a value outside the four enumerators falls through to the null
// string at the end.
QString BindableAction::rawValue(Group group)
{
    switch (group) {
    case Group::playback:
        return QStringLiteral("Playback");
    case Group::list:
        return QStringLiteral("List");
    case Group::triage:
        return QStringLiteral("Triage");
    case Group::window:
        return QStringLiteral("Window");
    }
    return {};
}

// Inverts rawValue by trying each entry of allGroups, so the texts are spelled in one place only.
// A group left out of allGroups could not be found here. The comparison is exact: "List" gives
// Group::list, while "list" gives nullopt.
std::optional<BindableAction::Group> BindableAction::groupFromRawValue(const QString &text)
{
    for (Group group : allGroups) {
        if (rawValue(group) == text)
            return group;
    }
    return std::nullopt;
}

namespace ActionCatalog {

// The reference stays valid until static destruction at exit, and the order of entries is the
// order of the add calls below.
const std::vector<BindableAction> &all()
{
    // A function-local static is initialised once even when threads race to the first call, and
    // being const it can then be read without a lock.
    static const std::vector<BindableAction> actions = [] {
        using Group = BindableAction::Group;
        std::vector<BindableAction> list;
        // Matches the entries added below: 22 playback, 8 list, 27 triage and 3 window. A further
        // entry would only cost a reallocation.
        list.reserve(60);
        // Takes the strings by value so that temporaries are moved into the entry. Nothing here
        // checks for duplicates: a repeated id or command would leave the later entry unreachable
        // through action().
        auto add = [&list](QString id, Command command, QString name, Group group) {
            list.push_back({std::move(id), command, std::move(name), group});
        };
        const auto n = [](int i) { return QString::number(i); };

        add(QStringLiteral("playPause"), Command::playPause(), QStringLiteral("Play or pause"), Group::playback);
        add(QStringLiteral("seek.back"), Command::seek(-10), QStringLiteral("Back a step (hold to keep scanning)"), Group::playback);
        add(QStringLiteral("seek.forward"), Command::seek(10), QStringLiteral("Forward a step (hold to keep scanning)"), Group::playback);
        add(QStringLiteral("seek.back.long"), Command::seek(-30), QStringLiteral("Back 30 seconds"), Group::playback);
        add(QStringLiteral("seek.forward.long"), Command::seek(30), QStringLiteral("Forward 30 seconds"), Group::playback);
        add(QStringLiteral("previous"), Command::previousTrack(), QStringLiteral("Previous track"), Group::playback);
        add(QStringLiteral("next"), Command::nextTrack(), QStringLiteral("Next track"), Group::playback);
        // Kept out of the loop for its wording, which would otherwise read "Jump to 0%".
        add(QStringLiteral("jump.0"), Command::jump(0), QStringLiteral("Jump to the start"), Group::playback);
        // For i = 3 this gives id "jump.3", the fraction 0.3 and the name "Jump to 30%".
        for (int i = 1; i <= 9; ++i) {
            // The same division as the default key map, so the commands compare equal.
            add("jump." + n(i), Command::jump(double(i) / 10), "Jump to " + n(10 * i) + '%', Group::playback);
        }
        add(QStringLiteral("volume.down"), Command::volume(-0.05f), QStringLiteral("Volume down"), Group::playback);
        add(QStringLiteral("volume.up"), Command::volume(0.05f), QStringLiteral("Volume up"), Group::playback);
        add(QStringLiteral("shuffle"), Command::toggleShuffle(), QStringLiteral("Shuffle on or off"), Group::playback);
        add(QStringLiteral("repeat"), Command::cycleRepeat(), QStringLiteral("Repeat: off, all, one"), Group::playback);
        add(QStringLiteral("skim"), Command::toggleSkim(), QStringLiteral("Skim on or off"), Group::playback);
        add(QStringLiteral("select.up"), Command::moveSelection(-1), QStringLiteral("Select the row above"), Group::list);
        add(QStringLiteral("select.down"), Command::moveSelection(1), QStringLiteral("Select the row below"), Group::list);
        add(QStringLiteral("playSelected"), Command::playSelected(), QStringLiteral("Play the selected track"), Group::list);
        add(QStringLiteral("showPlaying"), Command::showPlaying(), QStringLiteral("Show the playing track"), Group::list);
        add(QStringLiteral("reveal"), Command::revealInFinder(), QStringLiteral("Open Containing Folder"), Group::list);
        add(QStringLiteral("properties"), Command::properties(), QStringLiteral("Show properties"), Group::list);
        add(QStringLiteral("filter"), Command::filter(), QStringLiteral("Filter the list"), Group::list);
        add(QStringLiteral("remove"), Command::removeFromPlaylist(), QStringLiteral("Remove from the playlist (files stay)"), Group::list);
        add(QStringLiteral("trash"), Command::trash(), QStringLiteral("Move to Trash and play the next track"), Group::triage);
        // Ids and names count from 1 but the command takes a zero-based index: "send.1" carries 0
        // and "send.9" carries 8.
        for (int i = 1; i <= 9; ++i)
            add("send." + n(i), Command::send(i - 1, false), "Send to destination " + n(i), Group::triage);
        // The same nine destinations with the flag set: "send.3.opposite" carries index 2 and
        // true, which keeps its command distinct from that of "send.3".
        for (int i = 1; i <= 9; ++i) {
            add("send." + n(i) + ".opposite", Command::send(i - 1, true),
                "Send to destination " + n(i) + ", the other way (copy or move)", Group::triage);
        }
        // Apart from the loop because its name needs the singular "star".
        add(QStringLiteral("rate.1"), Command::rate(1), QStringLiteral("Rate 1 star"), Group::triage);
        for (int i = 2; i <= 5; ++i)
            add("rate." + n(i), Command::rate(i), "Rate " + n(i) + " stars", Group::triage);
        add(QStringLiteral("rate.0"), Command::rate(0), QStringLiteral("Clear the rating"), Group::triage);
        add(QStringLiteral("undo"), Command::undo(), QStringLiteral("Undo the last action"), Group::triage);
        add(QStringLiteral("redo"), Command::redo(), QStringLiteral("Redo"), Group::triage);
        add(QStringLiteral("destinations"), Command::toggleDestinations(), QStringLiteral("Show or hide destinations"), Group::window);
        add(QStringLiteral("compact"), Command::toggleCompact(), QStringLiteral("Compact mode"), Group::window);
        add(QStringLiteral("dismiss"), Command::dismiss(), QStringLiteral("Close the cover's large view"), Group::window);
        return list;
    }();
    return actions;
}

// Ids match exactly, case included; an unknown or empty id gives nullopt.
std::optional<BindableAction> action(const QString &id)
{
    for (const BindableAction &a : all()) {
        if (a.id == id)
            return a;
    }
    return std::nullopt;
}

// Entries such as "seek.back" and "seek.back.long" differ only in the command's argument (-10 and
// -30), so finding the right one relies on Command's equality taking the argument into account. A
// command that equals no entry gives nullopt.
std::optional<BindableAction> action(const Command &command)
{
    for (const BindableAction &a : all()) {
        if (a.command == command)
            return a;
    }
    return std::nullopt;
}

} // namespace ActionCatalog
} // namespace moravel
