#pragma once

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace moravel {

class TagEditor;

// What the window hosting a tag editor loads into it: the selected tracks' files while
// nothing is pending, the editor's own files while changes are (so that selecting other tracks
// keeps unsaved edits), read again after every tag write of the session. Like a task keyed by
// the files and the count of tag writes: a new key cancels the load of the old one, and a key
// whose files are the edited ones with changes pending loads nothing, so the edits survive a
// tag write elsewhere.
class TagEditorFeed {
public:
    explicit TagEditorFeed(TagEditor &editor);

    // Looks at the key again; `selection` is asked only while nothing is pending.
    void update(const std::function<std::vector<QUrl>()> &selection, int tagsSaved);

private:
    struct Key {
        std::vector<QUrl> files;
        int tagsSaved = 0;
        friend bool operator==(const Key &, const Key &) = default;
    };

    TagEditor &m_editor;
    std::optional<Key> m_key;
    // The load of the current key while it runs (shared with its callback).
    std::shared_ptr<std::optional<int>> m_running = std::make_shared<std::optional<int>>();
};

} // namespace moravel
