#pragma once

#include "app/opening/EmptyStateRules.h"
#include "session/RecentFolder.h"

#include <QAbstractButton>
#include <QString>

#include <functional>

namespace moravel {

class SymbolImage;
class ThemedLabel;

// One recently opened folder in the empty window: a folder symbol (a drive while the folder
// cannot be reached), the folder's name over its place, and its track count at the far end
// ("Drive not connected" while it cannot be reached). The whole row takes the click, which
// calls `open` with the folder; the row is disabled while the folder cannot be reached. Its
// tooltip is the full path. Names and paths are shown as plain text.
class RecentFolderRow : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr qreal cornerRadius = 6;

    RecentFolderRow(const RecentFolder &folder, bool isReachable, const QString &place,
                    std::function<void(const RecentFolder &)> open, QWidget *parent = nullptr);

    const RecentFolder &folder() const { return m_folder; }
    bool isReachable() const { return m_reachable; }
    bool isHovered() const { return m_hovered; }
    // What the labels read: the name, the place, the count or why it cannot be opened.
    QString nameText() const;
    QString placeText() const;
    QString detailText() const;
    QString symbol() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    RecentFolder m_folder;
    bool m_reachable;
    std::function<void(const RecentFolder &)> m_open;
    bool m_hovered = false;
    SymbolImage *m_symbol;
    ThemedLabel *m_name;
    ThemedLabel *m_place;
    ThemedLabel *m_detail;
};

} // namespace moravel
