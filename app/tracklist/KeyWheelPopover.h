#pragma once

#include "core/music/CamelotKey.h"

#include <QFrame>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QLabel;

namespace moravel {

class KeyWheel;
class ThemedLabel;
class UserDefaults;

// What a key chip of the track list opens: the key wheel with the chip's key outlined and its
// mixing partners lit, a sentence naming the partners, and an info symbol whose tooltip tells
// how keys mix. It follows the "mixEnergyBoost" setting while it is open (two more partners
// with energy boost). A transient popup: a click elsewhere or Escape closes it, and it is
// deleted once closed. Main thread.
class KeyWheelPopover : public QFrame {
    Q_OBJECT

public:
    static constexpr int popoverWidth = 300;
    static constexpr int padding = 16;
    static constexpr int spacing = 12;
    static constexpr int wheelSide = 248;

    KeyWheelPopover(const CamelotKey &key, UserDefaults &defaults, QWidget *parent = nullptr);

    const CamelotKey &key() const { return m_key; }
    bool energyBoost() const;
    KeyWheel &wheel() const { return *m_wheel; }
    QString sentence() const;

    // Shows the popover below `anchor` (in global coordinates).
    void showAt(const QRect &anchor);

    // "8A mixes with 7A, 9A and 8B."; with energy boost "8A mixes with 7A, 9A, 8B, 6A and 10A."
    static QString mixSentence(const CamelotKey &key, bool energyBoost);
    // The info symbol's five tips, in order.
    static const QStringList &tips();
    // Where a popover of `size` goes for `anchor` on a screen whose free area is `screen`: its top
    // at the anchor's bottom, centred on the anchor; above the anchor when it does not fit below;
    // always within the screen as far as it fits.
    static QPoint placement(const QRect &anchor, QSize size, const QRect &screen);

signals:
    // Once, when the popover closes for whatever reason.
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void refreshSymbol();

    CamelotKey m_key;
    UserDefaults &m_defaults;
    KeyWheel *m_wheel;
    ThemedLabel *m_sentence;
    QLabel *m_info;
    bool m_closed = false;
};

} // namespace moravel
