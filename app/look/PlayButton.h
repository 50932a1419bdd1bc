#pragma once

#include <QAbstractButton>
#include <QString>

namespace moravel {

// The round play button: a 36 × 36 point `Theme::accent` disc with "play.fill" or, while
// playing, "pause.fill" (15 points) in `Theme::onAccent`. Disabled it is drawn at half
// opacity and keeps its tooltip. It has no hover state and never takes keyboard focus.
class PlayButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int side = 36;
    static constexpr qreal symbolSize = 15;
    static constexpr qreal disabledOpacity = 0.5;

    explicit PlayButton(bool isPlaying = false, QWidget *parent = nullptr);

    bool isPlaying() const { return m_playing; }
    void setPlaying(bool playing);

    static QString symbolFor(bool isPlaying);
    static QString toolTipFor(bool isPlaying);
    static QString accessibleNameFor(bool isPlaying);

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showState();

    bool m_playing = false;
};

} // namespace moravel
