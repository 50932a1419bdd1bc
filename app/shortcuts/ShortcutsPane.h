#pragma once

#include "app/shortcuts/ShortcutRules.h"
#include "app/shortcuts/ShortcutsModel.h"

#include <QAbstractButton>
#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace moravel {

class SettingsButton;
class ThemedLabel;

// The field of a row: the strokes as keycaps at its trailing end, "Press keys…" while the row
// records, or "None"; 132 × 26 on `Theme::surfaceRaised`, outlined, and ringed by a 3-point
// halo just outside it while recording. A click starts recording.
class ShortcutField : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int fieldWidth = 132;
    static constexpr int fieldHeight = 26;
    static constexpr int halo = 3;

    // The widest a field grows to show written-out strokes ("Ctrl+Alt+Backspace").
    static constexpr int widestField = 280;

    explicit ShortcutField(QWidget *parent = nullptr);

    void setLook(const ShortcutRules::RowLook &look);
    // The width the look's content needs, padding included.
    static int contentWidth(const ShortcutRules::RowLook &look);
    // The fields of a pane share one width, from 132 up to `widestField`.
    void setFieldWidth(int width);
    const ShortcutRules::RowLook &look() const { return m_look; }
    // Where the field itself lies in the widget (the halo lies around it).
    QRect fieldRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    ShortcutRules::RowLook m_look;
    int m_width = fieldWidth;
};

// One action: its name, the field, and a remove button that shows while the pointer is over a
// row with strokes; under them the refusal, or the first conflict with "Use it here".
class ShortcutRow : public QWidget {
    Q_OBJECT

public:
    ShortcutRow(const BindableAction &action, QWidget *parent = nullptr);

    const QString &actionID() const { return m_id; }
    void setState(const ShortcutRules::RowState &state);
    bool isHovered() const { return m_hovered; }
    const ShortcutRules::RowLook &look() const { return m_field->look(); }

    ShortcutField *field() const { return m_field; }
    QAbstractButton *removeButton() const { return m_remove; }
    QAbstractButton *useItHereButton() const { return m_useItHere; }

signals:
    void startRecordingClicked();
    void clearClicked();
    void useItHereClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showLook();

    QString m_id;
    ShortcutRules::RowState m_state;
    bool m_hovered = false;
    ShortcutField *m_field = nullptr;
    QAbstractButton *m_remove = nullptr;
    QWidget *m_message = nullptr;
    ThemedLabel *m_messageText = nullptr;
    QAbstractButton *m_useItHere = nullptr;
};

// The keyboard section of the settings window: a title, a note and a filter field; the actions
// by group, each a `ShortcutRow`; and Restore defaults, Import… and Export… below. It holds no
// bindings of its own: it shows the value it is given (and `setBindings` after a change made
// elsewhere) and hands every change to `storeBindings`.
class ShortcutsPane : public QWidget {
    Q_OBJECT

public:
    explicit ShortcutsPane(ShortcutsPaneValue value, QWidget *parent = nullptr);
    ~ShortcutsPane() override;

    void setBindings(const KeyBindings &bindings) { m_model->setBindings(bindings); }

    ShortcutsModel &model() const { return *m_model; }
    ShortcutRow *row(const QString &actionID) const { return m_rows.value(actionID); }
    QLineEdit *filterField() const { return m_filter; }
    SettingsButton *restoreButton() const { return m_restore; }
    SettingsButton *importButton() const { return m_import; }
    SettingsButton *exportButton() const { return m_export; }
    // The group captions shown now, in order.
    QStringList shownSections() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *header();
    QWidget *list();
    QWidget *bottomBar();
    void refresh();

    ShortcutsModel *m_model = nullptr;
    QLineEdit *m_filter = nullptr;
    QScrollArea *m_scroll = nullptr;
    QHash<QString, ShortcutRow *> m_rows;
    std::vector<std::pair<BindableAction::Group, QWidget *>> m_sections;
    SettingsButton *m_restore = nullptr;
    SettingsButton *m_import = nullptr;
    SettingsButton *m_export = nullptr;
};

} // namespace moravel
