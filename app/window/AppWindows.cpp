/*
 * Makes the secondary windows on demand, opens them over the main one and closes them from the
 * keyboard. Properties and settings go through present(), which fills an empty slot, places the
 * window while it is still hidden, then shows and activates it; About is made by its own class and
 * borrows only the placement. An event filter on the whole application catches the closing keys
 * for these windows and the dialogs over them. The settings content is chosen when that window is
 * first made, so setSettingsView() has to come before the first showSettings(): a placeholder
 * already made is not replaced.
 */
#include "app/window/AppWindows.h"

#include "app/about/AboutView.h"
#include "app/bindings/PropertiesWiring.h"
#include "app/look/KeyEvents.h"
#include "app/look/ToastStack.h"
#include "app/properties/PropertiesView.h"
#include "app/window/PlaceholderView.h"
#include "app/window/WindowFrames.h"
#include "session/PlayerSession.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace moravel {

namespace {

// A window whose content view comes later.
QWidget *windowWith(const QString &title, const QString &viewName, QSize size)
{
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(title);
    window->setAttribute(Qt::WA_QuitOnClose, false);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PlaceholderView(viewName));
    window->resize(size);
    return window;
}

} // namespace

// An empty reducesMotion becomes a function that answers false, so later callers can call it
// without testing it first.
AppWindows::AppWindows(PlayerSession &session, UserDefaults &defaults, std::function<bool()> reducesMotion,
                       QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_defaults(defaults)
    , m_reducesMotion(reducesMotion ? std::move(reducesMotion) : std::function<bool()>([] { return false; }))
{
    qApp->installEventFilter(this);
}

AppWindows::~AppWindows()
{
    qApp->removeEventFilter(this);
    // These windows have no parent to delete them. Their content uses the session, and the toast
    // callback captures this object, so they go here, while both still exist. A slot whose window
    // is already gone reads as null, and deleting null does nothing. About is left to the class
    // that keeps it.
    delete m_properties.data();
    delete m_settings.data();
}

void AppWindows::placeOverMain(QWidget *window) const
{
    // A window already on screen stays where the user has put it; without a main window there is
    // nothing to centre over.
    if (!m_main || window->isVisible())
        return;
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    // Its frame is not known before it first shows: the area inside stands for it.
    const QSize size = window->testAttribute(Qt::WA_WState_Created) ? window->frameGeometry().size() : window->size();
    window->move(WindowFrames::centred(m_main->frameGeometry(), size, screens).topLeft());
}

// The slot turns null by itself if its window is destroyed, and the next request then makes a new
// one. Placement has to come before show(), because placeOverMain() leaves visible windows alone.
// For a window already open, raise() and activateWindow() do the work of bringing it forward.
QWidget *AppWindows::present(QPointer<QWidget> &slot, const std::function<QWidget *()> &make)
{
    if (!slot)
        slot = make();
    placeOverMain(slot);
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

QWidget *AppWindows::showProperties()
{
    return present(m_properties, [this] {
        auto *window = new QWidget(nullptr, Qt::Window);
        window->setWindowTitle(QStringLiteral("Properties"));
        window->setAttribute(Qt::WA_QuitOnClose, false);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        PropertiesView *view = PropertiesWiring::makeView(m_session, m_defaults, window);
        layout->addWidget(view);
        window->setMinimumSize(view->minimumSizeHint());
        // The session's toasts over the whole window; Undo takes back the toast's own step.
        new ToastStack(
            m_session.toasts(), window, [this](const QUuid &toast) { m_session.undoToast(toast); },
            m_reducesMotion, window);
        window->resize(620, 640);
        return window;
    });
}

QWidget *AppWindows::showSettings()
{
    if (!m_makeSettingsView)
        return present(m_settings, [] { return windowWith(QStringLiteral("Settings"), QStringLiteral("SettingsView"), {640, 480}); });
    return present(m_settings, [this] {
        auto *window = new QWidget(nullptr, Qt::Window);
        window->setWindowTitle(QStringLiteral("Settings"));
        window->setAttribute(Qt::WA_QuitOnClose, false);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget *view = m_makeSettingsView();
        layout->addWidget(view);
        // The settings view decides the opening size: the window takes whatever size the view was
        // made with.
        window->resize(view->size());
        return window;
    });
}

QWidget *AppWindows::showAbout()
{
    // The About window keeps its one instance itself.
    m_about = AboutView::showWindow([this](QWidget *window) { placeOverMain(window); });
    // Like the other windows it leaves the program running only while the main window is open.
    m_about->setAttribute(Qt::WA_QuitOnClose, false);
    return m_about;
}

QWidget *AppWindows::ownWindowOf(const QObject *eventWindow) const
{
    for (const QPointer<QWidget> &own : {m_properties, m_settings, m_about}) {
        if (!own)
            continue;
        // windowHandle() is null until the native window exists, so a window that has never been
        // shown cannot match.
        if (own->windowHandle() == eventWindow)
            return own;
        // A sheet over it (a licence text over About).
        for (QDialog *sheet : own->findChildren<QDialog *>()) {
            // The search finds dialogs at any depth, including ones embedded as ordinary widgets;
            // isWindow() leaves those out.
            if (sheet->isWindow() && sheet->windowHandle() == eventWindow)
                return sheet;
        }
    }
    return nullptr;
}

bool AppWindows::eventFilter(QObject *watched, QEvent *event)
{
    // A key-down reaches the filter for its window first, before any widget of it.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return false;
    QWidget *window = ownWindowOf(watched);
    if (!window)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    const std::optional<KeyStroke> stroke =
        KeyEvents::stroke(key->key(), key->nativeScanCode(), key->modifiers(),
                          KeyEvents::positionsFor(QGuiApplication::platformName()));
    if (!KeyEvents::closesWindow(stroke))
        return false;
    // With a sheet open over About, the key press arrives for the sheet's window, so only the
    // sheet closes and About stays. Returning true keeps the key from the focused widget.
    window->close();
    return true;
}

} // namespace moravel
