/*
 * Builds the keyboard guide and keeps its key texts and its size matched to the bindings. The
 * constructor lays out a grid for each section with the key labels still empty; `refreshKeys` then
 * fills and measures them, and runs again on new bindings and whenever the sheet is shown. Labels
 * and texts are matched by position alone, so both loops over `KeyGuide::sections()` must go in
 * the same order. Hiding the sheet records that the guide was seen.
 */
#include "app/about/KeyGuideView.h"

#include "app/look/PrimaryButton.h"
#include "app/look/SectionLabel.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "core/commands/KeyGuide.h"
#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHideEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace moravel {

KeyGuideView::KeyGuideView(const KeyBindings &keys, UserDefaults &defaults, QWidget *parent)
    : QDialog(parent)
    , m_keyBindings(keys)
    , m_defaults(defaults)
{
    setWindowTitle(QStringLiteral("Keyboard Guide"));
    setWindowModality(Qt::WindowModal);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);

    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(new ThemedLabel(QStringLiteral("Moravel runs on the keyboard"), Theme::system15Semibold(),
                                      ThemeColour::ink, this));
    auto *intro = new ThemedLabel(
        QStringLiteral("Drop a folder in, listen, and sort each track with one key. These are the ones to know."),
        Theme::system12(), ThemeColour::inkMuted, this);
    intro->setWordWrap(true);
    header->addWidget(intro);
    stack->addLayout(header);

    for (const KeyGuide::Section &section : KeyGuide::sections()) {
        auto *block = new QVBoxLayout;
        block->setSpacing(4);
        block->addWidget(new SectionLabel(section.title, this));
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(4);
        // The titles take the spare width, so the keys column stays at the width `refreshKeys`
        // gives it.
        grid->setColumnStretch(1, 1);
        m_grids.push_back(grid);
        int line = 0;
        for (const KeyGuide::Row &row : section.rows) {
            // This `keys` hides the constructor's parameter of that name. The label starts empty;
            // `refreshKeys` fills it from `m_keyBindings`.
            auto *keys = new ThemedLabel(QString(), Theme::mono11Medium(), ThemeColour::ink, this);
            m_keys.push_back(keys);
            auto *title = new ThemedLabel(row.title, Theme::system12(), ThemeColour::ink, this);
            title->setWordWrap(true);
            grid->addWidget(keys, line, 0, Qt::AlignLeft | Qt::AlignTop);
            grid->addWidget(title, line, 1, Qt::AlignTop);
            ++line;
        }
        block->addLayout(grid);
        stack->addLayout(block);
    }

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    auto *hint = new ThemedLabel(
        QStringLiteral("Every key can be changed in Settings \u203A Keyboard. Help \u203A Keyboard Guide brings this back."),
        Theme::system11(), ThemeColour::inkMuted, this);
    hint->setWordWrap(true);
    footer->addWidget(hint, 1);
    auto *start = new PrimaryButton(QStringLiteral("Start"), this);
    start->setDefault(true);
    connect(start, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(start, 0, Qt::AlignVCenter);
    stack->addLayout(footer);

    refreshKeys();
}

void KeyGuideView::setKeyBindings(const KeyBindings &keys)
{
    m_keyBindings = keys;
    refreshKeys();
}

// Rounded up, so that a fraction of a pixel does not cut into the last letter: a widest text of
// 120.3 gives 121, one of 80 gives the minimum of 96, and so does an empty list.
int KeyGuideView::keysColumnWidth(const std::vector<QString> &texts)
{
    const QFontMetricsF metrics(Theme::mono11Medium());
    qreal widest = 0;
    for (const QString &text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return std::max(minimumKeysColumnWidth, int(std::ceil(widest)));
}

std::vector<QString> KeyGuideView::keysTexts() const
{
    std::vector<QString> texts;
    for (const QLabel *keys : m_keys)
        texts.push_back(keys->text());
    return texts;
}

// All texts are gathered before a label is set, because the width depends on the widest of them in
// any section. One shared width lines the keys up from grid to grid.
void KeyGuideView::refreshKeys()
{
    std::vector<QString> texts;
    for (const KeyGuide::Section &section : KeyGuide::sections())
        for (const KeyGuide::Row &row : section.rows)
            texts.push_back(KeyGuide::keysText(row, m_keyBindings));
    // Keys written out ("Ctrl+Alt+Backspace") may need more than the column's usual width; the
    // titles beside them wrap into what is left.
    m_keysWidth = keysColumnWidth(texts);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        m_keys[i]->setText(texts[i]);
        m_keys[i]->setFixedWidth(m_keysWidth);
    }
    for (QGridLayout *grid : m_grids)
        grid->setColumnMinimumWidth(0, m_keysWidth);
    // Has to come last: a wider keys column leaves the titles less room, they may wrap onto more
    // lines, and the sheet then needs more height.
    setFixedSize(sheetWidth, layout()->totalHeightForWidth(sheetWidth));
}

void KeyGuideView::showEvent(QShowEvent *event)
{
    refreshKeys();
    QDialog::showEvent(event);
}

// "Start", Escape and the window's close button all end in a hide made by Qt itself, so one write
// here covers them.
void KeyGuideView::hideEvent(QHideEvent *event)
{
    // Closed, however that happened; a minimised window is only out of sight.
    if (!event->spontaneous())
        m_defaults.set(SettingKey::hasSeenKeyGuide, true);
    QDialog::hideEvent(event);
}

void KeyGuideView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::surfaceRaised());
}

} // namespace moravel
