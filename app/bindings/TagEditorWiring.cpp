/*
 * Feeds the session's selection into the tag editor and sends the editor's saves back to the
 * session. Changes of the selection, of saved tags and of the editor's own pending edits all end
 * in feed(), which hands the state to TagEditorFeed. The session is held by a guarded pointer, so
 * each path still ends properly when it is gone.
 */
#include "app/bindings/TagEditorWiring.h"

#include "session/PlayerSession.h"

namespace moravel {

TagEditorWiring::TagEditorWiring(TagEditor &editor, PlayerSession &session, QObject *parent)
    : QObject(parent), m_editor(editor), m_session(&session), m_feed(editor)
{
    connect(&session, &PlayerSession::urlsReplaced, &editor, &TagEditor::followURLs);
    connect(&session, &PlayerSession::selectedIDsChanged, this, &TagEditorWiring::feed);
    // With nothing selected the cursor track is the selection.
    connect(&session, &PlayerSession::selectedIDChanged, this, &TagEditorWiring::feed);
    connect(&session, &PlayerSession::tagsSavedChanged, this, &TagEditorWiring::feed);
    // Whether changes are pending decides which files the feed follows.
    connect(&editor, &TagEditor::editsChanged, this, &TagEditorWiring::feed);
    connect(&editor, &TagEditor::artworkChangeChanged, this, &TagEditorWiring::feed);
    connect(&editor, &TagEditor::sheetChanged, this, &TagEditorWiring::feed);
    feed();
}

void TagEditorWiring::setPaused(bool paused)
{
    // Only a real change goes on. When pausing, the feed() below returns at once; when resuming,
    // it catches up with the selection.
    if (paused == m_paused)
        return;
    m_paused = paused;
    feed();
}

void TagEditorWiring::feed()
{
    if (!m_session || m_paused)
        return;
    PlayerSession &session = *m_session;
    // The selection is passed as a function, so the URLs are gathered only when the feed asks for
    // them.
    m_feed.update(
        [&session] {
            std::vector<QUrl> urls;
            for (const Track &track : session.selectedTracks())
                urls.push_back(track.url);
            return urls;
        },
        session.tagsSaved());
}

void TagEditorWiring::save(std::function<void()> done)
{
    // Without a session nothing is saved, but the caller still hears that the save has ended.
    if (!m_session) {
        if (done)
            done();
        return;
    }
    m_editor.save(saver(*m_session), std::move(done));
}

TagEditor::Saver TagEditorWiring::saver(PlayerSession &session)
{
    QPointer<PlayerSession> guarded(&session);
    // The saver may run later than this call, so it checks the session again and answers with an
    // empty result if it is gone.
    return [guarded](const TagChanges &changes, const std::vector<QUrl> &urls, TagEditor::SaveDone done) {
        if (!guarded) {
            done({});
            return;
        }
        guarded->saveTagEdits(changes, urls, std::move(done));
    };
}

} // namespace moravel
