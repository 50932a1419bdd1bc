# Most of a unit's compile time goes to reading the standard library and Qt (and GoogleTest in
# the tests), more than to the unit's own code: they are read once per build, into precompiled
# headers that the targets with the same compile definitions share. A target may only reuse
# another's when it defines at least what that one defined, so each group has its own.
set(MORAVEL_PRECOMPILED_CORE
  <algorithm> <atomic> <chrono> <cmath> <functional> <map> <memory> <optional> <set> <string>
  <vector>
  <QDir> <QFile> <QFileInfo> <QHash> <QObject> <QString> <QStringList> <QUrl> <QVariant>)
set(MORAVEL_PRECOMPILED_WIDGETS ${MORAVEL_PRECOMPILED_CORE}
  <QApplication> <QImage> <QLabel> <QPainter> <QWidget>)
