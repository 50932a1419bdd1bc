/*
 * Builds and paints the editor and passes clicks to ShortcutsModel, which holds the bindings. The
 * rows are made once, in list(); after that both signals of the model lead to refresh(), which
 * shows or hides rows, gives each its RowState and sets one common field width. A row turns its
 * state and the hover into a RowLook, which its field paints. The model has to exist before
 * header(), list() and bottomBar() run, since they connect to it.
 */
#include "app/shortcuts/ShortcutsPane.h"

#include "app/look/Hairline.h"
#include "app/look/Keycap.h"
#include "app/look/SectionLabel.h"
#include "app/look/SettingsButton.h"
#include "app/look/Symbols.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace moravel {

namespace {

constexpr qreal fieldRadius = 6;
constexpr qreal smallSymbolSize = 12;

// The remove button: the symbol alone, drawn only while the row shows it; it keeps its place
// when it does not, so the row never shifts.
class RemoveButton : public QAbstractButton {
public:
    RemoveButton()
    {
        // Without focus, a click leaves the caret in the filter field.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        setToolTip(QStringLiteral("Remove the shortcut"));
        const int side = int(std::ceil(Symbols::extent(smallSymbolSize)));
        setFixedSize(side, side);
    }

    void setShown(bool shown)
    {
        // An invisible button takes no clicks.
        setEnabled(shown);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!isEnabled())
            return;
        QPainter painter(this);
        if (isDown())
            painter.setOpacity(0.6);
        Symbols::paint(painter, rect(), QStringLiteral("xmark.circle.fill"), smallSymbolSize, Theme::inkMuted());
    }
};

// "Use it here": a text button in the accent ink.
class TextButton : public QAbstractButton {
public:
    explicit TextButton(const QString &title)
    {
        setText(title);
        setFocusPolicy(Qt::NoFocus);
        setFont(Theme::system11());
        QFont bold = Theme::system11();
        bold.setWeight(QFont::DemiBold);
        setFont(bold);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Rounded up so that the title is not cut, with 2 to spare: an advance of 60.3 gives a
        // width of 63.
        return {int(std::ceil(metrics.horizontalAdvance(text()))) + 2, int(std::ceil(metrics.height()))};
    }
    // A plain QWidget reports no minimum, and the layout could then squeeze the title.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (isDown())
            painter.setOpacity(0.6);
        painter.setFont(font());
        painter.setPen(Theme::accentInk());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

// The filter: a magnifying glass and a borderless field, 200 × 26 on `Theme::surfaceRaised`
// with a `Theme::controlBorder` outline.
class FilterBox : public QWidget {
public:
    explicit FilterBox(QLineEdit *field)
        : m_field(field)
    {
        setFixedSize(200, 26);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 8, 0);
        row->setSpacing(6);
        auto *glass = new QWidget;
        const int side = int(std::ceil(Symbols::extent(smallSymbolSize)));
        glass->setFixedSize(side, side);
        glass->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The glass is a plain QWidget, so its symbol is painted from eventFilter() below.
        glass->installEventFilter(this);
        m_glass = glass;
        row->addWidget(glass);
        field->setFrame(false);
        field->setFont(Theme::system12());
        field->setPlaceholderText(QStringLiteral("Filter shortcuts"));
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
        row->addWidget(field, 1);
        applyColours();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_glass && event->type() == QEvent::Paint) {
            QPainter painter(m_glass);
            Symbols::paint(painter, m_glass->rect(), QStringLiteral("magnifyingglass"), smallSymbolSize,
                           Theme::inkMuted());
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::controlBorder(), 1));
        painter.setBrush(Theme::surfaceRaised());
        // A pen 1 wide is centred on its path, so the path moves in by half: in a box of 200 × 26
        // it runs from 0.5 to 199.5 and 25.5, and the outline lies wholly inside the widget. The
        // radius shrinks by the same half, from 6 to 5.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), fieldRadius - 0.5, fieldRadius - 0.5);
    }

    void changeEvent(QEvent *event) override
    {
        // The field has colours of its own in its palette, which do not follow the theme by
        // themselves, so they are put in again here.
        if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
            applyColours();
        QWidget::changeEvent(event);
    }

private:
    void applyColours()
    {
        QPalette p = m_field->palette();
        if (p.color(QPalette::Base) == Qt::transparent && p.color(QPalette::Text) == Theme::ink() &&
            p.color(QPalette::PlaceholderText) == Theme::inkFaint())
            return;
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Text, Theme::ink());
        p.setColor(QPalette::PlaceholderText, Theme::inkFaint());
        m_field->setPalette(p);
    }

    QLineEdit *m_field;
    QWidget *m_glass = nullptr;
};

