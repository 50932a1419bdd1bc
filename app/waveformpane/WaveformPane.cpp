/*
 * Builds the waveform settings page once and from then on keeps its widgets in step with one
 * cached copy of the settings. An edit reaches the owner's hook first, and `settingsChanged` then
 * reads the settings back and pushes them into the controls, notes and preview, so the page shows
 * what the owner holds and not merely what was clicked. Cache figures take a separate,
 * asynchronous path through `readStats`. The colour popover and the clear alert are made on demand
 * and held by guarded pointers, which turn null when those windows delete themselves.
 */
#include "app/waveformpane/WaveformPane.h"

#include "app/look/SettingsButton.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "app/look/ValueSlider.h"
#include "app/settings/SettingsControls.h"
#include "app/waveformpane/ColourSwatch.h"
#include "app/waveformpane/SimpleColourPicker.h"
#include "app/waveformpane/WaveformPreview.h"
#include "core/display/WaveformStyle.h"
#include "core/music/KeyNotation.h"
#include "session/SettingsDefaults.h"

#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace moravel {

namespace WPR = WaveformPaneRules;
namespace K = SettingKey;

namespace {

// The note a row was made with (made empty, so that it exists), to be told its text later.
QLabel *noteOf(SettingRow &row)
{
    // Direct children only, since a label deeper down could belong to the row's control. The title
    // is ruled out through `labelView`, and the first other label counts as the note.
    for (QLabel *label : row.findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label != row.labelView())
            return label;
    }
    // `showNote` uses its label without a test, so `noteOf` is meant for rows given a note text,
    // even an empty one. The Height row, made with `std::nullopt`, is not looked up here.
    return nullptr;
}

// Without a text the label is hidden and not just emptied, so the row's layout gives it no room.
// `styleNoteText` and its siblings read that hidden flag back.
void showNote(QLabel *note, const std::optional<QString> &text)
{
    note->setText(text.value_or(QString()));
    note->setVisible(text.has_value());
}

QLabel *plainText(const QString &text, const QFont &font, ThemeColour colour)
{
    auto *label = new ThemedLabel(text, font, colour);
    // A QLabel otherwise guesses the format and would render text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// With `stretch` the spare width gathers at the end and the parts stay on the left. The two cache
// limits pass false, because the row that holds them both has a stretch of its own.
QWidget *hRow(int spacing, const std::vector<QWidget *> &parts, bool stretch = true)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *part : parts)
        layout->addWidget(part, 0, Qt::AlignVCenter);
    if (stretch)
        layout->addStretch(1);
    return row;
}

// The popover's card: raised above the pane and outlined, in either scheme.
class PopoverCard : public QFrame {
public:
    // A Qt::Popup window closes by itself on a click outside it.
    explicit PopoverCard(QWidget *parent)
        : QFrame(parent, Qt::Popup)
    {
        // Deletion on close is what clears `m_popover` and `m_picker`, and only then can
        // `openPicker` make a new popover.
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::surfaceRaised());
        painter.setPen(QPen(Theme::line(), 1));
        // A pen 1 wide is centred on its path, so the path is moved in by half a unit. In a card
        // 224 wide it runs from 0.5 to 223.5, and the stroke fills the first and last column
        // without being cut off.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

// The index is the corner number shared with `m_corners` and `withCorner`: 2 is bottom left in all
// three. Another order here would put the names beside the wrong pickers.
const char *const cornerNames[4] = {"Top left", "Top right", "Bottom left", "Bottom right"};

} // namespace

// `m_hooks` has to be set before `m_settings`, whose first value is asked from it. The declaration
// order in the class ensures this.
WaveformPane::WaveformPane(WaveformPaneHooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_hooks(std::move(hooks))
    , m_settings(m_hooks.settings ? m_hooks.settings() : WaveformPaneSettings())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsPane(QStringLiteral("Waveform and cache"),
                                       QStringLiteral("Each track is analyzed once and kept in a small cache. Moving a "
                                                      "file to another folder or drive keeps its waveform."),
                                       buildContent()));
    // Comes last, because it uses nearly every widget that `buildContent` makes, without testing
    // for null.
    settingsChanged();
}

