#pragma once
// Where the game keeps its files on this machine, and safe names inside that folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// Whose folder it is: the game hands these down.
struct DataDirSpec {
    std::string app_folder;  // a plain name: $XDG_DATA_HOME/<app_folder>
    std::string env_var;     // names the whole folder, above the XDG rules
};

// Why the folder named by --data-dir or $<env_var> cannot be used, or nullopt. An empty name
// (what a script passes for an unset variable) is an error, not "use the default": the default
// is the player's own folder. Check this before resolve_data_dir.
std::optional<std::string> named_data_dir_error(const DataDirSpec& spec,
                                                const std::optional<std::string>& cli_override);

// The first of: the --data-dir value, $<env_var>, $XDG_DATA_HOME/<app_folder> (only when
// absolute), $HOME/.local/share/<app_folder>, private_temp_dir. The folder is created; if that
// fails a warning is logged and the path is still returned, so the stores that use it fall back on
// their own. An empty --data-dir or $<env_var>, or a temporary folder refused, gives an empty path
// and a warning.
std::filesystem::path resolve_data_dir(const DataDirSpec& spec,
                                       std::optional<std::string> cli_override);

// The folder for the game's files when no home is known: <temp>/<app_folder>-<uid>, made 0700.
// The temporary folder is everyone's, so it is used only when it is a real folder that belongs to
// this user, and closed to others if it was open to them. Anything else gives an empty path and
// a warning that says why; the game then keeps nothing, as it does with no folder at all.
std::filesystem::path private_temp_dir(const std::filesystem::path& temp,
                                       std::string_view app_folder);

// dir/name for a plain file name. A name that is empty or could reach outside the folder
// ('/', '\\', "..") gives an empty path and a warning; an empty folder gives an empty path.
std::filesystem::path data_file(const std::filesystem::path& dir, std::string_view name);

// Keeps a second copy of the game off a data folder while this one uses it: an advisory lock on
// "<dir>/<file_name>" that the system lets go of when the process ends, however it ends. A
// folder where no lock file can be made is not locked; nothing can be written there anyway. A
// link, a FIFO or a file shared with another name at that place is never written through.
class DataDirLock {
  public:
    DataDirLock(const std::filesystem::path& dir, std::string_view file_name);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    // Another copy holds the folder; why() names it and says what to do.
    bool taken() const { return taken_; }
    const std::string& why() const { return why_; }

  private:
    int fd_ = -1;
    bool taken_ = false;
    std::string why_;
};

}  // namespace eng
