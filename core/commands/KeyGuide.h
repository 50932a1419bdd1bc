#pragma once

#include "core/commands/KeyBindings.h"

#include <QString>

#include <vector>

namespace moravel {

// The short overview of the most used keys, shown at the first start and from the menu. It
// always shows the keys as currently bound.
namespace KeyGuide {

struct Row {
    QString title;
    std::vector<QString> ids; // action ids whose keys the row shows, in order
    bool isRun = false;       // the ids are the two ends of a numbered run

    friend bool operator==(const Row &, const Row &) = default;
};

struct Section {
    QString title;
    std::vector<Row> rows;

    friend bool operator==(const Section &, const Section &) = default;
};

// "Listen", "Sort" and "Find"; built once, on first use, from any thread.
const std::vector<Section> &sections();

// The row's keys column: the first stroke of each id, joined by " / ", or by " – " for a run
// whose two ends both have keys; "Not set" when none has any.
QString keysText(const Row &row, const KeyBindings &bindings);

} // namespace KeyGuide
} // namespace moravel