WaveformPane::~WaveformPane()
{
    // The popover is a child and would go anyway, but only in the base destructor, after the
    // members. Its picker's binding reads `m_settings` and `m_hooks`, so it is deleted while they
    // still exist. After a close the pointer is null and the delete does nothing.
    delete m_popover.data();
}

// The bindings made here capture `this` and read `m_settings` at the time they are asked, so no
// control depends on the values of this moment. A control added here also needs its refresh in
// `settingsChanged`.
QWidget *WaveformPane::buildContent()
{
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(20);

    // The preview.
    m_preview = new WaveformPreview;
    stack->addWidget(m_preview);

    // Style.
    std::vector<std::pair<QString, QString>> styles;
    for (WaveformStyle style : WaveformStyles::allCases)
        styles.emplace_back(WaveformStyles::rawValue(style), WaveformStyles::label(style));
    // Reads the style through `look` and not from the stored text, so the picker marks the same
    // style that the preview draws.
    m_style = new SegmentedPicker<QString>(
        QStringLiteral("Waveform style"), styles,
        {[this] { return WaveformStyles::rawValue(look().style); },
         [this](const QString &value) { store(K::waveformStyle, value); }});
    auto *styleRow = new SettingRow(QStringLiteral("Style"), QString(), m_style);
    m_styleNote = noteOf(*styleRow);
    stack->addWidget(styleRow);

    // Color.
    m_swatchRow = new QWidget;
    auto *swatches = new QHBoxLayout(m_swatchRow);
    swatches->setContentsMargins(0, 0, 0, 0);
    swatches->setSpacing(8);
    for (WaveformColor colour : WaveformColors::presets) {
        // Starts unlit; `settingsChanged` lights the swatch in use. The click captures the colour
        // by value, as the loop variable is gone by then.
        auto *swatch = new ColourSwatch(colour, WaveformColors::defaultCustom(), false,
                                        [this, colour] { store(K::waveformColour, WaveformColors::rawValue(colour)); });
        m_presets.push_back(swatch);
        swatches->addWidget(swatch, 0, Qt::AlignVCenter);
    }
    // The choice is stored before the picker opens, so a click switches to the custom colour even
    // when the popover is closed again without an edit.
    m_custom = new CustomSwatch(WaveformColors::defaultCustom(), false, [this] {
        store(K::waveformColour, WaveformColors::rawValue(WaveformColor::custom));
        openPicker();
    });
    swatches->addSpacing(8);
    swatches->addWidget(m_custom, 0, Qt::AlignVCenter);
    swatches->addStretch(1);
    auto *colourRow = new SettingRow(QStringLiteral("Color"), QString(), m_swatchRow);
    m_colourNote = noteOf(*colourRow);
    stack->addWidget(colourRow);

    // Shape.
    m_shape = new SegmentedPicker<bool>(QStringLiteral("Waveform shape"),
                                        {{false, QStringLiteral("Full")}, {true, QStringLiteral("Half")}},
                                        {[this] { return m_settings.half; },
                                         [this](const bool &half) { store(K::waveformHalf, half); }});
    auto *shapeRow = new SettingRow(QStringLiteral("Shape"), QString(), m_shape);
    m_shapeNote = noteOf(*shapeRow);
    stack->addWidget(shapeRow);

    // Height.
    m_height = new ValueSlider(QStringLiteral("Waveform height"));
    // The knob's room is added at both ends, on top of the 210 width.
    m_height->setFixedWidth(210 + 2 * int(ValueSlider::knobRoom));
    // The slider speaks in fractions and the setting in whole points. After the store,
    // `settingsChanged` moves the slider to the rounded height.
    connect(m_height, &ValueSlider::valueEdited, this,
            [this](double fraction) { store(K::waveformHeight, WPR::storedHeight(fraction)); });
    m_heightText = plainText(QString(), Theme::mono11Medium(), ThemeColour::inkMuted);
    stack->addWidget(new SettingRow(QStringLiteral("Height"), std::nullopt, hRow(12, {m_height, m_heightText})));

    // Corner readouts.
    auto *corners = new QWidget;
    auto *cornerStack = new QVBoxLayout(corners);
    cornerStack->setContentsMargins(0, 0, 0, 0);
    cornerStack->setSpacing(8);
    for (int corner = 0; corner < 4; ++corner) {
        const QString name = QString::fromLatin1(cornerNames[corner]);
        QLabel *title = plainText(name, Theme::system12(), ThemeColour::inkMuted);
        title->setFixedWidth(88);
        auto *picker = new QComboBox;
        picker->setAccessibleName(name);
        picker->setFixedWidth(240);
        for (WaveformReadout readout : WaveformReadouts::allCases)
            picker->addItem(WaveformReadouts::label(readout), int(readout));
        // `activated` fires for the user's choices only. With `currentIndexChanged`, the
        // `setCurrentIndex` calls in `settingsChanged` would store again and loop back here.
        connect(picker, &QComboBox::activated, this, [this, corner, picker](int index) {
            const auto readout = WaveformReadout(picker->itemData(index).toInt());
            // One key holds all four corners, so the new text is built from the stored one and the
            // other three keep their readouts.
            store(K::readouts, WPR::withCorner(m_settings.readouts, corner, readout));
        });
        m_corners[size_t(corner)] = picker;
        cornerStack->addWidget(hRow(8, {title, picker}));
    }
    stack->addWidget(
        new SettingRow(QStringLiteral("Corner readouts"), QStringLiteral("Pick what each corner shows, or Nothing."), corners));

    // Analysis.
    auto *analysis = new QWidget;
    auto *analysisStack = new QVBoxLayout(analysis);
    analysisStack->setContentsMargins(0, 0, 0, 0);
    analysisStack->setSpacing(10);
    struct Switch {
        const char *label;
        const QString &key;
        bool WaveformPaneSettings::*field;
    };
    const Switch switches[] = {
        {"Analyze the next 3 tracks ahead", K::analyseAhead, &WaveformPaneSettings::analyseAhead},
        {"Scan the whole playlist while idle", K::analyseWhileIdle, &WaveformPaneSettings::analyseWhileIdle},
        {"Go easy on the drive that is playing", K::easeOnPlayingDrive, &WaveformPaneSettings::easeOnPlayingDrive},
        {"Measure key and BPM", K::measureMusic, &WaveformPaneSettings::measureMusic},
    };
    for (const Switch &item : switches) {
        // The init captures copy the key and the member pointer. `switches` is local and its `key`
        // is a reference, so capturing `item` by reference would dangle after this function
        // returns.
        auto *toggle = new SettingToggle(QString::fromUtf8(item.label),
                                         {[this, field = item.field] { return m_settings.*field; },
                                          [this, key = item.key](const bool &on) { store(key, on); }});
        m_toggles.push_back(toggle);
        analysisStack->addWidget(toggle);
    }
    std::vector<std::pair<QString, QString>> notations;
    for (KeyNotation notation : KeyNotations::allCases)
        notations.emplace_back(KeyNotations::rawValue(notation), KeyNotations::label(notation));
    m_keyNotation = new SegmentedPicker<QString>(QStringLiteral("Write keys as"), notations,
                                                 {[this] { return m_settings.keyNotation; },
                                                  [this](const QString &value) { store(K::keyNotation, value); }});
    analysisStack->addWidget(new SettingRow(QStringLiteral("Write keys as"), std::nullopt, m_keyNotation));
    stack->addWidget(new SettingsGroup(QStringLiteral("Analysis"), analysis));

    // Cache.
    auto *cache = new QWidget;
    auto *cacheStack = new QVBoxLayout(cache);
    cacheStack->setContentsMargins(0, 0, 0, 0);
    cacheStack->setSpacing(10);
    auto *limit = new NumberField(QStringLiteral("Cache size limit in megabytes"),
                                  {[this] { return m_settings.cacheLimitMB; },
                                   [this](const qint64 &value) { store(K::cacheLimitMB, QJsonValue(value)); }},
                                  QStringLiteral("MB"), {50, 100000});
    auto *days = new NumberField(QStringLiteral("Remove waveforms after this many days unplayed"),
                                 {[this] { return m_settings.cacheDays; },
                                  [this](const qint64 &value) { store(K::cacheDays, QJsonValue(value)); }},
                                 QStringLiteral("days unplayed"), {1, 3650});
    m_numbers = {limit, days};
    auto *limits = new QWidget;
    auto *limitsRow = new QHBoxLayout(limits);
    limitsRow->setContentsMargins(0, 0, 0, 0);
    limitsRow->setSpacing(24);
    limitsRow->addWidget(hRow(8, {plainText(QStringLiteral("Size limit"), Theme::system13(), ThemeColour::inkMuted), limit}, false));
    limitsRow->addWidget(
        hRow(8, {plainText(QStringLiteral("Remove after"), Theme::system13(), ThemeColour::inkMuted), days}, false));
    limitsRow->addStretch(1);
    cacheStack->addWidget(limits);
    // Kept apart from `m_toggles`, because its label as well as its state depends on the settings.
    m_sessionOnly = new SettingToggle(WPR::sessionOnlyLabel(m_settings.sessionOnly, m_hooks.startedSessionOnly),
                                      {[this] { return m_settings.sessionOnly; },
                                       [this](const bool &on) { store(K::sessionOnlyCache, on); }});
    cacheStack->addWidget(m_sessionOnly);
    m_statsText = plainText(QString(), Theme::system12(), ThemeColour::inkMuted);
    auto *clear = new SettingsButton(QStringLiteral("Clear cache"), QStringLiteral("trash"), true);
    connect(clear, &QAbstractButton::clicked, this, &WaveformPane::askToClear);
    m_clear = clear;
    auto *statsRow = new QWidget;
    auto *statsLayout = new QHBoxLayout(statsRow);
    statsLayout->setContentsMargins(0, 0, 0, 0);
    statsLayout->addWidget(m_statsText, 0, Qt::AlignVCenter);
    statsLayout->addStretch(1);
    statsLayout->addWidget(clear, 0, Qt::AlignVCenter);
    cacheStack->addWidget(statsRow);
    stack->addWidget(new SettingsGroup(QStringLiteral("Cache"), cache));

    return content;
}

