#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>

#include <functional>

namespace moravel {

// The loaded track's cover as a square button with rounded corners on `Theme::well`: the
// picture scaled to fill the square (overflow cut off), or a music-note symbol without one.
// It opens the large view only with a picture and an open action; otherwise it is disabled.
// Its tooltip and accessibility name depend on the picture alone. It never takes keyboard
// focus; while it can open, the pointer over it is a pointing hand.
class CoverArt : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr qreal cornerRadius = 4;
    static constexpr qreal symbolScale = 0.32;

    // `onOpen` may be empty: the cover then only shows.
    CoverArt(int size, std::function<void()> onOpen, QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }
    bool hasOpenAction() const { return bool(m_onOpen); }

    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showState();

    int m_side;
    std::function<void()> m_onOpen;
    QImage m_image;
    // The picture cut and scaled for the square, made when it is first drawn.
    QPixmap m_face;
};

} // namespace moravel
