#pragma once

namespace moravel {

// How the painted controls present themselves to assistive technology: section labels and
// keycaps as static text named by their text, the value slider as one adjustable element.
namespace ControlAccessibility {

// Registers the controls' accessibility once per process; each control calls it when made.
void install();

} // namespace ControlAccessibility

} // namespace moravel
