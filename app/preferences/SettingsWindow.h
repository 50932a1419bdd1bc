#pragma once

#include "app/preferences/PreferencesRules.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

namespace moravel {

// One row of the settings window's sidebar: its section's title, semibold on the chosen row,
// on a rounded fill (the chosen row's, else the hover's while the pointer is over it). The
// whole row takes the click.
class SidebarItem : public QAbstractButton {
    Q_OBJECT

public:
    SidebarItem(const QString &title, QWidget *parent = nullptr);

    bool isOn() const { return m_isOn; }
    void setOn(bool on);
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_isOn = false;
    bool m_hovered = false;
};

// The settings window's content: the sidebar of sections (200 wide), a hairline and the chosen
// section's pane, made afresh on every switch so that no pane keeps state from a visit before.
// It starts at General. Main thread.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    using MakePane = std::function<QWidget *(SettingsSection)>;

    explicit SettingsWindow(MakePane makePane, QWidget *parent = nullptr);

    SettingsSection section() const { return m_section; }
    // Shows the section's pane; the section shown already stays as it is.
    void setSection(SettingsSection section);
    QWidget *pane() const { return m_pane; }
    const std::vector<SidebarItem *> &sidebarItems() const { return m_items; }

    // Fits the smallest size to the screen the window is on.
    void fitToScreen();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    MakePane m_makePane;
    SettingsSection m_section = SettingsSection::general;
    std::vector<SidebarItem *> m_items;
    QWidget *m_pane = nullptr;
};

} // namespace moravel