// A caption above a group, padded 12 either side and 6 below.
QWidget *caption(const QString &text)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 0, 12, 6);
    layout->addWidget(new SectionLabel(text));
    return box;
}

} // namespace

// --- ShortcutField

ShortcutField::ShortcutField(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

QSize ShortcutField::sizeHint() const
{
    // The widget is larger than the field by the halo on each side, recording or not, so the ring
    // has room and the row does not move when it appears.
    return {m_width + 2 * halo, fieldHeight + 2 * halo};
}

int ShortcutField::contentWidth(const ShortcutRules::RowLook &look)
{
    // The 8 is the padding of 4 on either side that paintEvent() leaves, and the 2 is its gap
    // between caps. Three caps 20, 20 and 24 wide need 8 + 2 · 2 + 64 = 76. Both methods must keep
    // the same numbers, or content is cut.
    if (look.keycaps.isEmpty())
        return int(std::ceil(QFontMetricsF(Theme::system12()).horizontalAdvance(look.text))) + 8;
    int width = 8 + 2 * int(look.keycaps.size() - 1);
    for (const QString &cap : look.keycaps)
        width += Keycap::sizeFor(cap, false).width();
    return width;
}

void ShortcutField::setFieldWidth(int width)
{
    // Short content still gets fieldWidth; content wider than widestField is clipped when painted.
    width = std::clamp(width, int(fieldWidth), int(widestField));
    if (width == m_width)
        return;
    m_width = width;
    setFixedSize(sizeHint());
}

QRect ShortcutField::fieldRect() const
{
    return rect().adjusted(halo, halo, -halo, -halo);
}

bool ShortcutField::hitButton(const QPoint &pos) const
{
    // A click on the margin kept for the halo does not count as one on the button.
    return fieldRect().contains(pos);
}

void ShortcutField::setLook(const ShortcutRules::RowLook &look)
{
    if (look == m_look)
        return;
    m_look = look;
    setAccessibleName(look.fieldAccessibleName);
    update();
}

void ShortcutField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF field = fieldRect();

    if (m_look.halo) {
        // A 3-point ring just outside the field: the line lies inside the grown frame.
        painter.setPen(QPen(Theme::colour(*m_look.halo), halo));
        // With a halo of 3 the pen's centre line lies 1.5 in, so the ring covers 0 to 3 from the
        // widget's edge. The outer radius 9 is the field's 6 plus 3, which keeps both curves
        // concentric; the centre line gets 7.5.
        painter.setBrush(Qt::NoBrush);
        const qreal inset = halo / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 9 - inset, 9 - inset);
    }
    painter.setPen(QPen(Theme::colour(m_look.outline), 1));
    painter.setBrush(Theme::surfaceRaised());
    painter.drawRoundedRect(field.adjusted(0.5, 0.5, -0.5, -0.5), fieldRadius - 0.5, fieldRadius - 0.5);

    // The content sits at the trailing end, padded 4; what does not fit is cut at the field.
    const QRectF content = field.adjusted(4, 0, -4, 0);
    painter.setClipRect(field.adjusted(1, 1, -1, -1));
    if (!m_look.keycaps.isEmpty()) {
        qreal right = content.right();
        // Laid from the last cap leftwards, so the final key stays in view when room runs out and
        // the first caps are cut. With the right end at 100 and caps 20 and 24 wide, the last
        // spans 76 to 100 and the one before it 54 to 74.
        for (qsizetype i = m_look.keycaps.size() - 1; i >= 0; --i) {
            const QSize size = Keycap::sizeFor(m_look.keycaps.at(i), false);
            const QRectF cap(right - size.width(), content.center().y() - size.height() / 2.0, size.width(),
                             size.height());
            Keycap::paint(painter, cap, m_look.keycaps.at(i), false);
            right = cap.left() - 2;
        }
        return;
    }
    painter.setFont(Theme::system12());
    painter.setPen(Theme::colour(m_look.textColour));
    painter.drawText(content, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_look.text);
}

// --- ShortcutRow

