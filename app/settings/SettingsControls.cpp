/*
 * Lays out and paints the settings widgets, from the scrolling pane down to the toggle, the
 * segmented picker and the number field. The toggle and the number field don't own their value:
 * they read it through a Binding, store a new one through it and then read it again, so they end
 * up showing what the owner kept. Rows line up on text baselines: a widget can announce its own in
 * the "firstBaseline" property, and SettingRow reads it once, while it is being built. Content
 * therefore has to be complete before it is handed to a row. Colours and positions for painting
 * come from SettingsControlRules.
 */
#include "app/settings/SettingsControls.h"

#include "app/look/SectionLabel.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace moravel {

namespace SCR = SettingsControlRules;

namespace {

// A plain label of the kit: given text, font and colour token, plain text always.
QLabel *textLabel(const QString &text, const QFont &font, ThemeColour colour, bool wraps, QWidget *parent = nullptr)
{
    auto *label = new ThemedLabel(text, font, colour, parent);
    label->setWordWrap(wraps);
    // Top alignment is what `firstBaseline` counts on when it takes a label's first line to start
    // right below its top margin.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void strokeRoundedRect(QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill, const QColor &border)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path, so the path moves in by half: for a width of 28 it runs
    // from 0.5 to 27.5 and the stroke covers 0 to 28 exactly. Without this, the outer half would
    // be cut off at the widget's edge. The radius shrinks by the same half, which keeps the outer
    // corner at `radius`.
    const QRectF edge = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(border.alpha() == 0 ? QPen(Qt::NoPen) : QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(edge, radius - 0.5, radius - 0.5);
}

} // namespace

// The distance from the widget's top to the baseline of its first line of text. A widget's own
// "firstBaseline" property wins, then labels are measured from the top. Anything else is taken to
// centre one line in its hinted height: with a hint of 20, a font height of 16 and an ascent of
// 12, that is 2 + 12 = 14.
int firstBaseline(const QWidget &widget)
{
    const QVariant told = widget.property("firstBaseline");
    if (told.isValid())
        return told.toInt();
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        return label->contentsMargins().top() + QFontMetrics(label->font()).ascent();
    const QFontMetrics metrics(widget.font());
    const int height = widget.sizeHint().height();
    return (height - metrics.height()) / 2 + metrics.ascent();
}

// ---- SettingsPane

SettingsPane::SettingsPane(const QString &title, const std::optional<QString> &subtitle, QWidget *content,
                           QWidget *parent)
    : QWidget(parent)
{
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The column follows the pane's width, so long texts wrap and the height alone scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);

    auto *column = new QWidget;
    column->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(32, 24, 32, 24);
    stack->setSpacing(20);
    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(textLabel(title, Theme::system15Semibold(), ThemeColour::ink, false));
    if (subtitle)
        header->addWidget(textLabel(*subtitle, Theme::system12(), ThemeColour::inkMuted, true));
    stack->addLayout(header);
    if (content)
        stack->addWidget(content);
    // Takes up spare height, so in a tall pane the content stays at the top instead of spreading
    // out.
    stack->addStretch(1);
    // Hands the column, created without a parent, to the scroll area, which owns it from here on.
    scroll->setWidget(column);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void SettingsPane::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::surface());
}

// ---- SettingsGroup

SettingsGroup::SettingsGroup(const QString &title, QWidget *content, QWidget *parent)
    : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    stack->addWidget(new SectionLabel(title));
    if (content)
        stack->addWidget(content);
    // Expanding in width lets the group's card fill its column even when the content is narrow.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SettingsGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    strokeRoundedRect(painter, rect(), cornerRadius, Theme::surfaceRaised(), Theme::line());
}

// ---- SettingRow

