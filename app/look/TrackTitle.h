#pragma once

#include "app/look/Theme.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace moravel {

// A track title on one line, its trailing version part set apart: for "Intro (Extended Mix)"
// "Intro " in `Theme::ink` and "(Extended Mix)" in `Theme::inkMuted` at regular weight; a title
// without such a part is drawn whole in `Theme::ink`. The two runs are painted as plain text
// (tags are never read as markup); what does not fit is cut off at the end with an ellipsis,
// the version first. Clicks go through to what lies behind.
class TrackTitle : public QWidget {
    Q_OBJECT

public:
    explicit TrackTitle(const QFont &font, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    const QString &title() const { return m_title; }
    // The runs as split: the main part with its trailing space when a version follows, and the
    // version (empty for none).
    const QString &mainRun() const { return m_main; }
    const QString &versionRun() const { return m_version; }

    // The runs as they fit into `width` points: the version is shortened first, then the main
    // part (the version then goes).
    struct Fitted {
        QString main;
        QString version;
    };
    static Fitted fitted(const QString &main, const QString &version, const QFont &mainFont,
                         const QFont &versionFont, qreal width);

    QFont versionFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont m_font;
    QString m_title;
    QString m_main;
    QString m_version;
};

} // namespace moravel
