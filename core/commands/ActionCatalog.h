#pragma once

#include "core/base/Hashing.h"
#include "core/commands/Command.h"

#include <QString>

#include <optional>
#include <vector>

namespace moravel {

// One action the user can give keys in the shortcut editor.
struct BindableAction {
    // The editor's sections, in this order.
    enum class Group { playback, list, triage, window };
    static constexpr Group allGroups[] = {Group::playback, Group::list, Group::triage, Group::window};
    // "Playback", "List", "Triage", "Window": the section titles.
    static QString rawValue(Group group);
    // Exactly the four titles, nothing else.
    static std::optional<Group> groupFromRawValue(const QString &text);

    QString id; // unique in the catalog: the action's identity in stored bindings
    Command command;
    QString name; // shown in the shortcut editor
    Group group = Group::playback;

    friend bool operator==(const BindableAction &, const BindableAction &) = default;
};

inline size_t qHash(const BindableAction &action, size_t seed = 0)
{
    return Hasher(seed)
        .add(action.id)
        .add(action.command)
        .add(action.name)
        .add(BindableAction::rawValue(action.group))
        .result();
}

// The fixed list of the 60 bindable actions. Its order decides which action gets a stroke that
// two actions share, and the order of conflicts; the group only the editor's sections.
namespace ActionCatalog {

// Built once, on first use, from any thread.
const std::vector<BindableAction> &all();

// The first action with this id, or none.
std::optional<BindableAction> action(const QString &id);
// The first action whose command equals this one, or none (nothing clears the playlist).
std::optional<BindableAction> action(const Command &command);

} // namespace ActionCatalog
} // namespace moravel

MORAVEL_STD_HASH(moravel::BindableAction)
