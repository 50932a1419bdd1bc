#pragma once

#include <QWidget>

#include <functional>

namespace moravel {

class FilterField;
class QuietButton;
class SwitchButton;

// The full window's toolbar content, 40 points high on `Theme::surfaceRaised`: the list filter
// in the middle and, on the trailing side, album grouping, the destinations panel, open,
// compact mode, theme and settings. The two switches show what is in effect (grouping as the
// list applies it, not merely as chosen).
class WindowToolbar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 40;

    struct Actions {
        // Light while dark is shown and dark otherwise.
        std::function<void()> toggleAppearance;
        // Opens (or raises) the settings window.
        std::function<void()> openSettings;
    };

    // What the list's buttons ask for.
    struct Callbacks {
        std::function<void()> toggleGrouping;
        std::function<void()> toggleDestinations;
        std::function<void()> open;
        std::function<void()> toggleCompact;
    };
    // What the two switches show.
    struct Value {
        bool groupsByAlbum = false;
        bool showsDestinations = false;
    };

    explicit WindowToolbar(Actions actions, QWidget *parent = nullptr);

    void setValue(Value value);
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

    FilterField *filter() const { return m_filter; }
    SwitchButton *grouping() const { return m_grouping; }
    SwitchButton *destinations() const { return m_destinations; }
    QuietButton *open() const { return m_open; }
    QuietButton *compact() const { return m_compact; }
    QuietButton *theme() const { return m_theme; }
    QWidget *settings() const { return m_settings; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Actions m_actions;
    Callbacks m_callbacks;
    FilterField *m_filter;
    SwitchButton *m_grouping;
    SwitchButton *m_destinations;
    QuietButton *m_open;
    QuietButton *m_compact;
    QuietButton *m_theme;
    QWidget *m_settings;
};

} // namespace moravel