SettingRow::SettingRow(const QString &label, const std::optional<QString> &note, QWidget *content, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // ConvertOptionsForm repeats this 16 to line its own note up with the content.
    row->setSpacing(16);
    m_label = textLabel(label, Theme::system13(), ThemeColour::inkMuted, true);
    m_label->setFixedWidth(labelWidth);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    // Left alignment keeps a control at its natural width instead of stretching it over the
    // column.
    if (content)
        column->addWidget(content, 0, Qt::AlignLeft);
    if (note)
        column->addWidget(textLabel(*note, Theme::system12(), ThemeColour::inkMuted, true));
    column->addStretch(1);

    // The label's first line on the content's first baseline.
    const int contentBaseline = content ? firstBaseline(*content) : 0;
    const int labelAscent = QFontMetrics(Theme::system13()).ascent();
    // Whichever side has the higher baseline is pushed down. With a label ascent of 12, content
    // with its baseline at 17 gives 5 and the label moves down 5; a baseline at 9 gives -3 and the
    // column moves down 3. It isn't computed again later, so a change of the content's font or
    // size afterwards doesn't move the label.
    const int offset = contentBaseline - labelAscent;
    m_label->setContentsMargins(0, std::max(0, offset), 0, 0);
    column->setContentsMargins(0, std::max(0, -offset), 0, 0);

    row->addWidget(m_label, 0, Qt::AlignTop);
    row->addLayout(column, 1);
}

// ---- SettingToggle

SettingToggle::SettingToggle(const QString &label, Binding<bool> isOn, bool isEnabled, QWidget *parent)
    : QAbstractButton(parent)
    , m_binding(std::move(isOn))
{
    setFocusPolicy(Qt::NoFocus);
    setCheckable(true);
    setText(label);
    setAccessibleName(label);
    setFont(Theme::system13());
    setEnabled(isEnabled);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Layouts ask for `heightForWidth` only when the size policy says so; without this a wrapped
    // label would get the height of a single line.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(SCR::toggleAnimationMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // The animation changes nothing but the drawn fraction. The value itself has already been
    // switched when the slide starts.
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_onFraction = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The new value is the opposite of what the binding reads, not of `isChecked`, which the
        // button has already flipped when `clicked` arrives. Without a getter the last shown value
        // serves instead.
        if (m_binding.set)
            m_binding.set(!(m_binding.get ? m_binding.get() : m_isOn));
        refresh();
    });
    // The first value appears without a slide. This needs `m_slide` to exist, since `showValue`
    // stops it.
    showValue(m_binding.get ? m_binding.get() : false, false);
}

void SettingToggle::refresh()
{
    const bool now = m_binding.get ? m_binding.get() : m_isOn;
    // An unchanged value is left alone, so a refresh in the middle of a slide doesn't restart it.
    // ConvertOptionsForm refreshes its toggle after each edit, and the click handler then does so
    // once more.
    if (now != m_isOn)
        showValue(now, true);
}

void SettingToggle::showValue(bool isOn, bool animated)
{
    m_isOn = isOn;
    // `setChecked` doesn't emit `clicked`, so showing a value never stores one.
    setChecked(isOn);
    setAccessibleDescription(isOn ? QStringLiteral("On") : QStringLiteral("Off"));
    // A slide still running would go on overwriting the fraction set below.
    m_slide->stop();
    if (animated && isVisible()) {
        // Starting from the drawn fraction lets a slide turn round midway: switched off at 0.4,
        // the knob goes from 0.4 back to 0 without a jump.
        m_slide->setStartValue(m_onFraction);
        m_slide->setEndValue(isOn ? 1.0 : 0.0);
        m_slide->start();
    } else {
        m_onFraction = isOn ? 1.0 : 0.0;
        update();
    }
}

// The label's area right of the switch, as tall as the text needs when wrapped to `width`. The
// text starts at 28 + 8 = 36, so a width of 200 leaves it 164. The great height passed in merely
// sets no limit, and the width is kept at 1 or more for widgets narrower than the switch. The area
// starts at 0; `paintEvent` centres it.
QRectF SettingToggle::textRect(int width) const
{
    const qreal left = SCR::switchWidth + SCR::switchLabelSpacing;
    const QFontMetrics metrics(Theme::system13());
    const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(1, int(width - left)), 100000),
                                              Qt::AlignLeft | Qt::TextWordWrap, text());
    return {left, 0, qreal(std::max(1, int(width - left))), qreal(bounds.height())};
}

