/*
 * Builds the settings panes as widget trees whose controls read and write UserDefaults through
 * bindings. Controls that show a stored setting register a refresher with their pane, and a change
 * of settings runs all of that pane's refreshers, so values stored elsewhere and switches that
 * depend on other switches stay current. The audio output and the heard count are redrawn through
 * the services' watch callbacks instead, and the convert form is rebuilt by its own listener. The
 * panes hold the defaults by reference, so the defaults must outlive them.
 */
#include "app/preferences/PreferencePanes.h"

#include "app/look/SettingsButton.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "app/settings/SettingsControls.h"
#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace moravel {

namespace K = SettingKey;
namespace PR = PreferencesRules;

PreferencePane::PreferencePane(UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The key that changed is ignored, because a control may depend on settings other than its
    // own. The connection ends with the pane.
    connect(&defaults, &UserDefaults::changed, this, [this] { refresh(); });
}

void PreferencePane::refresh()
{
    for (const auto &refresher : m_refreshers)
        refresher();
}

namespace {

// Bindings to stored settings; a value of another type reads as the fallback.
Binding<bool> storedBool(UserDefaults &defaults, const QString &key, bool fallback)
{
    // An absent value shows the fallback without storing it, so other readers of the setting need
    // the same fallback to agree with the control. The key is copied into both closures, while the
    // defaults are held by reference.
    return {[&defaults, key, fallback] { return defaults.boolValue(key).value_or(fallback); },
            [&defaults, key](const bool &value) { defaults.set(key, value); }};
}

Binding<double> storedDouble(UserDefaults &defaults, const QString &key, double fallback)
{
    return {[&defaults, key, fallback] { return defaults.doubleValue(key).value_or(fallback); },
            [&defaults, key](const double &value) { defaults.set(key, value); }};
}

Binding<QString> storedText(UserDefaults &defaults, const QString &key, const QString &fallback)
{
    return {[&defaults, key, fallback] { return defaults.stringValue(key).value_or(fallback); },
            [&defaults, key](const QString &value) { defaults.set(key, value); }};
}

// Runs `after` once the binding has stored a value.
template<typename T>
Binding<T> then(Binding<T> binding, std::function<void(const T &)> after)
{
    // The value is stored first, so an `after` that reads the setting finds the new one. Callers
    // name T themselves, as in then<bool>, because it cannot be deduced from a lambda.
    return {binding.get, [set = binding.set, after](const T &value) {
                set(value);
                if (after)
                    after(value);
            }};
}

// An empty isEnabled means the toggle is enabled from the start and its enabled state is left
// alone later. Otherwise it is asked once here and again at each refresh, so it should read stored
// settings rather than other widgets.
SettingToggle *toggle(PreferencePane *pane, const QString &key, const QString &label, Binding<bool> binding,
                      std::function<bool()> isEnabled = {})
{
    auto *control = new SettingToggle(label, std::move(binding), isEnabled ? isEnabled() : true);
    control->setObjectName(key);
    // The closure keeps a bare pointer to the control. That holds because the control is placed
    // inside the same pane and goes when the pane goes.
    pane->onRefresh([control, isEnabled] {
        control->refresh();
        if (isEnabled)
            control->setEnabled(isEnabled());
    });
    return control;
}

// T is the type the setting is stored as, and each option pairs such a value with its label. As
// with toggle, the control has to end up inside `pane`, since the refresher keeps a bare pointer
// to it.
template<typename T>
SegmentedPicker<T> *picker(PreferencePane *pane, const QString &key, const QString &label,
                           std::vector<std::pair<T, QString>> options, Binding<T> binding)
{
    auto *control = new SegmentedPicker<T>(label, std::move(options), std::move(binding));
    control->setObjectName(key);
    pane->onRefresh([control] { control->refresh(); });
    return control;
}

// Items one under the other, 10 apart.
QWidget *column(std::initializer_list<QWidget *> items)
{
    // Made without a parent; the layout it is added to later gives it one, and the items get
    // theirs from this box's layout.
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget *item : items)
        layout->addWidget(item, 0, Qt::AlignLeft);
    // The row's label stands on the first item's line.
    if (items.size() > 0)
        box->setProperty("firstBaseline", firstBaseline(**items.begin()));
    return box;
}

