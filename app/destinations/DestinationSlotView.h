#pragma once

#include "app/destinations/DestinationSlotRules.h"

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QMenu;
class QMimeData;
class QVariantAnimation;

namespace moravel {

// One slot of the destinations panel: its key, colour, label, where it points and how it sends,
// drawn from the inputs the panel hands it (DestinationSlotRules decides every text, colour and
// symbol). The whole rounded row takes clicks, drags, drops and the context menu, and each
// asks for its slot operation through the callbacks; dropping another slot's drag text on it
// asks to swap the two. Main thread.
class DestinationSlotView : public QWidget {
    Q_OBJECT

public:
    // `homePath` is the user's home folder, which paths below it are shortened from.
    DestinationSlotView(int index, QString homePath, QWidget *parent = nullptr);
    ~DestinationSlotView() override;

    int index() const { return m_inputs.index; }
    // The inputs as drawn now, the view's own state (targeted, hovered) included.
    const DestinationSlotInputs &inputs() const { return m_inputs; }
    // Takes the session's part of the inputs (slot, state, active, keys); the index and the
    // view's own state stay. A change of `isActive` fades over 0.12 s unless motion is reduced.
    void setInputs(const DestinationSlotInputs &inputs);
    void setReducesMotion(bool reduces);
    void setCallbacks(DestinationSlotCallbacks callbacks) { m_callbacks = std::move(callbacks); }

    // How far the highlight after a send shows: 0 … 1.
    qreal activeLevel() const { return m_activeLevel; }
    // The context menu as it opens now (rebuilt every time); its items run `runMenuAction`.
    std::unique_ptr<QMenu> makeMenu();
    void runMenuAction(SlotMenuAction action);
    // The rename alert while it is shown; the label typed last.
    QDialog *renameAlert() const { return m_renameAlert; }
    const QString &newLabel() const { return m_newLabel; }
    // Takes a drop as a drop of these data would be taken; false when it is refused. A folder
    // is looked at off the main thread and assigned when it proves to be one.
    bool takeDrop(const QMimeData &data);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    SlotMeasures measures() const;
    void inputsChanged();
    void setTargeted(bool targeted);
    void setHovered(bool hovered);
    void followPointer();
    void runClick();
    void startDrag();
    void openRenameAlert();
    void swapWith(int source);

    DestinationSlotCallbacks m_callbacks;
    const QString m_homePath;
    DestinationSlotInputs m_inputs;
    bool m_reducesMotion = false;
    qreal m_activeLevel = 0;
    QVariantAnimation *m_activeFade;
    // A left press that may still become a click or a drag.
    std::optional<QPoint> m_pressedAt;
    QPointer<QDialog> m_renameAlert;
    QString m_newLabel;
};

} // namespace moravel
