#pragma once

#include "app/look/Theme.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace moravel {

// Stands in the place of a view that is not built yet: its name, quietly, in a dashed frame,
// so that the window's structure shows. The widget's object name is the view's name.
class PlaceholderView : public QWidget {
    Q_OBJECT

public:
    explicit PlaceholderView(const QString &viewName, QWidget *parent = nullptr);

    QString viewName() const { return objectName(); }
    // A second, smaller line under the name (plain text).
    void setNote(const QString &note);
    // The colour behind it, where its place has one of its own.
    void setFill(ThemeColour fill);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_note;
    std::optional<ThemeColour> m_fill;
};

} // namespace moravel
