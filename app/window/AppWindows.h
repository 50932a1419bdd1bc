#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace moravel {

class PlayerSession;

// The program's windows besides the main one: properties, settings and About. Each exists at
// most once: asking for it again brings the one there is forward. They are made on first
// request and kept (hidden when closed) for the rest of the run.
//
// Main thread.
class AppWindows : public QObject {
    Q_OBJECT

public:
    explicit AppWindows(PlayerSession &session, QObject *parent = nullptr);
    ~AppWindows() override;

    // The properties window, 620 × 640 at first.
    QWidget *showProperties();
    // The settings window.
    QWidget *showSettings();
    // "About Moravel Player".
    QWidget *showAbout();

    QWidget *properties() const { return m_properties; }
    QWidget *settings() const { return m_settings; }
    QWidget *about() const { return m_about; }

private:
    QWidget *present(QPointer<QWidget> &slot, const std::function<QWidget *()> &make);

    PlayerSession &m_session;
    QPointer<QWidget> m_properties;
    QPointer<QWidget> m_settings;
    QPointer<QWidget> m_about;
};

} // namespace moravel
