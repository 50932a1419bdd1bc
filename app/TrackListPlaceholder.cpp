/*
 * Shows the session's tracks in order as a plain list and keeps the two in step. Session signals
 * lead either to a rebuild of the items or to a new bold mark, while selection changes go back to
 * the session as sets of URLs. Each item carries its track's URL under urlRole, which links a row
 * to its track. A flag closes the way back to the session while the items are rebuilt.
 */
#include "app/TrackListPlaceholder.h"

#include "app/SessionOperations.h"
#include "app/Theme.h"
#include "session/PlayerSession.h"

namespace moravel {

namespace {
constexpr int urlRole = Qt::UserRole + 1;
}

TrackListPlaceholder::TrackListPlaceholder(PlayerSession &session, QWidget *parent)
    : QListWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("TrackTableView"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    connect(&session, &PlayerSession::orderChanged, this, &TrackListPlaceholder::reload);
    connect(&session, &PlayerSession::tracksChanged, this, &TrackListPlaceholder::reload);
    connect(&session, &PlayerSession::playingIDChanged, this, &TrackListPlaceholder::markPlaying);
    connect(this, &QListWidget::itemSelectionChanged, this, &TrackListPlaceholder::selectionToSession);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        SessionOperations::play(m_session, item->data(urlRole).toUrl());
    });
    reload();
}

void TrackListPlaceholder::reload()
{
    // Clearing the list can change the selection; without the flag, selectionToSession() would
    // write that emptied selection into the session.
    m_reloading = true;
    clear();
    const TrackRows rows = m_session.orderRows();
    for (size_t row = 0; row < rows.size(); ++row) {
        // Item texts are plain text.
        auto *item = new QListWidgetItem(rows[row].displayTitle(), this);
        item->setData(urlRole, rows[row].url);
    }
    m_reloading = false;
    markPlaying();
}

void TrackListPlaceholder::markPlaying()
{
    const std::optional<QUrl> &playing = m_session.playingID();
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem *it = item(row);
        QFont font = Theme::system13();
        // The optional is tested before it is read, so with nothing playing no row is bold.
        font.setBold(playing && it->data(urlRole).toUrl() == *playing);
        it->setFont(font);
    }
}

void TrackListPlaceholder::selectionToSession()
{
    if (m_reloading)
        return;
    QSet<QUrl> ids;
    for (QListWidgetItem *it : selectedItems())
        ids.insert(it->data(urlRole).toUrl());
    m_session.setSelectedIDs(ids);
    QListWidgetItem *cursor = currentItem();
    // Qt's current item can be unselected, as after a Ctrl-click that takes it out; the session
    // then gets no single selected track.
    m_session.setSelectedID(cursor && cursor->isSelected() ? std::optional<QUrl>(cursor->data(urlRole).toUrl())
                                                          : std::nullopt);
}

} // namespace moravel
