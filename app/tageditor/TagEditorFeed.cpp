/*
 * Turns the pending edits or the selection, with the save count, into a key; a new key cancels the
 * running load before the next starts.
 */
#include "app/tageditor/TagEditorFeed.h"

#include "app/tageditor/TagEditor.h"

namespace moravel {

TagEditorFeed::TagEditorFeed(TagEditor &editor) : m_editor(editor)
{
}

void TagEditorFeed::update(const std::function<std::vector<QUrl>()> &selection, int tagsSaved)
{
    const bool pending = m_editor.hasChanges();
    Key key{pending ? m_editor.urls() : selection(), tagsSaved};
    if (key == m_key)
        return;
    if (*m_running)
        m_editor.cancelLoad(**m_running);
    m_running->reset();
    m_key = key;
    if (pending && key.files == m_editor.urls())
        return;
    const auto running = m_running;
    // The callback needs the id that load returns, so both share it here; a late callback finds
    // another id in running and leaves it.
    const auto number = std::make_shared<int>(0);
    *number = m_editor.load(std::move(key.files), [running, number] {
        if (*running == *number)
            running->reset();
    });
    *running = *number;
}

} // namespace moravel
