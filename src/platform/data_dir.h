#pragma once
// Where the game keeps its files on this machine, and safe names inside that folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// Why the folder named by --data-dir or $TESSAROO_DATA_DIR cannot be used, or nullopt. An empty
// name (what a script passes for an unset variable) is an error, not "use the default": the
// default is the player's own folder. Check this before resolve_data_dir.
std::optional<std::string> named_data_dir_error(const std::optional<std::string>& cli_override);

// The first of: the --data-dir value, $TESSAROO_DATA_DIR, $XDG_DATA_HOME/tessaroo (only when
// absolute), $HOME/.local/share/tessaroo. The folder is created; if that fails a warning is
// logged and the path is still returned, so the stores that use it fall back on their own.
// An empty --data-dir or $TESSAROO_DATA_DIR gives an empty path and a warning.
std::filesystem::path resolve_data_dir(std::optional<std::string> cli_override);

// dir/name for a plain file name. A name that is empty or could reach outside the folder
// ('/', '\\', "..") gives an empty path and a warning; an empty folder gives an empty path.
std::filesystem::path data_file(const std::filesystem::path& dir, std::string_view name);

}  // namespace eng
