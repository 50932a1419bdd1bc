#pragma once

#include "app/look/Theme.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace moravel {

// Plain text on one line in one of the design's fonts and colours, cut off at its end with an
// ellipsis when it does not fit. Never read as markup, so text from tags shows as typed; line
// breaks in it show as spaces. Clicks go through to what lies behind.
class OneLineText : public QWidget {
    Q_OBJECT

public:
    OneLineText(const QFont &font, ThemeColour colour, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }

    // `text` with its line breaks as spaces: a tag may hold them, a line of text may not.
    static QString oneLine(QString text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont m_font;
    ThemeColour m_colour;
    QString m_text;
    QString m_shown;
};

} // namespace moravel
