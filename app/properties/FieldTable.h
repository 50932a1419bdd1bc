#pragma once

#include "core/tags/TrackProperties.h"

#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;

namespace moravel {

// Name and value pairs in two columns: the name muted in a 160-point column, the value in ink
// taking the rest; long names and values wrap. A value can be selected with the mouse, and
// its context menu's one item "Copy" puts the whole value on the clipboard. An empty list
// draws nothing.
//
// Main thread.
class FieldTable : public QWidget {
    Q_OBJECT

public:
    static constexpr int nameWidth = 160;
    static constexpr int columnSpacing = 16;
    static constexpr int rowSpacing = 6;
    static constexpr int rowPadding = 2;

    explicit FieldTable(QWidget *parent = nullptr);

    // The rows, in the given order.
    void setFields(const std::vector<TrackProperties::Field> &fields);
    const std::vector<TrackProperties::Field> &fields() const { return m_fields; }

    // The value label of a row, for tests.
    QLabel *valueLabel(int row) const;
    QLabel *nameLabel(int row) const;

    // The "Copy" item: the clipboard holds the whole value as plain text and nothing else.
    static void copyValue(const QString &value);

private:
    void showMenu(QLabel *label, const QString &value, const QPoint &at);

    std::vector<TrackProperties::Field> m_fields;
    QGridLayout *m_grid;
    std::vector<QLabel *> m_names;
    std::vector<QLabel *> m_values;
};

} // namespace moravel
