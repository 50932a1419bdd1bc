#pragma once

#include "app/opening/EmptyStateRules.h"
#include "session/SessionPrompts.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace moravel {

class DropZone;
class SymbolImage;
class ThemedLabel;

// Laid over the list area while items are dragged over the window: where they are dropped says
// whether they replace the playlist or join it. An empty playlist has one zone, "Drop to
// open"; otherwise a "Replace playlist" strip lies over an "Add to playlist" zone, where Alt held
// at the drop replaces instead. Each drop calls `onDrop` with the dropped files and folders
// (web addresses left out, so possibly none) and the mode. The zone under the pointer is
// `targeted`, marked while it is.
//
// Main thread.
class DropZones : public QWidget {
    Q_OBJECT

public:
    using OnDrop = std::function<void(const QList<QUrl> &, OpenMode)>;
    // Whether Alt is held now; the keyboard's own state unless a test says otherwise.
    using OptionHeld = std::function<bool()>;

    explicit DropZones(OnDrop onDrop, QWidget *parent = nullptr, OptionHeld optionHeld = {});

    // Shows the zones for an empty playlist or for one with tracks.
    void setPlaylistEmpty(bool isEmpty);
    bool isPlaylistEmpty() const { return m_isEmpty; }

    std::optional<OpenMode> targeted() const { return m_targeted; }
    void setTargeted(std::optional<OpenMode> zone);

    // The zones from top to bottom.
    std::vector<DropZone *> zones() const;

signals:
    void targetedChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class DropZone;
class SymbolImage;
class ThemedLabel;
    void dropped(const QList<QUrl> &urls, OpenMode zoneMode);
    void rebuild();

    OnDrop m_onDrop;
    OptionHeld m_optionHeld;
    bool m_isEmpty = true;
    std::optional<OpenMode> m_targeted;
};

// One zone: its symbol, title and detail, tall (stacked) or as a strip (in a row), marked in
// the accent while targeted and dashed otherwise.
class DropZone : public QWidget {
    Q_OBJECT

public:
    DropZone(DropZones &owner, const EmptyStateRules::DropZone &zone, QWidget *parent = nullptr);

    const EmptyStateRules::DropZone &zone() const { return m_zone; }
    bool isHighlighted() const;
    QString titleText() const;
    QString detailText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void showHighlight();

    DropZones &m_owner;
    EmptyStateRules::DropZone m_zone;
    SymbolImage *m_symbol;
    ThemedLabel *m_title;
    ThemedLabel *m_detail;
};

} // namespace moravel
