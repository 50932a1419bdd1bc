#pragma once

#include "app/settings/SettingsControls.h"

#include <QAbstractButton>
#include <QString>

#include <stdexcept>

namespace moravel::test {

// The segment of a picker that reads `title`; throws when there is none.
inline QAbstractButton &segmentTitled(SegmentedPickerBase &picker, const QString &title)
{
    for (QAbstractButton *segment : picker.segments())
        if (segment->text() == title)
            return *segment;
    throw std::runtime_error("no segment " + title.toStdString());
}

} // namespace moravel::test
