#pragma once
// The desktop's saved games: each slot is a file in a cloud folder (slot_file.h), which a sync
// tool may carry to another computer. Opening a slot reads the versions of it that the folder
// holds (the sync tool's conflict copies too; the own file and the newest copies, 64 in all), one
// at a time, and keeps the one the strategy picks; a version whose played time is ahead of the
// clock by more than a day ranks last. Commits replace the slot's own file whole, and first clear
// away the temporaries that killed saves left. File work runs on a worker thread of the client's
// own; every completion comes back through the main-thread queue, and none arrives once the
// client is gone.
//
// A version that is cut short, edited by hand or larger than any slot is logged and passed over;
// when no sound version is left, the open still succeeds (so a save can mend the slot) and
// reading it fails.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/lifetime.h"
#include "engine/main_thread.h"
#include "seams/saved_games.h"

namespace eng {

class FolderSavedGames final : public SavedGamesClient {
  public:
    FolderSavedGames(MainThreadQueue& main_thread, std::filesystem::path folder);
    ~FolderSavedGames() override;  // finishes what was asked, so no commit is cut off
    FolderSavedGames(const FolderSavedGames&) = delete;
    FolderSavedGames& operator=(const FolderSavedGames&) = delete;

    void set_debug_log(bool enabled) override { debug_log_ = enabled; }
    void open_with_automatic_conflict_resolution(std::string_view filename, DataSource source,
                                                 ConflictStrategy strategy, Opened done) override;
    void commit_update(const SavedGameMetadata& opened, const SavedGameUpdate& update, Bytes data,
                       Opened done) override;
    void read_binary_data(const SavedGameMetadata& opened, Read done) override;
    void show_select_ui(const SelectUiOptions& options, Selected done) override;
    void delete_saved_game(const SavedGameMetadata& slot) override;

    // The slots in the folder, newest first, each as its winning version (longest played time).
    // At most the newest 256 slot files are read.
    void list_slots(std::function<void(std::vector<SavedGameMetadata>)> done);

    // Draws the service's own list; the program installs it once it has a screen. It answers
    // through `done` and deletes through delete_saved_game. Without one the list is logged and
    // the screen counts as closed.
    using SelectScreen =
        std::function<void(const SelectUiOptions&, std::vector<SavedGameMetadata>, Selected done)>;
    SelectScreen select_screen;

    // Blocks until the worker has nothing queued or running, at most `limit`; false when it
    // still had work. What it finished is then waiting in the main-thread queue.
    bool wait_idle(std::chrono::milliseconds limit);
    const std::filesystem::path& folder() const { return folder_; }

  private:
    struct Version {
        std::filesystem::path path;  // empty: never written
        bool damaged = false;
    };
    void run(std::function<void()> job);
    void work();
    // Without threads the queued jobs run here, on the frame loop, in order.
    void run_queued();

    MainThreadQueue* main_thread_;
    std::filesystem::path folder_;
    bool debug_log_ = false;
    std::map<std::string, Version, std::less<>> opened_;  // main thread only

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    Lifetime life_;
    std::thread worker_;  // last: started once everything above exists
};

// The cloud folder: the --cloud-dir value, else $TESSAROO_CLOUD_DIR, else <data>/cloud. An empty
// value is refused (nullopt with `error`), never read as the default.
std::optional<std::filesystem::path> resolve_cloud_dir(const std::optional<std::string>& option,
                                                       const char* env_var,
                                                       const std::filesystem::path& data_dir,
                                                       std::string& error);

}  // namespace eng
