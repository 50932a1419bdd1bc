#pragma once

#include "app/destinations/DestinationSlotRules.h"
#include "core/access/Destinations.h"

#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QScrollArea;

namespace moravel {

class DestinationSlotView;
class Keycap;

// The legend under the slots: the Trash key, its colour and name, and the Undo key. It only
// informs (it takes no clicks) and reads as one element.
class DestinationsLegend : public QWidget {
    Q_OBJECT

public:
    explicit DestinationsLegend(QWidget *parent = nullptr);

    // The Trash keycap's text (none: no keycap) and the text at the right.
    void setTexts(std::optional<QString> trashKey, QString undo);
    const std::optional<QString> &trashKey() const { return m_trashKey; }
    const QString &undo() const { return m_undo; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Whether the undo text takes a line of its own at this width.
    bool undoWraps(int width) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The width of the keycap, the dot and "Trash" with the spaces between them.
    qreal leadingWidth() const;
    qreal lineHeight() const;

    std::optional<QString> m_trashKey;
    QString m_undo;
};

// The destinations column of the main window: the caption with the send keys, the nine slots,
// the legend and a line of help, on `Theme::surface`. It keeps no model: it is handed the
// destinations, slot states, lit slot and key bindings whenever one of them changes and hands
// every slot fresh inputs; the slots ask through the callbacks. The main window
// gives it its width for keycaps of a sign and a digit; it grows by what wider keycaps take.
// Main thread.
class DestinationsPanel : public QWidget {
    Q_OBJECT

public:
    explicit DestinationsPanel(QWidget *parent = nullptr);

    void setValue(const DestinationsValue &value);
    // What every slot asks through.
    void setCallbacks(const DestinationSlotCallbacks &callbacks);

    DestinationSlotView &slotView(int index) const;
    // The caption's keycap: hidden while the send keys are not one run.
    Keycap &captionKeycap() const { return *m_captionKeys; }
    DestinationsLegend &legend() const { return *m_legend; }
    QLabel &helpLabel() const { return *m_help; }
    QScrollArea &scrollArea() const { return *m_scroll; }

    // The slots' highlight after a send then comes and goes without fading.
    void setReducesMotion(bool reduces);
    // The width the panel has with keycaps of a sign and a digit; it is as wide as that plus
    // what its widest slot keycap takes beyond them.
    void setBaseWidth(int width);

    // What slot `index` is drawn from now, apart from its own hover and drag state.
    static DestinationSlotInputs slotInputs(const DestinationsValue &value, int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyWidth();

    int m_baseWidth = 0;
    Keycap *m_captionKeys;
    QScrollArea *m_scroll;
    std::array<DestinationSlotView *, Destinations::slotCount> m_slots{};
    DestinationsLegend *m_legend;
    QLabel *m_help;
};

} // namespace moravel
