#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <functional>

namespace moravel {

// One tag field's text box: a frameless single-line field in `Theme::system13`, `Theme::ink`,
// on a rounded `Theme::surfaceRaised` backdrop outlined in `Theme::controlBorder`, 26 points
// high with 8 points inside at both ends. Its placeholder is "Mixed" while the tracks differ
// in the field and nobody typed in it, else the field's label. Every change typed goes out at
// once through `onEdit`; Return goes to `onReturn` (the window saves). It shows what it is
// given and keeps nothing of its own.
class TagTextField : public QWidget {
    Q_OBJECT

public:
    static constexpr int fieldHeight = 26;
    static constexpr int padding = 8;
    static constexpr qreal cornerRadius = 6;

    explicit TagTextField(const QString &label, QWidget *parent = nullptr);

    // What the field shows: the text for all edited tracks and whether they differ.
    void setValue(const QString &text, bool isMixed);
    std::function<void(const QString &)> onEdit;
    std::function<void()> onReturn;

    QString label() const { return m_label; }
    QString text() const { return m_edit->text(); }
    QString placeholder() const { return m_edit->placeholderText(); }
    QLineEdit *lineEdit() const { return m_edit; }

    // "Mixed" for a mixed field, else the label.
    static QString placeholderFor(const QString &label, bool isMixed);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    QString m_label;
    QLineEdit *m_edit;
};

} // namespace moravel
