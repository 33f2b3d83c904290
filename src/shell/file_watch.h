// Watching a file through inotify on its folder, so that an editor's save
// by rename, a delete and a re-create are all seen.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "shell/app.h"

namespace shell {

// Changes settle for this long before they are reported: a save in several
// writes is reported once.
inline constexpr int watch_settle_ms = 100;
// A file written without pause is still reported this often.
inline constexpr int watch_longest_settle_ms = 1000;

// A background thread blocks on the folder's events (no CPU while nothing
// happens) and calls `wake` once a change to the file has settled. When
// the folder cannot be watched, the watch never reports anything.
std::unique_ptr<FileWatch> watch_file(const std::filesystem::path& file, std::function<void()> wake);

}  // namespace shell