// The refresh runs even without a store hook, so a control whose edit was not kept returns to the
// value still held.
void WaveformPane::store(const QString &key, const QJsonValue &value)
{
    if (m_hooks.store)
        m_hooks.store(key, value);
    settingsChanged();
}

void WaveformPane::settingsChanged()
{
    // Must come first: `look` and the bindings behind each `refresh` below read this copy. Without
    // the hook the previous copy stays in use.
    if (m_hooks.settings)
        m_settings = m_hooks.settings();
    const WaveformLook current = look();

    // `previewHeight` has already replaced NaN and limited the range, so the rounding to whole
    // pixels gets a usable number.
    m_preview->setFixedHeight(int(std::lround(WPR::previewHeight(m_settings.height))));
    previewChanged();

    m_style->refresh();
    showNote(m_styleNote, WPR::styleNote(current.style));

    // With the custom colour in use no preset matches, so the presets all go dark and only the
    // custom swatch is lit.
    for (ColourSwatch *swatch : m_presets)
        swatch->setOn(swatch->colour() == current.colour);
    m_custom->setValue(current.custom, current.colour == WaveformColor::custom);
    const bool usesColour = WaveformStyles::usesColour(current.style);
    m_swatchRow->setEnabled(usesColour);
    if (usesColour) {
        // Setting a null effect removes the old one and deletes it.
        m_swatchRow->setGraphicsEffect(nullptr);
    } else if (!m_swatchRow->graphicsEffect()) {
        // Made only when the row has no effect yet. Styles with colours of their own share one
        // opacity, so going from RGB to three bands can keep the effect that is there.
        auto *dim = new QGraphicsOpacityEffect(m_swatchRow);
        dim->setOpacity(WPR::swatchRowOpacity(current.style));
        m_swatchRow->setGraphicsEffect(dim);
    }
    showNote(m_colourNote, WPR::colourNote(current));
    // The guarded pointer is null unless the popover is open.
    if (m_picker)
        m_picker->refresh();

    m_shape->refresh();
    showNote(m_shapeNote, WPR::shapeNote(m_settings.half));

    m_height->setValue(WPR::heightFraction(m_settings.height));
    m_heightText->setText(WPR::heightText(m_settings.height));

    // Each readout is found by the enum number stored as item data, not by its position in the
    // list, so the order of the entries can change freely.
    const std::array<WaveformReadout, 4> corners = WPR::parseReadouts(m_settings.readouts);
    for (size_t i = 0; i < corners.size(); ++i)
        m_corners[i]->setCurrentIndex(m_corners[i]->findData(int(corners[i])));

    for (SettingToggle *toggle : m_toggles)
        toggle->refresh();
    m_keyNotation->refresh();
    for (NumberField *field : m_numbers)
        field->refresh();
    const QString sessionOnlyLabel = WPR::sessionOnlyLabel(m_settings.sessionOnly, m_hooks.startedSessionOnly);
    // The label changes only when the wording does. Turning the switch on in a run that began
    // without it adds "(from the next launch)", and `updateGeometry` then tells the layout that
    // the wanted width is different.
    if (m_sessionOnly->text() != sessionOnlyLabel) {
        m_sessionOnly->setText(sessionOnlyLabel);
        m_sessionOnly->setAccessibleName(sessionOnlyLabel);
        m_sessionOnly->updateGeometry();
    }
    m_sessionOnly->refresh();
    m_statsText->setText(statsLine());
}

