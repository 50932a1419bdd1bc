#include "app/window/AppWindows.h"

#include "app/about/AboutView.h"
#include "app/window/PlaceholderView.h"

#include <QVBoxLayout>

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

AppWindows::AppWindows(PlayerSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
}

AppWindows::~AppWindows()
{
    delete m_properties.data();
    delete m_settings.data();
}

QWidget *AppWindows::present(QPointer<QWidget> &slot, const std::function<QWidget *()> &make)
{
    if (!slot)
        slot = make();
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

QWidget *AppWindows::showProperties()
{
    return present(m_properties, [] { return windowWith(QStringLiteral("Properties"), QStringLiteral("PropertiesView"), {620, 640}); });
}

QWidget *AppWindows::showSettings()
{
    return present(m_settings, [] { return windowWith(QStringLiteral("Settings"), QStringLiteral("SettingsView"), {640, 480}); });
}

QWidget *AppWindows::showAbout()
{
    // The About window keeps its one instance itself.
    m_about = AboutView::showWindow();
    // Like the other windows it leaves the program running only while the main window is open.
    m_about->setAttribute(Qt::WA_QuitOnClose, false);
    return m_about;
}

} // namespace moravel
