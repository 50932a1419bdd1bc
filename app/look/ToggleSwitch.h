#pragma once

#include <QAbstractButton>
#include <QString>

namespace moravel {

// An on/off switch in its small size with its label before it (`Theme::system13`,
// `Theme::ink`): a pill-shaped track, `Theme::accent` while on and `Theme::controlBorder`
// while off, with a round knob at the end that is on. The whole row takes the click, which
// flips it and emits `toggled`. It never takes keyboard focus.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int trackWidth = 26;
    static constexpr int trackHeight = 15;
    static constexpr int labelSpacing = 8;

    explicit ToggleSwitch(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
};

} // namespace moravel
