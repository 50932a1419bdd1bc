#pragma once

#include "app/look/Theme.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace moravel {

// One symbol drawn at a point size in a colour of the design, optionally centred on a rounded
// tile of its own (the folder tile of the empty window). The colour follows the scheme.
class SymbolImage : public QWidget {
    Q_OBJECT

public:
    SymbolImage(const QString &symbol, qreal pointSize, ThemeColour colour, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    ThemeColour colour() const { return m_colour; }
    void setColour(ThemeColour colour);
    // A square tile of `side` points with corner radius `cornerRadius`, filled with `fill`.
    void setTile(int side, qreal cornerRadius, ThemeColour fill);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    qreal m_pointSize;
    ThemeColour m_colour;
    int m_tileSide = 0;
    qreal m_tileRadius = 0;
    ThemeColour m_tileFill = ThemeColour::surfaceRaised;
};

} // namespace moravel
