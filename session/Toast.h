#pragma once

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace moravel {

// One message of the toast centre: a title, an optional quieter second line, the progress of a
// job that is still running, and whether it offers Undo or reports a failure.
struct Toast {
    QUuid id;
    QString title;
    std::optional<QString> detail;
    // The fraction done, 0 to 1, while the job runs; none once it is finished.
    std::optional<double> progress;
    // Shows the Undo button: the toast offers Undo and its step is still the newest.
    bool canUndo = false;
    bool isWarning = false;
    // The serial of the history step the Undo belongs to (SessionHistory); none for a toast
    // that offers no Undo, or whose centre follows no history.
    std::optional<std::uint64_t> undoStep = std::nullopt;

    bool isRunning() const { return progress.has_value(); }

    friend bool operator==(const Toast &, const Toast &) = default;
};

// What an update changes; what is not given stays, except the progress, which is always
// replaced (none finishes the toast).
struct ToastChange {
    std::optional<QString> title = std::nullopt;
    // Not given: the detail stays; given as none: it is cleared; given with a text: replaced.
    std::optional<std::optional<QString>> detail = std::nullopt;
    std::optional<double> progress = std::nullopt;
    std::optional<bool> canUndo = std::nullopt;
    std::optional<bool> isWarning = std::nullopt;
};

} // namespace moravel
