#pragma once

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace moravel {

// The text field inside the filter field: frameless on the field's surface, in
// `Theme::system12`, with a faint placeholder. Every edit is handed on as the new filter text
// (so the list refilters as the user types); a filter it is handed shows at once. While not
// edited, a long text ends in an ellipsis. Return ends editing and keeps the text; Esc empties
// the filter and ends editing; either way the window's keys go back to the player. Each change
// of the focus request it is handed (any change, once per value) puts the caret in it; the
// first value it is handed counts as served.
class FocusableTextField : public QLineEdit {
    Q_OBJECT

public:
    explicit FocusableTextField(const QString &placeholder, QWidget *parent = nullptr);

    // The filter as it is now; an equal text is not written back, so the caret stays.
    void setFilterText(const QString &text);
    // The focus request counter as it is now.
    void setFocusRequest(int request);
    // What an edit (or Esc) asks for: the new filter text.
    void setOnEdit(std::function<void(const QString &)> onEdit) { m_onEdit = std::move(onEdit); }

    std::optional<int> lastRequest() const { return m_lastRequest; }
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
    void leave();
    void applyColours();

    std::function<void(const QString &)> m_onEdit;
    std::optional<int> m_lastRequest;
};

// The list filter of the window toolbar: a magnifying glass, the text field with "Filter" as
// placeholder and, while the filter holds any character (a space too), a button that empties
// it; 220 × 26 points on `Theme::surface`, outlined in `Theme::focusRing` while editing and in
// `Theme::controlBorder` otherwise. The whole field is disabled while the playlist is empty.
// The clear button asks for an empty filter through the same edit callback.
class FilterField : public QWidget {
    Q_OBJECT

public:
    static constexpr int fieldWidth = 220;
    static constexpr int fieldHeight = 26;
    static constexpr qreal cornerRadius = 6;

    explicit FilterField(QWidget *parent = nullptr);

    void setFilterText(const QString &text);
    void setPlaylistEmpty(bool isEmpty);
    void setFocusRequest(int request) { m_field->setFocusRequest(request); }
    void setOnEdit(std::function<void(const QString &)> onEdit);

    FocusableTextField *textField() const { return m_field; }
    QAbstractButton *clearButton() const { return m_clear; }
    bool isFocused() const { return m_focused; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FocusableTextField *m_field;
    QAbstractButton *m_clear;
    std::function<void(const QString &)> m_onEdit;
    bool m_focused = false;
};

} // namespace moravel
