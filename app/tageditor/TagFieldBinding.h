#pragma once

#include "core/tags/TagField.h"

namespace moravel {

class RatingPicker;
class TagEditor;
class TagTextField;

// The two-way binding of a field's control to the editor: the control shows the field's text
// and mixed mark whenever the edits or the sheet change, and what the user types or picks
// becomes the field's edit. The connections end with either side.
void bindField(TagTextField &field, TagEditor &editor, TagField tagField);
void bindRating(RatingPicker &picker, TagEditor &editor);

} // namespace moravel
