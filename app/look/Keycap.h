#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace moravel {

// One key drawn as a keycap: its text on a small raised, outlined key, at least 18 × 18
// points (16 × 16 when small); the full size has a thicker base. Read as its text by
// accessibility.
class Keycap : public QWidget {
    Q_OBJECT

public:
    explicit Keycap(const QString &text, bool small = false, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool isSmall() const { return m_small; }

    static QFont font(bool small);
    // The keycap's size for a text: 4 points either side of it, at least the minimum side.
    static QSize sizeFor(const QString &text, bool small);
    // Draws a keycap for the text filling `bounds`, for controls that carry one inside.
    static void paint(QPainter &painter, const QRectF &bounds, const QString &text, bool small);

    QSize sizeHint() const override { return sizeFor(m_text, m_small); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    bool m_small;
};

} // namespace moravel
