#pragma once

#include "app/look/QuietButton.h"

namespace moravel {

// A quiet button in the transport row (previous, next): looks and behaves exactly as one.
class TransportButton : public QuietButton {
    Q_OBJECT

public:
    using QuietButton::QuietButton;
};

} // namespace moravel
