/*
 * Builds the page shown when there is no playlist: a drop invitation or an access request on the
 * left, recent folders and key hints on the right. Setters store what they are given and call a
 * show method, which derives the widgets' state from the stored values through EmptyStateRules, so
 * they can be called in any order. Recent folders take a longer way: they go to the probe, and its
 * found signal brings back the findings from which the rows are made. Clicks leave through
 * m_actions, while the subfolder switch reads and writes UserDefaults.
 */
#include "app/opening/EmptyState.h"

#include "app/look/Keycap.h"
#include "app/look/PrimaryButton.h"
#include "app/look/SectionLabel.h"
#include "app/look/SymbolImage.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"
#include "app/look/ToggleSwitch.h"
#include "app/opening/AccessRequestView.h"
#include "app/opening/RecentFolderRow.h"
#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace moravel {

namespace ESR = EmptyStateRules;

namespace {

// The scroll area's content, on the surface colour of the current scheme.
class Surface final : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::surface());
    }
};

SymbolImage *folderTile(QWidget *parent)
{
    auto *tile = new SymbolImage(QStringLiteral("folder"), 16, ThemeColour::inkMuted, parent);
    tile->setTile(ESR::folderTileSide, 6, ThemeColour::surfaceRaised);
    return tile;
}

// Removes a layout's items; their widgets go once control is back in the event loop (one of
// them may be the sender of what led here).
void clear(QLayout *layout)
{
    // takeAt leaves the item to the caller, and deleting it does not delete its widget. Hiding the
    // widget at once keeps it from lying over its replacement until the deferred deletion. An item
    // holding a nested layout has no widget, so the widgets inside one would not be removed; the
    // layouts cleared here hold widgets directly.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

EmptyState::EmptyState(UserDefaults &defaults, RecentFolderProbe::Judge judge, EmptyStateActions actions,
                       QWidget *parent)
    : QScrollArea(parent)
    , m_defaults(defaults)
    , m_actions(std::move(actions))
    , m_probe(new RecentFolderProbe(std::move(judge), this))
{
    setFrameShape(QFrame::NoFrame);
    // The surface follows the viewport's width. With no horizontal scroll bar, long texts have to
    // wrap to stay readable in a narrow window.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto *surface = new Surface;
    auto *row = new QHBoxLayout(surface);
    row->setContentsMargins(ESR::margin, ESR::margin, ESR::margin, ESR::margin);
    row->setSpacing(0);

    // ---- left: the drop invitation or the access request
    m_left = new QWidget(surface);
    m_left->setMaximumWidth(ESR::leftColumnMaxWidth);
    auto *left = new QVBoxLayout(m_left);
    left->setContentsMargins(0, 0, 0, 0);

    m_drop = new QWidget(m_left);
    auto *drop = new QVBoxLayout(m_drop);
    drop->setContentsMargins(0, 0, 0, 0);
    drop->setSpacing(12);
    drop->addWidget(folderTile(m_drop), 0, Qt::AlignLeft);
    drop->addWidget(new ThemedLabel(ESR::dropTitle, Theme::system20Semibold(), ThemeColour::ink, m_drop));
    auto *text = new ThemedLabel(ESR::dropText, Theme::system13(), ThemeColour::inkMuted, m_drop);
    text->setWordWrap(true);
    drop->addWidget(text);

    auto *controls = new QWidget(m_drop);
    auto *controlsRow = new QHBoxLayout(controls);
    // 8 extra points above the row.
    controlsRow->setContentsMargins(0, 8, 0, 0);
    controlsRow->setSpacing(16);
    m_openButton = new PrimaryButton(ESR::openTitle, controls);
    m_openButton->setSymbol(QStringLiteral("folder"));
    m_openButton->setKeycap(ESR::openKeys);
    connect(m_openButton, &QAbstractButton::clicked, this, [this] {
        if (m_actions.showOpenPanel)
            m_actions.showOpenPanel();
    });
    controlsRow->addWidget(m_openButton, 0, Qt::AlignVCenter);
    m_subfolders = new ToggleSwitch(ESR::includeSubfoldersTitle, controls);
    connect(m_subfolders, &QAbstractButton::toggled, this, [this](bool on) {
        // Writes only a choice that differs from the effective setting. With nothing stored the
        // setting counts as on, so switching to on stores nothing and switching to off stores
        // false.
        if (on != includesSubfolders())
            m_defaults.set(SettingKey::includeSubfolders, on);
    });
    controlsRow->addWidget(m_subfolders, 0, Qt::AlignVCenter);
    controlsRow->addStretch(1);
    drop->addWidget(controls);

    m_message = new QWidget(m_drop);
    auto *message = new QHBoxLayout(m_message);
    message->setContentsMargins(0, 0, 0, 0);
    message->setSpacing(6);
    message->addWidget(new SymbolImage(QStringLiteral("exclamationmark.triangle"), 13, ThemeColour::danger, m_message),
                       0, Qt::AlignTop);
    m_messageText = new ThemedLabel(QString(), Theme::system13(), ThemeColour::danger, m_message);
    m_messageText->setWordWrap(true);
    message->addWidget(m_messageText, 1);
    drop->addWidget(m_message);
    left->addWidget(m_drop);

    // The view calls its functions unchecked, so it gets wrappers that are always callable. They
    // look at m_actions at the click, and an action that was not supplied makes the button do
    // nothing.
    m_access = new AccessRequestView(
        [this] {
            if (m_actions.grantPlaylistAccess)
                m_actions.grantPlaylistAccess();
        },
        [this] {
            if (m_actions.resumePendingPlaylist)
                m_actions.resumePendingPlaylist();
        },
        m_left);
    left->addWidget(m_access);
    left->addStretch(1);

    // ---- right: recent folders and the keys to know
    m_right = new QWidget(surface);
    m_right->setFixedWidth(ESR::rightColumnWidth);
    auto *right = new QVBoxLayout(m_right);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(24);

    m_recentBlock = new QWidget(m_right);
    auto *recent = new QVBoxLayout(m_recentBlock);
    recent->setContentsMargins(0, 0, 0, 0);
    recent->setSpacing(2);
    recent->addWidget(new SectionLabel(ESR::recentCaption, m_recentBlock));
    recent->addSpacing(4);
    m_recentRows = new QVBoxLayout;
    m_recentRows->setSpacing(2);
    recent->addLayout(m_recentRows);
    // Hidden until a probe reports at least one finding, so the caption does not stand above an
    // empty list.
    m_recentBlock->hide();
    right->addWidget(m_recentBlock);

    auto *keysBlock = new QWidget(m_right);
    auto *keys = new QVBoxLayout(keysBlock);
    keys->setContentsMargins(0, 0, 0, 0);
    keys->setSpacing(8);
    keys->addWidget(new SectionLabel(ESR::keysCaption, keysBlock));
    keys->addSpacing(4);
    m_keysGrid = new QWidget(keysBlock);
    m_keys = new QGridLayout(m_keysGrid);
    m_keys->setContentsMargins(0, 0, 0, 0);
    m_keys->setHorizontalSpacing(12);
    m_keys->setVerticalSpacing(8);
    // The descriptions' column takes all the width the keycaps leave, which is the width the
    // descriptions wrap in.
    m_keys->setColumnStretch(1, 1);
    keys->addWidget(m_keysGrid);
    right->addWidget(keysBlock);
    right->addStretch(1);

    // The row is centred: the left column takes up to its width before the margins grow.
    row->addStretch(1);
    // With stretches of 1, 1000 and 1 the left column gets about 99.8% of the spare width until
    // its maximum stops it; the rest is then split evenly between the two sides.
    row->addWidget(m_left, 1000, Qt::AlignTop);
    row->addSpacing(ESR::columnGap);
    row->addWidget(m_right, 0, Qt::AlignTop);
    row->addStretch(1);
    // The scroll area takes ownership of the surface, which was made without a parent. The layout
    // has to be in place before this call.
    setWidget(surface);

    // Follows the stored setting, so a change made elsewhere also moves the switch.
    connect(&defaults, &UserDefaults::changed, this, [this](const QString &key) {
        if (key == SettingKey::includeSubfolders)
            showSubfolders();
    });
    connect(m_probe, &RecentFolderProbe::found, this, &EmptyState::showRecentFolders);

    // Brings the widgets into line with the members' initial values. Recent folders are left out:
    // they are judged when the list is set and whenever the page is shown.
    showLeftColumn();
    showLoading();
    showSubfolders();
    showKeys();
}

void EmptyState::setAccessRequest(const std::optional<AccessRequest> &request)
{
    m_request = request;
    // The request and the message are shown by one method because a request affects both the
    // choice of column and whether the message appears.
    showLeftColumn();
}

void EmptyState::setMessage(const std::optional<QString> &message)
{
    m_messageValue = message;
    showLeftColumn();
}

void EmptyState::setLoading(bool isLoading)
{
    m_isLoading = isLoading;
    showLoading();
}

void EmptyState::setKeyBindings(const KeyBindings &keys)
{
    m_keyBindings = keys;
    showKeys();
}

void EmptyState::setRecentFolders(std::vector<RecentFolder> folders)
{
    m_recentFolders = std::move(folders);
    judgeRecentFolders();
}

EmptyState::~EmptyState() = default;

bool EmptyState::showsAccessRequest() const
{
    // isHidden tells whether the widget itself was hidden, whatever its ancestors do. The answer
    // therefore also holds before the window is on screen, when isVisible would be false.
    return !m_access->isHidden();
}

QString EmptyState::accessExplanation() const
{
    return showsAccessRequest() ? m_access->explanation() : QString();
}

QString EmptyState::messageText() const
{
    // The message sits inside m_drop, and hiding a parent does not set the child's own hidden
    // flag, so both have to be asked.
    return m_drop->isHidden() || m_message->isHidden() ? QString() : m_messageText->text();
}

bool EmptyState::opensFolder() const
{
    return m_openButton->isEnabled();
}

bool EmptyState::includesSubfolders() const
{
    // Subfolders are included unless false has been stored.
    return m_defaults.boolValue(SettingKey::includeSubfolders).value_or(true);
}

std::vector<ESR::KeyRow> EmptyState::keyRows() const
{
    std::vector<ESR::KeyRow> rows;
    for (int line = 0; line < m_keys->rowCount(); ++line) {
        QLayoutItem *keys = m_keys->itemAtPosition(line, 0);
        QLayoutItem *description = m_keys->itemAtPosition(line, 1);
        if (!keys || !description)
            continue;
        // The casts rely on showKeys, which puts a Keycap in column 0 and a label in column 1 of
        // each line.
        rows.push_back({static_cast<Keycap *>(keys->widget())->text(),
                        static_cast<QLabel *>(description->widget())->text()});
    }
    return rows;
}

std::vector<RecentFolderRow *> EmptyState::recentRows() const
{
    std::vector<RecentFolderRow *> rows;
    // Rows removed by clear are gone from the layout at once, though their widgets live on until
    // the event loop runs, so the result holds current rows alone.
    for (int i = 0; i < m_recentRows->count(); ++i)
        if (auto *row = qobject_cast<RecentFolderRow *>(m_recentRows->itemAt(i)->widget()))
            rows.push_back(row);
    return rows;
}

bool EmptyState::showsRecentFolders() const
{
    return !m_recentBlock->isHidden();
}

void EmptyState::showEvent(QShowEvent *event)
{
    // Back after the playlist emptied: a folder may have gone or a drive come since.
    judgeRecentFolders();
    QScrollArea::showEvent(event);
}

void EmptyState::showLeftColumn()
{
    const std::optional<AccessRequest> &request = m_request;
    const bool asks = ESR::leftColumn(request.has_value()) == ESR::LeftColumn::accessRequest;
    // The request is dereferenced here, so the rule may answer accessRequest only when it was told
    // that there is one.
    if (asks)
        m_access->setRequest(*request);
    m_access->setVisible(asks);
    m_drop->setVisible(!asks);
    // A true answer requires a message to be present, since the next line reads its value.
    // Otherwise the label is emptied, so no old text stays behind in the hidden row.
    const bool showsMessage = ESR::showsMessage(request.has_value(), m_messageValue);
    m_messageText->setText(showsMessage ? *m_messageValue : QString());
    m_message->setVisible(showsMessage);
}

void EmptyState::showLoading()
{
    m_openButton->setEnabled(ESR::opensFolder(m_isLoading));
}

void EmptyState::showSubfolders()
{
    // Keeps setChecked from emitting toggled, so showing the stored setting is not taken for a
    // choice by the user.
    const QSignalBlocker quiet(m_subfolders);
    m_subfolders->setChecked(includesSubfolders());
}

void EmptyState::showKeys()
{
    clear(m_keys);
    // Numbering starts at 0 again on each call, so new lines fill the cells that clear has just
    // emptied.
    int line = 0;
    for (const ESR::KeyRow &row : ESR::keyRows(m_keyBindings)) {
        m_keys->addWidget(new Keycap(row.keys, false, m_keysGrid), line, 0, Qt::AlignLeft | Qt::AlignVCenter);
        // A key written out ("Ctrl+Alt+Backspace") widens the keys' column: the descriptions wrap
        // in what the 360-point column leaves them rather than being cut.
        auto *description = new ThemedLabel(row.description, Theme::system12(), ThemeColour::ink, m_keysGrid);
        description->setWordWrap(true);
        m_keys->addWidget(description, line, 1, Qt::AlignVCenter);
        ++line;
    }
}

void EmptyState::judgeRecentFolders()
{
    if (m_recentFolders.empty()) {
        // Nothing to judge; an answer still on its way is overtaken by this empty one.
        m_probe->probe({});
        showRecentFolders({});
        return;
    }
    // The answer arrives through the found signal. Rows from an earlier answer are not cleared
    // here and stay on screen until then.
    m_probe->probe(m_recentFolders);
}

void EmptyState::showRecentFolders(const std::vector<RecentFolderProbe::Finding> &findings)
{
    // The rows are remade from scratch for every answer, in the order of the findings, so a folder
    // whose reachability or place has changed needs no updating in place.
    clear(m_recentRows);
    for (const RecentFolderProbe::Finding &finding : findings)
        m_recentRows->addWidget(new RecentFolderRow(
            finding.folder, finding.isReachable, finding.place,
            [this](const RecentFolder &folder) {
                // Opening a recent folder replaces the playlist. The row passes its folder back,
                // so the handler does not depend on the findings, which may be gone by the time of
                // the click.
                if (m_actions.open)
                    m_actions.open({QUrl::fromLocalFile(folder.path)}, OpenMode::replace);
            },
            m_recentBlock));
    // An empty answer hides the caption along with the rows; a later one with findings brings the
    // block back.
    m_recentBlock->setVisible(!findings.empty());
}

} // namespace moravel
