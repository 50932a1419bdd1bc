#pragma once

#include <QLineEdit>
#include <QWidget>

class QAbstractButton;

namespace moravel {

class PlayerSession;

// The text field inside the filter field: frameless on the field's surface, in
// `Theme::system12`, with a faint placeholder. Every edit writes the session's filter text (so
// the list refilters as the user types); a change of the filter made elsewhere shows at once.
// While not edited, a long text ends in an ellipsis. Return ends editing and keeps the text; Esc empties the filter and ends editing; either way
// the window's keys go back to the player. Each change of the session's focus request (any
// change, once per value) puts the caret in it; the value found when it is made counts as
// served.
class FocusableTextField : public QLineEdit {
    Q_OBJECT

public:
    FocusableTextField(PlayerSession &session, const QString &placeholder, QWidget *parent = nullptr);

    int lastRequest() const { return m_lastRequest; }
    // Where the text is drawn.
    QRect textArea() const;

signals:
    void focusedChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showFilter();
    void takeFocusRequest();
    void leave();
    void applyColours();

    PlayerSession &m_session;
    int m_lastRequest;
};

// The list filter of the window toolbar: a magnifying glass, the text field with "Filter" as
// placeholder and, while the filter holds any character (a space too), a button that empties
// it; 220 × 26 points on `Theme::surface`, outlined in `Theme::focusRing` while editing and in
// `Theme::controlBorder` otherwise. The whole field is disabled while the playlist is empty.
class FilterField : public QWidget {
    Q_OBJECT

public:
    static constexpr int fieldWidth = 220;
    static constexpr int fieldHeight = 26;
    static constexpr qreal cornerRadius = 6;

    explicit FilterField(PlayerSession &session, QWidget *parent = nullptr);

    FocusableTextField *textField() const { return m_field; }
    QAbstractButton *clearButton() const { return m_clear; }
    bool isFocused() const { return m_focused; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    PlayerSession &m_session;
    FocusableTextField *m_field;
    QAbstractButton *m_clear;
    bool m_focused = false;
};

} // namespace moravel