ShortcutRow::ShortcutRow(const BindableAction &action, QWidget *parent)
    : QWidget(parent)
    , m_id(action.id)
    , m_state{action, {}, false, std::nullopt, std::nullopt}
{
    setAttribute(Qt::WA_Hover);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 6, 12, 6);
    stack->setSpacing(4);

    auto *line = new QHBoxLayout;
    line->setSpacing(12);
    auto *name = new ThemedLabel(action.name, Theme::system13(), ThemeColour::ink);
    name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    line->addWidget(name, 1);
    m_field = new ShortcutField;
    line->addWidget(m_field);
    auto *remove = new RemoveButton;
    m_remove = remove;
    line->addWidget(remove);
    stack->addLayout(line);

    m_message = new QWidget;
    auto *message = new QHBoxLayout(m_message);
    message->setContentsMargins(0, 0, 0, 0);
    message->setSpacing(8);
    message->addStretch(1);
    m_messageText = new ThemedLabel({}, Theme::system11(), ThemeColour::danger);
    message->addWidget(m_messageText);
    m_useItHere = new TextButton(QStringLiteral("Use it here"));
    message->addWidget(m_useItHere);
    // A hidden widget takes no room in the layout, so the row is one line high until there is a
    // message.
    m_message->hide();
    stack->addWidget(m_message);

    connect(m_field, &QAbstractButton::clicked, this, &ShortcutRow::startRecordingClicked);
    connect(m_remove, &QAbstractButton::clicked, this, &ShortcutRow::clearClicked);
    connect(m_useItHere, &QAbstractButton::clicked, this, &ShortcutRow::useItHereClicked);
    // setState() ignores a state equal to the initial one, so the first look is applied here, once
    // the children it touches exist.
    showLook();
}

void ShortcutRow::setState(const ShortcutRules::RowState &state)
{
    // refresh() sends a state to each row on every signal; unchanged rows stop here and are not
    // repainted.
    if (state == m_state)
        return;
    m_state = state;
    showLook();
}

void ShortcutRow::showLook()
{
    const ShortcutRules::RowLook look = ShortcutRules::rowLook(m_state, m_hovered);
    m_field->setLook(look);
    // The cast holds because m_remove is set in the constructor, to a RemoveButton; another class
    // there would break it.
    static_cast<RemoveButton *>(m_remove)->setShown(look.showsRemove);
    m_remove->setAccessibleName(look.removeAccessibleName);
    // One line serves both messages, and the refusal wins. The button settles a conflict, so it is
    // hidden while a refusal shows, even if there is a conflict too.
    const std::optional<QString> text = look.refusal ? look.refusal : look.conflict;
    if (text) {
        m_messageText->setText(*text);
        m_useItHere->setVisible(!look.refusal);
        m_message->show();
    } else {
        m_message->hide();
    }
}

void ShortcutRow::paintEvent(QPaintEvent *)
{
    if (!m_hovered)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::rowHover());
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

void ShortcutRow::enterEvent(QEnterEvent *event)
{
    // rowLook() takes the hover into the look and paintEvent() draws the background from it, hence
    // both calls below.
    m_hovered = true;
    showLook();
    update();
    QWidget::enterEvent(event);
}

void ShortcutRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    showLook();
    update();
    QWidget::leaveEvent(event);
}

// --- ShortcutsPane

ShortcutsPane::ShortcutsPane(ShortcutsPaneValue value, QWidget *parent)
    : QWidget(parent)
    , m_model(new ShortcutsModel(std::move(value), this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header());
    column->addWidget(list(), 1);
    column->addWidget(bottomBar());

    // Both signals lead to the same full refresh, because a changed binding can alter which rows
    // match the filter and the conflicts of other rows.
    connect(m_model, &ShortcutsModel::bindingsChanged, this, &ShortcutsPane::refresh);
    connect(m_model, &ShortcutsModel::stateChanged, this, &ShortcutsPane::refresh);
    // The signals report later changes; this call fills the rows, which have no strokes so far.
    refresh();
}

ShortcutsPane::~ShortcutsPane()
{
    // Done while the pane is still whole: ending a recording emits stateChanged, and refresh()
    // then uses m_rows and m_sections. The model is a child, destroyed by the QWidget base after
    // those members are gone.
    m_model->stopRecording();
}

QWidget *ShortcutsPane::header()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(32, 24, 32, 16);
    row->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new ThemedLabel(QStringLiteral("Keyboard shortcuts"), Theme::system15Semibold(), ThemeColour::ink));
    texts->addWidget(new ThemedLabel(QStringLiteral("Click a shortcut and press the new keys. Esc cancels."),
                                     Theme::system12(), ThemeColour::inkMuted));
    row->addLayout(texts);
    row->addStretch(1);
    m_filter = new QLineEdit;
    row->addWidget(new FilterBox(m_filter), 0, Qt::AlignTop);
    connect(m_filter, &QLineEdit::textChanged, m_model, &ShortcutsModel::setQuery);
    return box;
}