// The pane's rows in a settings pane, 20 apart.
void fill(PreferencePane *pane, const QString &title, const std::optional<QString> &subtitle,
          std::initializer_list<QWidget *> rows)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    for (QWidget *row : rows)
        layout->addWidget(row);
    // Relies on the layout the PreferencePane constructor installed. Adding to it puts the whole
    // tree under the pane, which then owns the controls its refreshers point to.
    pane->layout()->addWidget(new SettingsPane(title, subtitle, content));
}

// A pop-up menu of entries; the chosen one is found by its value, none when nothing matches.
QComboBox *popUp(const QString &label)
{
    auto *menu = new QComboBox;
    menu->setAccessibleName(label);
    menu->setFont(Theme::system13());
    // Lets the menu's width follow its entries when they are replaced, as the audio output menu
    // does.
    menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    menu->setFocusPolicy(Qt::StrongFocus);
    return menu;
}

} // namespace

PreferencePane *makeGeneralPane(const PreferencesServices &services)
{
    // The defaults are dereferenced without a check, so services.defaults must be set before a
    // pane is made. The service callbacks, by contrast, may be empty.
    UserDefaults &d = *services.defaults;
    auto *pane = new PreferencePane(d);

    // A drag out of the program carries the files as a list the file manager copies; a move
    // cannot be asked for, so the choice shows what it holds and cannot be changed.
    auto *dragOut = picker<QString>(pane, K::dragOutMode, QStringLiteral("Dragging tracks to the file manager"),
                                    {{QStringLiteral("copy"), QStringLiteral("Copy")},
                                     {QStringLiteral("move"), QStringLiteral("Move")}},
                                    storedText(d, K::dragOutMode, QStringLiteral("copy")));
    dragOut->setEnabled(false);
    // Its segments draw no disabled look of their own.
    auto *faded = new QGraphicsOpacityEffect(dragOut);
    // The widget takes ownership of the effect and is drawn at half strength as a whole.
    faded->setOpacity(0.5);
    dragOut->setGraphicsEffect(faded);

    auto *seek = picker<double>(pane, K::seekStep, QStringLiteral("Arrow keys seek by"),
                                {{5.0, QStringLiteral("5 s")}, {10.0, QStringLiteral("10 s")}, {30.0, QStringLiteral("30 s")}},
                                storedDouble(d, K::seekStep, 10.0));
    auto *clash = picker<QString>(pane, K::nameClash, QStringLiteral("When a name already exists"),
                                  {{QStringLiteral("keepBoth"), QStringLiteral("Keep both")},
                                   {QStringLiteral("skip"), QStringLiteral("Skip")}},
                                  storedText(d, K::nameClash, QStringLiteral("keepBoth")));
    auto *advance = toggle(pane, K::autoAdvance, QStringLiteral("Play the next track"), storedBool(d, K::autoAdvance, true));
    auto *album = toggle(pane, K::albumWithFolder, QStringLiteral("Take the album’s folder along"),
                         storedBool(d, K::albumWithFolder, true));
    auto *subfolders = toggle(pane, K::includeSubfolders, QStringLiteral("Include subfolders"),
                              storedBool(d, K::includeSubfolders, true));
    auto *autoplay = toggle(pane, K::autoplayOnOpen, QStringLiteral("Start playing the first track"),
                            storedBool(d, K::autoplayOnOpen, true));

    // There is no update service to hand the choice to: the row shows the service's flag only.
    auto checks = services.checksAutomatically;
    // Made directly rather than through toggle, because its value is not a stored setting and no
    // change of settings would announce it. The binding's setter is empty, which goes with the
    // toggle being made disabled: enabling it would need a setter first.
    auto *updates = new SettingToggle(QStringLiteral("Check for updates automatically"),
                                      {[checks] { return checks && checks(); }, {}}, false);
    updates->setObjectName(QStringLiteral("checksAutomatically"));

    fill(pane, QStringLiteral("General"), std::nullopt,
         {new SettingRow(QStringLiteral("Dragging tracks to the file manager"),
                         QStringLiteral("Dragged tracks are always copied on this desktop; it has no move for a drag."),
                         dragOut),
          new SettingRow(QStringLiteral("Arrow keys seek by"), std::nullopt, seek),
          new SettingRow(QStringLiteral("When a name already exists"),
                         QStringLiteral("Moravel never overwrites a file. Keep both adds “(2)” to the new file’s name; "
                                        "Skip leaves the track where it is."),
                         clash),
          new SettingRow(QStringLiteral("After a file action"), std::nullopt, advance),
          new SettingRow(QStringLiteral("Sending an album"),
                         QStringLiteral("When you click an album’s cover, its whole folder goes along, with the cover and "
                                        "notes in it. Only a folder that holds just that album does; otherwise only the "
                                        "tracks go."),
                         album),
          new SettingRow(QStringLiteral("Opening a folder"), std::nullopt, column({subfolders, autoplay})),
          new SettingRow(QStringLiteral("Updates"),
                         QStringLiteral("This desktop has no update service for Moravel, so it never checks on its own."),
                         updates)});
    return pane;
}

