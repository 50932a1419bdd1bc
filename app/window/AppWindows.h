#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace moravel {

class PlayerSession;
class UserDefaults;

// The program's windows besides the main one: properties, settings and About. Each exists at
// most once: asking for it again brings the one there is forward. They are made on first
// request and kept (hidden when closed) for the rest of the run. A window that is not on
// screen opens centred over the main window; each closes with Esc or Ctrl+W, as do the sheets
// over it (the licence texts over About).
//
// Main thread.
class AppWindows : public QObject {
    Q_OBJECT

public:
    // `defaults` keeps what the properties window's rename sheet remembers; `reducesMotion`
    // tells its toasts whether to slide.
    AppWindows(PlayerSession &session, UserDefaults &defaults, std::function<bool()> reducesMotion = {},
               QObject *parent = nullptr);
    ~AppWindows() override;

    // The window the others open over; until there is one they open where the desktop puts
    // them.
    void setMainWindow(QWidget *window) { m_main = window; }

    // The properties window, 620 × 640 at first. Closing hides it: what was typed in it waits
    // there for the next time it opens.
    QWidget *showProperties();
    // What the settings window shows; until it is given, a placeholder.
    void setSettingsView(std::function<QWidget *()> make) { m_makeSettingsView = std::move(make); }
    // The settings window.
    QWidget *showSettings();
    // "About Moravel Player".
    QWidget *showAbout();

    QWidget *properties() const { return m_properties; }
    QWidget *settings() const { return m_settings; }
    QWidget *about() const { return m_about; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *present(QPointer<QWidget> &slot, const std::function<QWidget *()> &make);
    // Puts a window that is about to open centred over the main window.
    void placeOverMain(QWidget *window) const;
    // The window of the program's own (or a sheet over one) that the key-down is for, if any.
    QWidget *ownWindowOf(const QObject *eventWindow) const;

    PlayerSession &m_session;
    UserDefaults &m_defaults;
    std::function<bool()> m_reducesMotion;
    QPointer<QWidget> m_main;
    QPointer<QWidget> m_properties;
    QPointer<QWidget> m_settings;
    QPointer<QWidget> m_about;
    std::function<QWidget *()> m_makeSettingsView;
};

} // namespace moravel
