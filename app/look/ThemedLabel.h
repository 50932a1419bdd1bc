#pragma once

#include "app/look/Theme.h"

#include <QFont>
#include <QLabel>
#include <QString>

namespace moravel {

// A plain-text label in one of the design's fonts and colours; the colour follows the scheme
// when it changes. Rich text is never interpreted, so text from files and tags shows as typed.
class ThemedLabel : public QLabel {
    Q_OBJECT

public:
    ThemedLabel(const QString &text, const QFont &font, ThemeColour colour, QWidget *parent = nullptr);

    ThemeColour colour() const { return m_colour; }
    void setColour(ThemeColour colour);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColour();

    ThemeColour m_colour;
};

} // namespace moravel