PreferencePane *makePlaybackPane(const PreferencesServices &services)
{
    UserDefaults &d = *services.defaults;
    auto *pane = new PreferencePane(d);

    auto *output = popUp(QStringLiteral("Audio output"));
    output->setObjectName(K::outputDevice);
    output->setMaximumWidth(360);
    // Rebuilds the whole menu from the services each time. It captures a copy of them, so the
    // callbacks stay usable after this function has returned.
    auto showOutput = [output, services] {
        // Clearing and filling the menu moves its current index; the blocker keeps those moves
        // from being signalled as changes.
        const QSignalBlocker quiet(output);
        output->clear();
        // A missing callback counts as no default device or no devices, so the menu can still be
        // built.
        const auto entries = PR::outputEntries(services.systemDefaultDevice ? services.systemDefaultDevice() : std::nullopt,
                                              services.outputDevices ? services.outputDevices() : std::vector<OutputDevice>{});
        for (const PR::OutputEntry &entry : entries)
            output->addItem(entry.title, entry.uid);
        // The entry is found by device uid, not by title. Without a match findData gives -1, which
        // leaves the menu with nothing selected.
        output->setCurrentIndex(output->findData(services.outputUid ? services.outputUid() : QString()));
    };
    showOutput();
    // activated comes from the user's choice and not from setCurrentIndex, so redrawing the menu
    // in this handler does not call it again.
    QObject::connect(output, &QComboBox::activated, pane, [output, services, showOutput](int index) {
        // Uid and name are read now because showOutput below empties the menu, after which the
        // index may mean another entry.
        const QString uid = output->itemData(index).toString();
        const QString name = output->itemText(index);
        // The devices as they are now: one that went since the menu was built is not chosen.
        const auto choice = PR::outputChoice(uid, name, services.outputDevices ? services.outputDevices()
                                                                             : std::vector<OutputDevice>{});
        if (services.chooseOutput)
            services.chooseOutput(choice);
        // What the session plays on now, also when the switch failed.
        showOutput();
    });
    // Devices come and go without a setting changing, so this menu is not registered with
    // onRefresh; the service gets the redraw instead.
    if (services.watchOutput)
        services.watchOutput(output, showOutput);

    auto *start = popUp(QStringLiteral("Start each track at"));
    start->setObjectName(K::startPoint);
    start->setFixedWidth(240);
    // The percentage is kept as the item's data, and both reading and storing go through it, so
    // the texts can be reworded freely.
    for (const auto &[percent, text] : PR::startPointEntries())
        start->addItem(text, percent);
    auto showStart = [start, &d] {
        const QSignalBlocker quiet(start);
        // There is no fallback here, unlike in the pickers: with no stored number, no entry is
        // selected.
        const std::optional<double> stored = d.doubleValue(K::startPoint);
        start->setCurrentIndex(stored ? start->findData(int(*stored)) : -1);
        // The cast drops the fraction, so a value between entries must not pass for one of them.
        // 25.0 becomes 25 and is looked up; 25.5 also becomes 25, but 25.0 differs from 25.5 and
        // the selection is cleared.
        if (stored && double(int(*stored)) != *stored)
            start->setCurrentIndex(-1);
    };
    showStart();
    // Stores the entry's number as an int. showStart reads it back as a double, for which the
    // whole-number check above holds.
    QObject::connect(start, &QComboBox::activated, pane,
                     [start, &d](int index) { d.set(K::startPoint, start->itemData(index).toInt()); });
    pane->onRefresh(showStart);

    auto *skim = picker<double>(pane, K::skimLength, QStringLiteral("Skim snippet length"), PR::skimLengthOptions(),
                                storedDouble(d, K::skimLength, 8.0));
    // The callback is copied out so that the closure keeps just this one and not the whole
    // services.
    auto loudnessChanged = services.matchLoudnessChanged;
    auto *loudness = toggle(pane, K::matchLoudness, QStringLiteral("Match loudness"),
                            then<bool>(storedBool(d, K::matchLoudness, true), [loudnessChanged](const bool &) {
                                // Runs after the switch has been stored, and takes no value, so
                                // what it calls must look the setting up itself.
                                if (loudnessChanged)
                                    loudnessChanged();
                            }));
    auto fadesChanged = services.fadesChanged;
    // Differs from the loudness switch in that the new value is handed to the callback directly.
    auto *fades = toggle(pane, K::fades, QStringLiteral("Fade on pause, seek and track change"),
                         then<bool>(storedBool(d, K::fades, true), [fadesChanged](const bool &on) {
                             if (fadesChanged)
                                 fadesChanged(on);
                         }));

    fill(pane, QStringLiteral("Playback"),
         QStringLiteral("Where the sound goes. Pick your audio interface to pre-listen on headphones."),
         {new SettingRow(QStringLiteral("Audio output"),
                         QStringLiteral("Moravel remembers the device and uses the system default when it isn’t connected."),
                         output),
          new SettingRow(QStringLiteral("Start each track at"),
                         QStringLiteral("Skips the intro of every new track. Tracks under a minute start at the top, and "
                                        "0 jumps back."),
                         start),
          new SettingRow(QStringLiteral("Skim"),
                         QStringLiteral("K plays this long at 20, 40, 60 and 80 %, then the next track. Tracks too short "
                                        "to skim play through."),
                         skim),
          new SettingRow(QStringLiteral("Loudness"),
                         QStringLiteral("Turns loud tracks down to −14 LUFS so a folder of promos plays at one level. "
                                        "Quieter tracks are left as they are, so nothing clips."),
                         loudness),
          new SettingRow(QStringLiteral("Fades"),
                         QStringLiteral("A few hundredths of a second, so a jump or a pause doesn’t click."), fades)});
    return pane;
}