// Works from the cached settings, so a moving position does not make the owner hand them over
// again.
void WaveformPane::previewChanged()
{
    const WaveformPreviewSource source = m_hooks.preview ? m_hooks.preview() : WaveformPreviewSource();
    m_preview->setInputs(WPR::previewInputs(source, look(), WPR::parseReadouts(m_settings.readouts)));
}

QString WaveformPane::statsLine() const
{
    return WPR::statsText(m_stats, QLocale());
}

void WaveformPane::readStats()
{
    // With nothing to ask, the figures are dropped and `statsRead` is emitted before this call
    // returns; otherwise it comes from the callback.
    if (!m_hooks.readStats) {
        m_stats.reset();
        m_statsText->setText(statsLine());
        emit statsRead();
        return;
    }
    // Each read takes a new number. If reads 1 and 2 are both under way and 1 answers last, its
    // number no longer equals `m_statsRequest` and the newer figures stay.
    const int request = ++m_statsRequest;
    m_hooks.readStats([self = QPointer<WaveformPane>(this), request](std::optional<WaveformCacheFigures> figures) {
        // `self` is tested first, since the pane may be gone when the answer comes. A dropped
        // answer emits no signal.
        if (!self || request != self->m_statsRequest)
            return;
        self->m_stats = figures;
        self->m_statsText->setText(self->statsLine());
        emit self->statsRead();
    });
}

void WaveformPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored; they do not trigger a read.
    if (!event->spontaneous())
        readStats();
}

SimpleColourPicker *WaveformPane::colourPicker() const
{
    // Null once the popover has closed and deleted its picker, so callers should not hold on to
    // the result.
    return m_picker;
}

QWidget *WaveformPane::colourPopover() const
{
    return m_popover;
}

QMessageBox *WaveformPane::clearAlert() const
{
    return m_alert;
}

void WaveformPane::openPicker()
{
    // A popover that is already open is left where it is, with its picker's state.
    if (m_popover)
        return;
    auto *popover = new PopoverCard(this);
    auto *layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    m_picker = new SimpleColourPicker(
        {[this] { return look().custom; },
         [this](const HexColour &colour) {
             // The colour first, so that the look never turns custom with the old colour.
             if (m_hooks.store) {
                 // Writes through the hook and not through `store`, so that both keys are in place
                 // before the one refresh below. That refresh also reaches `m_picker`, whose hex
                 // text then follows.
                 m_hooks.store(K::waveformCustomColour, colour.hexText());
                 m_hooks.store(K::waveformColour, WaveformColors::rawValue(WaveformColor::custom));
             }
             settingsChanged();
         }},
        popover);
    layout->addWidget(m_picker);
    // Gives the popover its final size now, because the centring below needs its width before it
    // is shown.
    popover->adjustSize();
    // Under the custom swatch's dot, centred on it.
    const QRect dot = m_custom->dotFrame();
    // Global coordinates, as a popup is a window of its own. The 6 is the gap below the dot; a
    // popover 224 wide would start 112 to the left of the dot's centre.
    const QPoint anchor = m_custom->mapToGlobal(QPoint(dot.center().x(), dot.bottom() + 6));
    popover->move(anchor.x() - popover->width() / 2, anchor.y());
    m_popover = popover;
    popover->show();
}