QSize SettingToggle::sizeHint() const
{
    const QFontMetrics metrics(Theme::system13());
    // Asks for room for the whole label on one line, with a pixel to spare so that it doesn't wrap
    // at its natural width.
    return {int(SCR::switchWidth + SCR::switchLabelSpacing) + metrics.horizontalAdvance(text()) + 1,
            std::max(int(SCR::switchHeight), metrics.height())};
}

QSize SettingToggle::minimumSizeHint() const
{
    // About eight average characters beside the switch; from there up to the full width the label
    // wraps.
    return {int(SCR::switchWidth + SCR::switchLabelSpacing) + QFontMetrics(Theme::system13()).averageCharWidth() * 8,
            int(SCR::switchHeight)};
}

int SettingToggle::heightForWidth(int width) const
{
    return std::max(int(SCR::switchHeight), int(std::ceil(textRect(width).height())));
}

void SettingToggle::changeEvent(QEvent *event)
{
    // The label's ink is chosen from the enabled state while painting, so a change of state needs
    // a redraw.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void SettingToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SCR::ToggleLook look = SCR::toggleLook(m_onFraction, isEnabled());

    const QRectF text = textRect(width());
    // The switch and the label are each centred in the height, so beside a label of several lines
    // the switch sits at its middle.
    const qreal top = (height() - SCR::switchHeight) / 2;
    const QRectF track(0, top, SCR::switchWidth, SCR::switchHeight);
    painter.setPen(QPen(look.trackBorder, 1));
    painter.setBrush(look.trackFill);
    const QRectF edge = track.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(edge, edge.height() / 2, edge.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.knobFill);
    // `knobX` counts from the track's left edge, which is the widget's own; vertically the knob
    // sits (16 - 12) / 2 = 2 below the track's top.
    painter.drawEllipse(QRectF(look.knobX, top + (SCR::switchHeight - SCR::knobSide) / 2, SCR::knobSide, SCR::knobSide));

    painter.setFont(Theme::system13());
    painter.setPen(look.labelInk);
    const QRectF textArea(text.left(), (height() - text.height()) / 2, text.width(), text.height());
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, this->text());
}

// ---- SegmentedPicker

namespace {

// One segment: its title padded 10 either side and 3 above and below, on the look of its state.
class SegmentOption : public QAbstractButton {
public:
    SegmentOption(const QString &title, QWidget *parent)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setCheckable(true);
        setText(title);
        setAccessibleName(title);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setOn(bool on)
    {
        setChecked(on);
        updateGeometry();
        update();
    }

    static QFont fontFor(bool on) { return on ? Theme::system12Semibold() : Theme::system12(); }

    QSize sizeHint() const override
    {
        // As wide as the semibold title needs, so that choosing a segment moves nothing.
        const QFontMetrics metrics(fontFor(true));
        return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 6};
    }

protected:
    // A click must not flip the segment by itself: clicking the chosen one would otherwise turn it
    // off. The checked state changes through `setOn`, called by the picker once it knows the
    // selection.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const SCR::SegmentLook look = SCR::segmentLook(isChecked());
        strokeRoundedRect(painter, rect(), 4, look.fill, look.border);
        painter.setFont(fontFor(look.isSemibold));
        painter.setPen(look.ink);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

} // namespace

SegmentedPickerBase::SegmentedPickerBase(const QString &label, const QStringList &titles, QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(label);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    // Holds the picker at the size its segments need, whatever room the surrounding layout has.
    row->setSizeConstraint(QLayout::SetFixedSize);
    for (int i = 0; i < titles.size(); ++i) {
        auto *segment = new SegmentOption(titles.at(i), this);
        // The captured index is the title's position. `m_segments` keeps that order, so `pick`,
        // `showSelected` and `selectedFlags` all speak of the same segment.
        connect(segment, &QAbstractButton::clicked, this, [this, i] { pick(i); });
        row->addWidget(segment);
        m_segments.push_back(segment);
    }
    // Without segments the layout would shrink to its margins; this keeps the frame as tall as a
    // picker with one line of text.
    if (titles.isEmpty())
        setMinimumSize(4, 4 + QFontMetrics(Theme::system12()).height() + 6);
    const QFontMetrics metrics(Theme::system12());
    // Adds up the margin of 2, the 3 above the title and the ascent: an ascent of 11 gives 16. It
    // has to follow the margins above and the padding in SegmentOption.
    setProperty("firstBaseline", 2 + (metrics.height() + 6 - metrics.height()) / 2 + metrics.ascent());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

std::vector<bool> SegmentedPickerBase::selectedFlags() const
{
    std::vector<bool> flags;
    for (QAbstractButton *segment : m_segments)
        flags.push_back(segment->isChecked());
    return flags;
}

void SegmentedPickerBase::showSelected(const std::vector<bool> &selected)
{
    // Segments beyond the end of `selected` are turned off and surplus flags are ignored, so the
    // lengths may differ. The cast relies on the constructor filling `m_segments` with
    // SegmentOption objects.
    for (size_t i = 0; i < m_segments.size(); ++i)
        static_cast<SegmentOption *>(m_segments[i])->setOn(i < selected.size() && selected[i]);
}

void SegmentedPickerBase::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The radius of 6 is the segments' 4 plus the margin of 2, so the inner and outer corners run
    // parallel.
    strokeRoundedRect(painter, rect(), 6, Theme::bg(), Theme::line());
}