PreferencePane *makeConvertPane(const PreferencesServices &services)
{
    UserDefaults &d = *services.defaults;
    auto *pane = new PreferencePane(d);
    // Shared by the form's binding and the listener below, so both work on the same settings. It
    // lives as long as one of those closures does.
    auto state = std::make_shared<PR::ConvertPaneState>(d);

    auto *holder = new QWidget;
    holder->setObjectName(K::convertSettings);
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    auto makeForm = services.makeConvertForm;
    // The form shows the settings it is made with; settings stored elsewhere make it afresh.
    auto showForm = [holder, holderLayout, makeForm, state] {
        // Only direct children are taken, since the inner controls go with their form. deleteLater
        // waits for the event loop, because the change may have come from a control of the old
        // form that is still handling its signal. The holder's layout is not a widget and stays.
        for (QWidget *old : holder->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            old->deleteLater();
        if (!makeForm)
            return;
        // The form does not touch UserDefaults through this binding; it reads and edits by way of
        // the shared state.
        Binding<ConvertSettings> binding{[state] { return state->settings(); },
                                         [state](const ConvertSettings &edited) { state->edit(edited); }};
        // A null form is accepted and leaves the holder empty.
        if (QWidget *form = makeForm(std::move(binding)))
            holderLayout->addWidget(form);
    };
    showForm();
    // Bound to the holder, so the listener ends before the layout and holder it captured could be
    // used after their end.
    QObject::connect(&d, &UserDefaults::changed, holder, [state, showForm](const QString &key) {
        // The key is checked first, so reload() runs for the convert settings alone. Its answer
        // decides whether the form is replaced; answering true to the form's own edits would swap
        // the controls while the user works in them.
        if (key == K::convertSettings && state->reload())
            showForm();
    });

    fill(pane, QStringLiteral("Convert"),
         QStringLiteral("Right-click › Convert to ▸ uses these settings. Options… opens the same controls for one convert."),
         {new SettingsGroup(QStringLiteral("Output"), holder)});
    return pane;
}

PreferencePane *makeAppearancePane(const PreferencesServices &services)
{
    UserDefaults &d = *services.defaults;
    auto *pane = new PreferencePane(d);

    auto applyTheme = services.applyTheme;
    auto *theme = picker<QString>(pane, K::appearance, QStringLiteral("Theme"),
                                  {{QStringLiteral("dark"), QStringLiteral("Dark")},
                                   {QStringLiteral("light"), QStringLiteral("Light")},
                                   {QStringLiteral("system"), QStringLiteral("Follow system")}},
                                  then<QString>(storedText(d, K::appearance, QStringLiteral("dark")),
                                                [applyTheme](const QString &text) {
                                                    // Receives the stored text, such as "dark" or
                                                    // "system", not the label shown on the segment.
                                                    if (applyTheme)
                                                        applyTheme(text);
                                                }));
    auto *density = picker<QString>(pane, K::rowDensity, QStringLiteral("Row size"),
                                    {{QStringLiteral("compact"), QStringLiteral("Compact")},
                                     {QStringLiteral("normal"), QStringLiteral("Normal")},
                                     {QStringLiteral("comfortable"), QStringLiteral("Comfortable")}},
                                    storedText(d, K::rowDensity, QStringLiteral("normal")));
    // The labels map to numbers, and the number is what is stored: choosing "Large" stores 13.0.
    // With nothing stored the value is 12.0, which is "Normal".
    auto *textSize = picker<double>(pane, K::listTextSize, QStringLiteral("List text size"),
                                    {{11.0, QStringLiteral("Small")},
                                     {12.0, QStringLiteral("Normal")},
                                     {13.0, QStringLiteral("Large")},
                                     {14.0, QStringLiteral("Larger")}},
                                    storedDouble(d, K::listTextSize, 12.0));

    // Used by the dependent switches below. It reads the stored setting, and the fallback passed
    // in must match the one its own toggle uses, or a switch could be greyed out while the one it
    // depends on shows as on.
    auto on = [&d](const QString &key, bool fallback) { return d.boolValue(key).value_or(fallback); };
    auto *group = toggle(pane, K::groupByAlbum, QStringLiteral("Group tracks by album when opening"),
                         storedBool(d, K::groupByAlbum, true));
    // Greyed while grouping is off. Its own stored value is left alone, so turning grouping on
    // again brings back the earlier choice.
    auto *together = toggle(pane, K::sortInsideAlbums, QStringLiteral("Keep albums together when sorting by a column"),
                            storedBool(d, K::sortInsideAlbums, false), [on] { return on(K::groupByAlbum, true); });
    auto *colour = toggle(pane, K::colorKeys, QStringLiteral("Color keys"), storedBool(d, K::colorKeys, true));
    auto *mixing = toggle(pane, K::highlightMixingKeys, QStringLiteral("Highlight keys that mix with the playing track"),
                          storedBool(d, K::highlightMixingKeys, true), [on] { return on(K::colorKeys, true); });
    // Both settings have to be asked. With key colours off, the highlight switch is greyed but may
    // still be stored as on, so asking for the highlight alone would leave this one enabled under
    // a greyed switch.
    auto *boost = toggle(pane, K::mixEnergyBoost, QStringLiteral("Also light ±2 (energy boost)"),
                         storedBool(d, K::mixEnergyBoost, false),
                         [on] { return on(K::colorKeys, true) && on(K::highlightMixingKeys, true); });
    auto *dim = toggle(pane, K::dimHeard, QStringLiteral("Dim the tracks you’ve heard"), storedBool(d, K::dimHeard, true));

    auto *count = new ThemedLabel(QString(), Theme::system12(), ThemeColour::inkMuted);
    count->setObjectName(QStringLiteral("heardCount"));
    auto *forget = new SettingsButton(QStringLiteral("Forget heard tracks"));
    forget->setObjectName(QStringLiteral("forgetHeard"));
    auto heardCount = services.heardCount;
    auto showHeard = [count, forget, heardCount] {
        // Without a callback the count is 0, which also disables the button, so there is nothing
        // to confirm when nothing has been heard.
        const qsizetype heard = heardCount ? heardCount() : 0;
        count->setText(PR::heardCountText(heard, QLocale()));
        forget->setEnabled(heard > 0);
    };
    showHeard();
    // Hearing a track need not change a setting, so the label and button are redrawn when the
    // service calls back and not by the pane's refresh.
    if (services.watchHeard)
        services.watchHeard(count, showHeard);
    auto forgetHeard = services.forgetHeard;
    QObject::connect(forget, &QAbstractButton::clicked, pane, [pane, forgetHeard] {
        // On the heap because open() below returns at once, while the alert stays up. It deletes
        // itself when closed, and the pane owns it until then.
        auto *alert = new QMessageBox(pane);
        alert->setObjectName(QStringLiteral("forgetAlert"));
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        alert->setTextFormat(Qt::PlainText);
        alert->setIcon(QMessageBox::Warning);
        alert->setText(QStringLiteral("Forget every heard track?"));
        alert->setInformativeText(QStringLiteral("Every track shows as not heard again. This can’t be undone."));
        QPushButton *confirm = alert->addButton(QStringLiteral("Forget"), QMessageBox::DestructiveRole);
        // Cancel is the default button, so pressing Return on the alert forgets nothing.
        alert->setDefaultButton(alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole));
        // Only this button acts; Cancel just closes the alert. The count is not redrawn here,
        // which is left to the redraw given to watchHeard.
        QObject::connect(confirm, &QAbstractButton::clicked, pane, [forgetHeard] {
            if (forgetHeard)
                forgetHeard();
        });
        alert->open();
    });
    auto *heardRow = new QWidget;
    auto *heardLayout = new QHBoxLayout(heardRow);
    heardLayout->setContentsMargins(0, 0, 0, 0);
    heardLayout->setSpacing(12);
    heardLayout->addWidget(count, 0, Qt::AlignVCenter);
    heardLayout->addWidget(forget, 0, Qt::AlignVCenter);
    heardLayout->addStretch(1);

    fill(pane, QStringLiteral("Appearance"), std::nullopt,
         {new SettingRow(QStringLiteral("Theme"),
                         QStringLiteral("Dark is the default. Follow system switches with the desktop."), theme),
          new SettingRow(QStringLiteral("Row size"), std::nullopt, density),
          new SettingRow(QStringLiteral("List text size"), std::nullopt, textSize),
          new SettingRow(QStringLiteral("Albums"),
                         QStringLiteral("With albums kept together, a column sorts each album’s tracks and orders the "
                                        "albums by their best track."),
                         column({group, together})),
          new SettingRow(QStringLiteral("Keys"),
                         QStringLiteral("Keys that mix: the same key, one number up or down, and the other letter of the "
                                        "same number. Click a key to see the key wheel."),
                         column({colour, mixing, boost})),
          new SettingRow(QStringLiteral("Heard tracks"),
                         QStringLiteral("A track counts as heard after 8 seconds of listening. It stays heard when moved "
                                        "or copied."),
                         column({dim, heardRow}))});
    return pane;
}

// The pane comes back without a parent, so whoever asked for it has to place it in a window or
// delete it.
QWidget *makePreferencePane(SettingsSection section, const PreferencesServices &services)
{
    // For the panes built elsewhere: a missing factory, or one that returns null, yields an empty
    // settings pane, so the section still has a widget to show.
    auto otherPane = [](const std::function<QWidget *()> &make) -> QWidget * {
        QWidget *pane = make ? make() : nullptr;
        return pane ? pane : new SettingsPane(QString(), std::nullopt, nullptr);
    };
    switch (section) {
    case SettingsSection::general:
        return makeGeneralPane(services);
    case SettingsSection::playback:
        return makePlaybackPane(services);
    case SettingsSection::convert:
        return makeConvertPane(services);
    case SettingsSection::waveform:
        return otherPane(services.makeWaveformPane);
    case SettingsSection::keyboard:
        return otherPane(services.makeKeyboardPane);
    case SettingsSection::appearance:
        return makeAppearancePane(services);
    }
    // Reached only when the value matches none of the cases; the caller gets null then. A new
    // section needs its own case above.
    return nullptr;
}

} // namespace moravel
