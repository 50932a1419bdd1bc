#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

namespace moravel {

// One star of the rating picker: the "star.fill" or "star" symbol at 14 points in
// `Theme::ink` or `Theme::inkFaint`, no bezel; its whole square takes clicks.
class RatingStar : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr qreal symbolSize = 14;

    explicit RatingStar(int star, QWidget *parent = nullptr);
    int star() const { return m_star; }
    void setFilled(bool filled);
    bool isFilled() const { return m_filled; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_star;
    bool m_filled = false;
};

// The rating field's control: five stars in a row (2 points apart) and, while the tracks'
// ratings differ, "Mixed" beside them; 26 points high. A click writes the rating's new text
// through `onPick` (RatingPickerRules::pick); it shows what it is given and keeps nothing.
class RatingPicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 26;

    explicit RatingPicker(QWidget *parent = nullptr);

    void setValue(const QString &text, bool isMixed);
    std::function<void(const QString &)> onPick;

    RatingStar *star(int n) const { return m_stars[size_t(n - 1)]; }
    QLabel *mixedLabel() const { return m_mixed; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    QString m_text;
    bool m_isMixed = false;
    std::array<RatingStar *, 5> m_stars{};
    QLabel *m_mixed;
};

} // namespace moravel
