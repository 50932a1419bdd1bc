/*
 * Ties a control to one editor field in both directions: a shared template pushes text and mixed
 * state into the control, and each public function adds the callback that carries input back.
 */
#include "app/tageditor/TagFieldBinding.h"

#include "app/tageditor/RatingPicker.h"
#include "app/tageditor/TagEditor.h"
#include "app/tageditor/TagTextField.h"

namespace moravel {

namespace {

template<typename Control>
void bind(Control &control, TagEditor &editor, TagField tagField)
{
    const auto show = [&control, &editor, tagField] { control.setValue(editor.text(tagField), editor.isMixed(tagField)); };
    // With the control as context object, Qt drops the connection when either side is destroyed,
    // so show never runs on a dead reference.
    QObject::connect(&editor, &TagEditor::editsChanged, &control, show);
    QObject::connect(&editor, &TagEditor::sheetChanged, &control, show);
    show();
}

} // namespace

void bindField(TagTextField &field, TagEditor &editor, TagField tagField)
{
    bind(field, editor, tagField);
    field.onEdit = [&editor, tagField](const QString &text) { editor.setText(tagField, text); };
}

void bindRating(RatingPicker &picker, TagEditor &editor)
{
    bind(picker, editor, TagField::rating);
    picker.onPick = [&editor](const QString &text) { editor.setText(TagField::rating, text); };
}

} // namespace moravel