void WaveformPane::askToClear()
{
    // One alert at a time; the pointer clears itself when the alert closes.
    if (m_alert)
        return;
    auto *alert = new QMessageBox(window());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(QStringLiteral("Clear the waveform cache?"));
    alert->setText(QStringLiteral("Clear the waveform cache?"));
    alert->setInformativeText(QStringLiteral("Every waveform is analyzed again when its track plays. This can\u2019t be undone."));
    alert->setTextFormat(Qt::PlainText);
    QPushButton *clear = alert->addButton(QStringLiteral("Clear cache"), QMessageBox::DestructiveRole);
    QPushButton *cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel answers both Return and Escape, so clearing takes a deliberate choice of the other
    // button.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    connect(clear, &QPushButton::clicked, this, &WaveformPane::clearConfirmed);
    m_alert = alert;
    // `open` returns at once and blocks only the parent window, so the answer arrives through the
    // connection above.
    alert->open();
}

void WaveformPane::clearConfirmed()
{
    // Nothing can be cleared without the hook, but the figures are read anew all the same.
    if (!m_hooks.clearCache) {
        readStats();
        return;
    }
    // The answer may come after the pane is gone, hence the guarded pointer. The figures are read
    // only here, once the clearing has ended.
    m_hooks.clearCache([self = QPointer<WaveformPane>(this)](bool) {
        // Cleared or not, the line shows what the cache holds now.
        if (self)
            self->readStats();
    });
}

QString WaveformPane::styleNoteText() const
{
    // `isHidden` reports only whether the label itself was hidden. `isVisible` would also be false
    // while the pane is not on screen, and a note that is set would then read as empty.
    return m_styleNote->isHidden() ? QString() : m_styleNote->text();
}

QString WaveformPane::colourNoteText() const
{
    return m_colourNote->isHidden() ? QString() : m_colourNote->text();
}

QString WaveformPane::shapeNoteText() const
{
    return m_shapeNote->isHidden() ? QString() : m_shapeNote->text();
}

QString WaveformPane::heightLabelText() const
{
    return m_heightText->text();
}

} // namespace moravel
