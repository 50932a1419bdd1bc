#pragma once

#include "app/tageditor/TagEditor.h"
#include "app/tageditor/TagEditorFeed.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace moravel {

class PlayerSession;

// The one place where a tag editor meets the session: its saves go through the session's tag
// edits (one undoable step, the session's toast), it follows files the session renames or
// converts, and it loads the selected tracks (TagEditorFeed) as the selection and the
// session's tag writes change.
class TagEditorWiring : public QObject {
    Q_OBJECT

public:
    TagEditorWiring(TagEditor &editor, PlayerSession &session, QObject *parent = nullptr);

    // While paused (its window is off screen) the editor loads nothing new; resuming looks at
    // the selection again.
    void setPaused(bool paused);

    // Saves the editor's pending changes through the session.
    void save(std::function<void()> done = {});

    // The session's tag edits as the editor's saver: each file written, or failed when the
    // session did not write it.
    static TagEditor::Saver saver(PlayerSession &session);

private:
    void feed();

    TagEditor &m_editor;
    QPointer<PlayerSession> m_session;
    TagEditorFeed m_feed;
    bool m_paused = false;
};

} // namespace moravel