QWidget *ShortcutsPane::list()
{
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 0, 24, 16);
    stack->setSpacing(16);
    // Sections follow allGroups and rows follow the catalogue within a group, so the catalogue
    // need not be sorted by group.
    for (BindableAction::Group group : BindableAction::allGroups) {
        auto *section = new QWidget;
        auto *rows = new QVBoxLayout(section);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(2);
        rows->addWidget(caption(BindableAction::rawValue(group)));
        for (const BindableAction &action : ActionCatalog::all()) {
            if (action.group != group)
                continue;
            auto *row = new ShortcutRow(action);
            // refresh() finds rows by id, so ids must be unique: a second row with the same id
            // would take the first one's place here and leave it without updates.
            m_rows.insert(action.id, row);
            rows->addWidget(row);
            const QString id = action.id;
            connect(row, &ShortcutRow::startRecordingClicked, m_model, [this, id] { m_model->startRecording(id); });
            connect(row, &ShortcutRow::clearClicked, m_model, [this, id] { m_model->clear(id); });
            connect(row, &ShortcutRow::useItHereClicked, m_model, [this, id] { m_model->useItHere(id); });
        }
        m_sections.emplace_back(group, section);
        stack->addWidget(section);
    }
    // Takes the height left over when the filter keeps few rows, so that these stay at the top
    // instead of spreading.
    stack->addStretch(1);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so it needs no horizontal bar. The vertical bar
    // stays on, so that width does not jump when filtering shortens the list.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The pane's own surface shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(content);
    return m_scroll;
}

QWidget *ShortcutsPane::bottomBar()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *rule = new QHBoxLayout;
    rule->setContentsMargins(32, 0, 32, 0);
    rule->addWidget(new Hairline);
    column->addLayout(rule);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(32, 16, 32, 16);
    bar->setSpacing(8);
    m_restore = new SettingsButton(QStringLiteral("Restore defaults"), QStringLiteral("arrow.uturn.backward"));
    m_import = new SettingsButton(QStringLiteral("Import…"));
    m_export = new SettingsButton(QStringLiteral("Export…"));
    bar->addWidget(m_restore);
    // The stretch keeps Restore defaults at the leading end and pushes the two file buttons to the
    // trailing one.
    bar->addStretch(1);
    bar->addWidget(m_import);
    bar->addWidget(m_export);
    column->addLayout(bar);

    connect(m_restore, &QAbstractButton::clicked, m_model, &ShortcutsModel::restoreDefaults);
    connect(m_import, &QAbstractButton::clicked, m_model, &ShortcutsModel::importShortcuts);
    connect(m_export, &QAbstractButton::clicked, m_model, &ShortcutsModel::exportShortcuts);
    return box;
}

void ShortcutsPane::refresh()
{
    QSet<QString> visible;
    for (const BindableAction &action : m_model->visibleActions())
        visible.insert(action.id);
    for (const auto &[group, section] : m_sections) {
        bool any = false;
        for (const BindableAction &action : ActionCatalog::all()) {
            if (action.group != group)
                continue;
            // list() walked the same groups and catalogue, so there is a row for this id; value()
            // would give null for an unknown one.
            ShortcutRow *row = m_rows.value(action.id);
            const bool shows = visible.contains(action.id);
            row->setVisible(shows);
            // Filtered-out rows get their state as well: an edit to one action can add or end a
            // conflict on another, and a hidden row has to be right when it comes back.
            row->setState(m_model->row(action));
            any = any || shows;
        }
        section->setVisible(any);
    }
    // Written-out strokes are longer than a sign and a letter: the fields grow together, so
    // that they stay one column.
    int width = 0;
    // Measured after the states are set, since the new looks decide the width. Hidden rows count
    // too, so hiding a row does not narrow the column: contents of 176 and 192 ask for 192 in both
    // fields, within the limits of setFieldWidth(). as_const keeps the loop from detaching the
    // container.
    for (ShortcutRow *row : std::as_const(m_rows))
        width = std::max(width, ShortcutField::contentWidth(row->look()));
    for (ShortcutRow *row : std::as_const(m_rows))
        row->field()->setFieldWidth(width);
}

QStringList ShortcutsPane::shownSections() const
{
    QStringList shown;
    for (const auto &[group, section] : m_sections) {
        // isHidden() tells what refresh() set; isVisible() would be false for each section while
        // the pane itself is not on screen.
        if (!section->isHidden())
            shown << BindableAction::rawValue(group);
    }
    return shown;
}

void ShortcutsPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::surface());
}

// The recording filter covers the whole application, so if left on it would take a key typed in
// another window.
void ShortcutsPane::hideEvent(QHideEvent *event)
{
    // No key monitor outlives the pane on screen.
    m_model->stopRecording();
    QWidget::hideEvent(event);
}

} // namespace moravel