// ---- NumberField

namespace {

// The field's frame: the number field inside it, padded 8.
class FieldFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        strokeRoundedRect(painter, rect(), 6, Theme::surface(), Theme::controlBorder());
    }
};

} // namespace

NumberField::NumberField(const QString &label, Binding<qint64> value, const QString &unit, IntegerRange range,
                         QWidget *parent)
    : QWidget(parent)
    , m_value(std::move(value))
    , m_range(range)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    auto *frame = new FieldFrame(this);
    frame->setFixedSize(fieldWidth, fieldHeight);
    auto *inside = new QHBoxLayout(frame);
    inside->setContentsMargins(8, 0, 8, 0);
    m_field = new QLineEdit(frame);
    // The line edit draws neither frame nor background, as FieldFrame paints both behind it.
    m_field->setFrame(false);
    m_field->setFont(Theme::mono11Medium());
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_field->setPlaceholderText(label);
    m_field->setAccessibleName(label);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Theme::ink());
    m_field->setPalette(palette);
    inside->addWidget(m_field);
    row->addWidget(frame);
    QLabel *unitLabel = textLabel(unit, Theme::system13(), ThemeColour::inkMuted, false);
    unitLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(unitLabel, 0, Qt::AlignVCenter);
    row->addStretch(1);

    const QFontMetrics metrics(Theme::system13());
    // This is the baseline of the unit's text, centred in the field's height, so a row's label
    // lines up with the unit rather than with the smaller digits.
    setProperty("firstBaseline", (fieldHeight - metrics.height()) / 2 + metrics.ascent());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Qt sends this on Return and when the field loses focus, so a number is stored once typing
    // ends and not at each key.
    connect(m_field, &QLineEdit::editingFinished, this, &NumberField::commit);
    refresh();
}

// Replaces whatever is in the field, half-typed text included, which is why `changeEvent` holds it
// back while the field has focus.
void NumberField::refresh()
{
    m_field->setText(SCR::numberText(m_value.get ? m_value.get() : 0, locale()));
}

void NumberField::commit()
{
    const qint64 current = m_value.get ? m_value.get() : 0;
    // With a range of 1 to 100, typing 500 stores 100, while a text that is no number stores the
    // current value again. The setter is called in either case, so it must cope with a value that
    // hasn't changed.
    const qint64 stored = SCR::committedNumber(m_field->text(), current, m_range, locale());
    if (m_value.set)
        m_value.set(stored);
    // Reads the binding again, so the field shows what the owner kept and a rejected text
    // disappears.
    refresh();
}

void NumberField::changeEvent(QEvent *event)
{
    // The number follows the user's locale when it changes.
    if (event->type() == QEvent::LocaleChange && !m_field->hasFocus())
        refresh();
    // The palette holds a fixed colour, so the ink has to be fetched again when the appearance
    // changes. The new palette goes to the line edit and not to this widget, so it doesn't lead
    // back here.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        QPalette palette = m_field->palette();
        palette.setColor(QPalette::Text, Theme::ink());
        m_field->setPalette(palette);
    }
    QWidget::changeEvent(event);
}

} // namespace moravel
