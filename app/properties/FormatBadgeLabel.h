#pragma once

#include "core/display/FormatBadge.h"

#include <QWidget>

namespace moravel {

// A track's format badge as a small chip ("FLAC 24/96" on a soft green fill, a cut-short file
// outlined in the danger colour), drawn as the track list draws its format column: the text in
// the monospaced 10-point semibold font, 5 points either side, 16 points high.
//
// Main thread.
class FormatBadgeLabel : public QWidget {
    Q_OBJECT

public:
    explicit FormatBadgeLabel(FormatBadge badge = {}, QWidget *parent = nullptr);

    void setBadge(const FormatBadge &badge);
    const FormatBadge &badge() const { return m_badge; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FormatBadge m_badge;
};

} // namespace moravel
