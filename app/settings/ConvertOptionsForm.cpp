/*
 * Builds one widget per kind of row up front and afterwards only switches visibility and contents,
 * so the controls themselves live as long as the form. A click runs a control's Binding setter,
 * which goes through `edit`: the copy in `m_settings` changes, `showSettings` brings the widgets
 * in line with it, and then the owner is told. A value from outside enters through `setSettings`
 * and takes the same path without the last step. Which rows show, and their texts, come from
 * ConvertOptionsRules.
 */
#include "app/settings/ConvertOptionsForm.h"

#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "app/settings/SettingsControls.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace moravel {

namespace COR = ConvertOptionsRules;
using Kind = ConvertOptionsRules::RowKind;

ConvertOptionsForm::ConvertOptionsForm(const ConvertSettings &settings,
                                       std::function<void(const ConvertSettings &)> changed, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_changed(std::move(changed))
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    // Every row is made once and shown or hidden as the value asks, so that a control is never
    // taken away while it handles its own click.
    const auto addRow = [&](Kind kind, QWidget *content) {
        // The note is fixed here at construction. That suits the rows added this way, since among
        // all kinds only the Original file note depends on `deleteOriginal`, and that row is built
        // separately below.
        auto *row = new SettingRow(COR::label(kind), COR::note(kind, m_settings.deleteOriginal), content);
        m_settingRows.push_back(row);
        m_rows[kind] = row;
        stack->addWidget(row);
    };
    // T comes from both the options and the field, so a picker whose option type differs from its
    // field doesn't compile. The getter reads `m_settings` afresh on each call, which is how a
    // refresh sees values that arrived through `setSettings`.
    const auto addPicker = [&]<typename T>(Kind kind, std::vector<std::pair<T, QString>> options, T ConvertSettings::*field) {
        auto *picker = new SegmentedPicker<T>(
            COR::label(kind), std::move(options),
            Binding<T>{[this, field] { return m_settings.*field; },
                       [this, field](const T &value) { edit([&](ConvertSettings &s) { s.*field = value; }); }});
        m_pickers[kind] = picker;
        // The closure keeps the picker's full type for `refresh`, while `m_pickers` holds it as
        // the base class.
        m_refreshes.push_back([picker] { picker->refresh(); });
        addRow(kind, picker);
    };

    // The layout is never sorted again, so these calls must follow the order of RowKind, which
    // `rows` and `shownRows` use too.
    addPicker(Kind::format, COR::formatOptions(), &ConvertSettings::format);
    addPicker(Kind::mp3Mode, COR::mp3ModeOptions(), &ConvertSettings::mp3Mode);
    addPicker(Kind::vbrQuality, COR::vbrQualityOptions(), &ConvertSettings::mp3VBRQuality);
    addPicker(Kind::bitrate, COR::cbrBitrateOptions(), &ConvertSettings::mp3CBRBitrate);
    addRow(Kind::autoSampleRate, new ThemedLabel(COR::autoSampleRateText(), Theme::system13(), ThemeColour::ink));
    addPicker(Kind::bitDepth, COR::bitDepthOptions(), &ConvertSettings::bitDepth);
    addPicker(Kind::sampleRate, COR::sampleRateOptions(), &ConvertSettings::sampleRate);

    // The Original file row: its note follows the toggle, so it is the form's own label under
    // the row, lined up with the content as a row's note is.
    m_deleteToggle = new SettingToggle(
        COR::deleteToggleLabel(),
        Binding<bool>{[this] { return m_settings.deleteOriginal; },
                      [this](const bool &on) { edit([on](ConvertSettings &s) { s.deleteOriginal = on; }); }});
    m_refreshes.push_back([this] { m_deleteToggle->refresh(); });
    // The row and its note share one wrapper, so hiding the kind hides both. `m_rows` holds the
    // wrapper while `m_settingRows` holds the inner row, which lets the label width functions
    // reach its label.
    auto *original = new QWidget;
    auto *originalStack = new QVBoxLayout(original);
    originalStack->setContentsMargins(0, 0, 0, 0);
    originalStack->setSpacing(6);
    auto *originalRow = new SettingRow(COR::label(Kind::originalFile), std::nullopt, m_deleteToggle);
    m_settingRows.push_back(originalRow);
    originalStack->addWidget(originalRow);
    m_originalNote = new ThemedLabel(QString(), Theme::system12(), ThemeColour::inkMuted);
    m_originalNote->setWordWrap(true);
    m_originalNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // 16 is the gap SettingRow leaves between its label and its content; the two must change
    // together, here and in `setLabelWidth`.
    m_originalNote->setContentsMargins(SettingRow::labelWidth + 16, 0, 0, 0);
    originalStack->addWidget(m_originalNote);
    m_rows[Kind::originalFile] = original;
    stack->addWidget(original);

    // Must come last: it uses the rows, the refresh list, the toggle and the note made above.
    showSettings();
}

void ConvertOptionsForm::setLabelWidth(int width)
{
    for (SettingRow *row : m_settingRows)
        row->labelView()->setFixedWidth(width);
    m_originalNote->setContentsMargins(width + 16, 0, 0, 0);
}

// Hidden rows count too, so the width stays right when another format brings them in. It measures
// text and font rather than the label's present width, so it gives the same result before and
// after `setLabelWidth`.
int ConvertOptionsForm::widestLabel() const
{
    int widest = 0;
    for (const SettingRow *row : m_settingRows)
        widest = std::max(widest, row->labelView()->fontMetrics().horizontalAdvance(row->labelView()->text()) + 1);
    return widest;
}

void ConvertOptionsForm::setSettings(const ConvertSettings &settings)
{
    m_settings = settings;
    showSettings();
}

// `change` runs before this returns, so callers may capture locals by reference. The owner is told
// last, when the form already shows the new value; it may call `setSettings` from there without
// starting a loop.
void ConvertOptionsForm::edit(const std::function<void(ConvertSettings &)> &change)
{
    change(m_settings);
    showSettings();
    if (m_changed)
        m_changed(m_settings);
}

// For MP3 in VBR mode this shows format, mp3Mode, vbrQuality, autoSampleRate and originalFile, and
// hides bitrate, bitDepth and sampleRate. Hidden controls are refreshed as well, so they are
// current when they appear.
void ConvertOptionsForm::showSettings()
{
    const std::vector<COR::Row> shown = COR::rows(m_settings);
    for (const auto &[kind, row] : m_rows) {
        const bool isShown = std::any_of(shown.begin(), shown.end(), [kind](const COR::Row &r) { return r.kind == kind; });
        row->setVisible(isShown);
    }
    m_originalNote->setText(COR::originalFileNote(m_settings.deleteOriginal));
    for (const auto &refresh : m_refreshes)
        refresh();
}

std::vector<ConvertOptionsRules::RowKind> ConvertOptionsForm::shownRows() const
{
    std::vector<Kind> kinds;
    // The map iterates in enum order, which is also the layout order. `isHidden` asks whether the
    // row itself was hidden, so the answer holds even before the form's window is on screen, when
    // `isVisible` would be false.
    for (const auto &[kind, row] : m_rows)
        if (!row->isHidden())
            kinds.push_back(kind);
    return kinds;
}

SegmentedPickerBase *ConvertOptionsForm::picker(ConvertOptionsRules::RowKind kind) const
{
    // A lookup with `find` adds no entry for kinds without a picker, as `[]` would.
    const auto found = m_pickers.find(kind);
    return found == m_pickers.end() ? nullptr : found->second;
}

} // namespace moravel
