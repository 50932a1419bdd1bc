/*
 * Builds a two-column grid of wrapping labels from a list of name and value pairs and lets the
 * user copy a value whole. setFields() throws the old labels away and makes a new pair for each
 * row, so a label pointer taken earlier is dead once the list changes. A value's context menu goes
 * through showMenu() to copyValue().
 */
#include "app/properties/FieldTable.h"

#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

namespace moravel {

FieldTable::FieldTable(QWidget *parent) : QWidget(parent), m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(columnSpacing);
    // The rows' own padding above and below makes up the rest of the space between them.
    m_grid->setVerticalSpacing(rowSpacing);
    m_grid->setColumnMinimumWidth(0, nameWidth);
    m_grid->setColumnStretch(1, 1);
}

void FieldTable::setFields(const std::vector<TrackProperties::Field> &fields)
{
    // An equal list keeps its labels, so a repeated call does not lose the user's text selection.
    if (fields == m_fields)
        return;
    m_fields = fields;
    // Deleting a label also takes it out of the grid, so the rows can be numbered from 0 again.
    for (QLabel *label : m_names)
        delete label;
    for (QLabel *label : m_values)
        delete label;
    m_names.clear();
    m_values.clear();
    int row = 0;
    for (const TrackProperties::Field &field : m_fields) {
        auto *name = new ThemedLabel(field.name, Theme::system13(), ThemeColour::inkMuted, this);
        name->setFixedWidth(nameWidth);
        name->setWordWrap(true);
        name->setContentsMargins(0, rowPadding, 0, rowPadding);
        name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto *value = new ThemedLabel(field.value, Theme::system13(), ThemeColour::ink, this);
        value->setWordWrap(true);
        value->setContentsMargins(0, rowPadding, 0, rowPadding);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        value->setContextMenuPolicy(Qt::CustomContextMenu);
        // Takes the width the table gives it (a long word does not widen the table) and is as
        // high as its wrapped text at that width.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        value->setSizePolicy(policy);
        // The connection ends with the label, and the lambda holds its own copy of the text.
        connect(value, &QLabel::customContextMenuRequested, this,
                [this, value, text = field.value](const QPoint &at) { showMenu(value, text, at); });
        m_grid->addWidget(name, row, 0, Qt::AlignLeft | Qt::AlignTop);
        m_grid->addWidget(value, row, 1, Qt::AlignTop);
        m_names.push_back(name);
        m_values.push_back(value);
        ++row;
    }
    updateGeometry();
}

QLabel *FieldTable::valueLabel(int row) const
{
    // The sign is tested before the cast, since -1 as a size_t would be a huge index. A row out of
    // range gives null.
    return row >= 0 && size_t(row) < m_values.size() ? m_values[size_t(row)] : nullptr;
}

QLabel *FieldTable::nameLabel(int row) const
{
    return row >= 0 && size_t(row) < m_names.size() ? m_names[size_t(row)] : nullptr;
}

void FieldTable::copyValue(const QString &value)
{
    // The clipboard takes ownership of the data, so it is not deleted here.
    auto *data = new QMimeData();
    data->setText(value);
    QGuiApplication::clipboard()->setMimeData(data);
}

void FieldTable::showMenu(QLabel *label, const QString &value, const QPoint &at)
{
    QMenu menu(label);
    menu.addAction(QStringLiteral("Copy"), [value] { copyValue(value); });
    menu.exec(label->mapToGlobal(at));
}

} // namespace moravel
