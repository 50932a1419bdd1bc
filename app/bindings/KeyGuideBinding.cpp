/*
 * Keeps one sheet in step with a flag in the session. follow() compares the flag, the open view
 * and the window's visibility, then opens, closes or does nothing; it runs at attachment, on each
 * flag change and after the window is shown. Closing the sheet goes the other way and clears the
 * flag.
 */
#include "app/bindings/KeyGuideBinding.h"

#include "app/about/KeyGuideView.h"
#include "session/PlayerSession.h"

#include <QEvent>
#include <QPointer>

namespace moravel::KeyGuideBinding {

namespace {

// The main window's side of the guide: it opens the sheet while the session asks for it and
// hands the closing back.
class KeyGuidePresenter final : public QObject {
public:
    KeyGuidePresenter(QWidget *window, PlayerSession &session, UserDefaults &defaults)
        : QObject(window)
        , m_window(window)
        , m_session(session)
        , m_defaults(defaults)
    {
        connect(&session, &PlayerSession::isKeyGuideShownChanged, this, &KeyGuidePresenter::follow);
        window->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // follow() passes over a request made while the window is hidden, so it has to look again
        // here.
        if (watched == m_window && event->type() == QEvent::Show)
            // After the window has appeared, so that the sheet lands over it.
            QMetaObject::invokeMethod(this, &KeyGuidePresenter::follow, Qt::QueuedConnection);
        return false;
    }

private:
    void follow()
    {
        if (!m_session.isKeyGuideShown()) {
            // Rejecting emits `finished`, so the handler below does the clean-up for this path
            // too.
            if (m_view)
                m_view->reject();
            return;
        }
        if (m_view || !m_window->isVisible())
            return;
        auto *view = new KeyGuideView(m_session.keyBindings(), m_defaults, m_window);
        view->setAttribute(Qt::WA_DeleteOnClose);
        m_view = view;
        connect(&m_session, &PlayerSession::keyBindingsChanged, view,
                [this, view] { view->setKeyBindings(m_session.keyBindings()); });
        connect(view, &QDialog::finished, this, [this, view] {
            // Cleared before the flag, since changing the flag can call follow() again. The
            // QPointer alone would not do: a closed view is deleted later, and until then it would
            // block a new guide.
            if (m_view == view)
                m_view = nullptr;
            m_session.setIsKeyGuideShown(false);
        });
        view->open();
    }

    QWidget *m_window;
    PlayerSession &m_session;
    UserDefaults &m_defaults;
    QPointer<KeyGuideView> m_view;
};

} // namespace

void attach(QWidget *window, PlayerSession &session, UserDefaults &defaults)
{
    // The window is the presenter's parent and deletes it, so no pointer is kept.
    new KeyGuidePresenter(window, session, defaults);
}

} // namespace moravel::KeyGuideBinding
