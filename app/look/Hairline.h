#pragma once

#include <QWidget>

namespace moravel {

// A one-point separator in `Theme::line`, as wide as its place.
class Hairline : public QWidget {
    Q_OBJECT

public:
    explicit Hairline(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The same, one point wide and as high as its place.
class VerticalHairline : public QWidget {
    Q_OBJECT

public:
    explicit VerticalHairline(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace moravel
