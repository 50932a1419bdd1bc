#pragma once

#include "session/SessionPrompts.h"

namespace moravel {

// A user who answers no prompt: benchmarks measure the session, never a dialog.
class NoPrompts final : public SessionPrompts {
public:
    std::optional<QUrl> chooseFolder(const FolderPanel &) override { return std::nullopt; }
    std::vector<QUrl> chooseItems(const OpenPanel &) override { return {}; }
    std::optional<OpenMode> askAddOrReplace(const AddOrReplaceAlert &) override { return std::nullopt; }
};

} // namespace moravel
