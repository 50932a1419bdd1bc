/*
 * Builds a centred column of symbol, text and button once in the constructor; afterwards setQuery
 * swaps only the label's text, and a click runs the callback the view was made with.
 */
#include "app/opening/NoMatches.h"

#include "app/look/SymbolImage.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "app/opening/EmptyStateRules.h"

#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace moravel {

NoMatches::NoMatches(std::function<void()> clear, QWidget *parent)
    : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(12);
    stack->addStretch(1);
    stack->addWidget(new SymbolImage(QStringLiteral("magnifyingglass"), 16, ThemeColour::inkMuted, this), 0,
                     Qt::AlignHCenter);
    // Until setQuery is called the quotes in the text stand empty.
    m_text = new ThemedLabel(EmptyStateRules::noMatchesText(QString()), Theme::system15Semibold(), ThemeColour::ink, this);
    m_text->setAlignment(Qt::AlignCenter);
    stack->addWidget(m_text, 0, Qt::AlignHCenter);
    m_clear = new QPushButton(EmptyStateRules::clearFilterTitle, this);
    // Keys stay with the window.
    m_clear->setFocusPolicy(Qt::NoFocus);
    // The font is set before sizeHint is read below, because the hint depends on it.
    m_clear->setFont(Theme::system13());
    // The large control size.
    m_clear->setMinimumSize(m_clear->sizeHint().width() + 16, 32);
    // Calling an empty std::function throws, so a view made without a callback ignores the click.
    connect(m_clear, &QPushButton::clicked, this, [clear = std::move(clear)] {
        if (clear)
            clear();
    });
    stack->addWidget(m_clear, 0, Qt::AlignHCenter);
    stack->addStretch(1);
}

void NoMatches::setQuery(const QString &query)
{
    m_text->setText(EmptyStateRules::noMatchesText(query));
}

QString NoMatches::text() const
{
    return m_text->text();
}

void NoMatches::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::surface());
}

} // namespace moravel
