#pragma once

#include "app/toolbar/WindowToolbar.h"

namespace moravel {

class FilterField;
class PlayerSession;

// Where the window toolbar meets the session: the switches show grouping as the list applies
// it (by the choice and the sort) and whether the destinations show; the filter field shows
// the session's filter and follows its focus requests, and every edit sets the filter. The
// connections go with the view. Main thread.
namespace ToolbarBinding {

WindowToolbar::Value value(const PlayerSession &session);

void bind(PlayerSession &session, FilterField &filter);
// The toolbar with its filter field.
void bind(PlayerSession &session, WindowToolbar &toolbar);

} // namespace ToolbarBinding

} // namespace moravel
