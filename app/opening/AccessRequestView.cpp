/*
 * Lays out a request for folder access as a column of tile, title, explanation and two buttons.
 * The title and the buttons are fixed when the view is built, while the explanation stays empty
 * until setRequest derives it from a request. The buttons run the two functions given to the
 * constructor and leave the view itself unchanged.
 */
#include "app/opening/AccessRequestView.h"

#include "app/look/PrimaryButton.h"
#include "app/look/SettingsButton.h"
#include "app/look/SymbolImage.h"
#include "app/look/ThemedLabel.h"
#include "app/opening/EmptyStateRules.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace moravel {

// Both functions must be callable, because the click handlers call them without checking. They are
// moved into the connections and live as long as those do.
AccessRequestView::AccessRequestView(std::function<void()> grant, std::function<void()> notNow, QWidget *parent)
    : QWidget(parent)
{
    namespace R = EmptyStateRules;
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    auto *tile = new SymbolImage(QStringLiteral("folder"), 16, ThemeColour::inkMuted, this);
    tile->setTile(R::folderTileSide, 6, ThemeColour::surfaceRaised);
    stack->addWidget(tile, 0, Qt::AlignLeft);
    stack->addWidget(new ThemedLabel(R::accessTitle, Theme::system20Semibold(), ThemeColour::ink, this));
    m_explanation = new ThemedLabel(QString(), Theme::system13(), ThemeColour::inkMuted, this);
    // The explanation's length depends on the request, so it wraps and grows downwards instead of
    // widening the column.
    m_explanation->setWordWrap(true);
    stack->addWidget(m_explanation);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *grantButton = new PrimaryButton(R::grantTitle, this);
    connect(grantButton, &QAbstractButton::clicked, this, [grant = std::move(grant)] { grant(); });
    auto *notNowButton = new SettingsButton(R::notNowTitle, QString(), false, this);
    connect(notNowButton, &QAbstractButton::clicked, this, [notNow = std::move(notNow)] { notNow(); });
    buttons->addWidget(grantButton, 0, Qt::AlignVCenter);
    buttons->addWidget(notNowButton, 0, Qt::AlignVCenter);
    // Takes the spare width, which keeps both buttons at the left.
    buttons->addStretch(1);
    stack->addSpacing(8);
    stack->addLayout(buttons);
}

void AccessRequestView::setRequest(const AccessRequest &request)
{
    m_explanation->setText(EmptyStateRules::accessExplanation(request));
}

QString AccessRequestView::explanation() const
{
    return m_explanation->text();
}

} // namespace moravel
