// The size the editor's window had when it was last left: a line "WxH" in
// editor-window in the settings folder, so that the next editor opens at it.
#pragma once

#include <filesystem>
#include <optional>

#include "base/ViewSize.h"

namespace umbra {

// The editor's size when nothing is kept: every module's controls fit
// beside its preview.
constexpr ViewSize kEditorDefaultSize{900, 560};

// The size kept in `configDir`; nothing when there is none, or the file is
// no regular file, is larger than a line, or holds no size.
std::optional<ViewSize> load_editor_window_size(const std::filesystem::path& configDir);
// Keeps `size`, replacing the file at once; false when it cannot (the
// editor goes on: a lost size is no lost setting).
bool save_editor_window_size(const std::filesystem::path& configDir, ViewSize size);

}  // namespace umbra
