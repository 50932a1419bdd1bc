#pragma once

#include <QDateTime>

namespace moravel::test {

// The moment `secondsSince1970` seconds after the start of 1970, in UTC and to the millisecond:
// a stored time that reads the same on every machine.
inline QDateTime utcMoment(double secondsSince1970)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(secondsSince1970 * 1000), Qt::UTC);
}

} // namespace moravel::test
