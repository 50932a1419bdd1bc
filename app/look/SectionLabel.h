#pragma once

#include <QString>
#include <QWidget>

namespace moravel {

// The small upper-case caption above a group: `Theme::system10Semibold` spaced 0.6 points,
// in `Theme::inkMuted`. Read as its text by accessibility.
class SectionLabel : public QWidget {
    Q_OBJECT

public:
    explicit SectionLabel(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

    // The font the caption is drawn in: the section font with its letter spacing.
    static QFont font();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

} // namespace moravel
