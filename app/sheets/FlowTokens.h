#pragma once

#include "core/tags/RenamePattern.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>

namespace moravel {

// One rename token as a small chip: the token text verbatim ("{albumartist}") in
// `Theme::mono11Medium`, `Theme::inkMuted`, 4 points either side and 20 high, on a
// `Theme::surface` rounded rectangle (corner radius 4) bordered `Theme::line`. Its tooltip is
// "Add " and the field's label in lower case. It never takes keyboard focus, so a click leaves
// the text cursor in the pattern field; no hover or selected look.
class TokenChip : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int chipHeight = 20;
    static constexpr int padding = 4;
    static constexpr qreal cornerRadius = 4;

    explicit TokenChip(const RenamePattern::Token &token, QWidget *parent = nullptr);

    // "Add album artist".
    static QString tooltip(const RenamePattern::Token &token);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The row of token chips under the rename sheet's pattern field, one per rename token in token
// order, wrapped by a `WrappingStack` 4 points apart. A chip's click hands its token text to
// `insert`. Holds no state.
class FlowTokens : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal spacing = 4;

    explicit FlowTokens(std::function<void(const QString &token)> insert, QWidget *parent = nullptr);

    // The chip of a token text, for tests.
    TokenChip *chip(const QString &token) const;
};

} // namespace moravel
