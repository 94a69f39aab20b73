#pragma once
// Seam to the game services' saved games: named slots of bytes with a description and a played
// time. A slot is opened first (which settles conflicts between versions of it), then read or
// committed through the metadata the open handed back. Sign-in belongs to GameServices. Every
// completion is posted to the main-thread queue, never run inside the call that asked.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lifetime.h"
#include "engine/main_thread.h"

namespace eng {

using Bytes = std::vector<std::uint8_t>;

// Only success is success.
enum class SavedGameStatus { success, timeout, internal_error, authentication_error, bad_input };
enum class SelectUiStatus {
    saved_game_selected,
    user_closed_ui,
    timeout,
    internal_error,
    authentication_error,
    bad_input
};

enum class DataSource { read_cache_or_network, read_network_only };
// Which version wins when the service holds several of one slot.
enum class ConflictStrategy {
    use_longest_playtime,
    use_most_recently_saved,
    use_original,
    use_unmerged
};

struct SavedGameMetadata {
    std::string filename;
    std::string description;
    std::chrono::milliseconds total_time_played{0};
    std::chrono::system_clock::time_point last_modified{};
    bool is_open = false;  // handed back by an open; reads and commits need it
    // Handed back by an open that chose this version among several sound ones.
    bool conflict_resolved = false;
};

// A played time ahead of the local clock by more than this came from a computer whose clock is
// wrong: the game's played time counts saves up from what the slot held (at worst a clock
// reading, from before saves were counted), so it never runs ahead of the clock. Such a version
// is ranked below every other and carried into no later save.
inline constexpr std::chrono::hours kPlayedTimeSuspectAhead{24};
inline bool played_time_suspect(std::chrono::milliseconds played,
                                std::chrono::system_clock::time_point now) {
    return played > std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) +
                        kPlayedTimeSuspectAhead;
}

// What a commit changes besides the bytes; an unset field keeps its value.
struct SavedGameUpdate {
    std::optional<std::chrono::milliseconds> played_time;
    std::optional<std::string> description;
};

struct SelectUiOptions {
    std::string title;
    int max_displayed = 5;
    bool allow_create = false;
    bool allow_delete = true;
};

class SavedGamesClient {
  public:
    using Opened = std::function<void(SavedGameStatus, SavedGameMetadata)>;
    using Read = std::function<void(SavedGameStatus, Bytes)>;
    using Selected = std::function<void(SelectUiStatus, SavedGameMetadata)>;

    virtual ~SavedGamesClient() = default;
    virtual void set_debug_log(bool enabled) = 0;
    // A slot never written opens too, empty.
    virtual void open_with_automatic_conflict_resolution(std::string_view filename,
                                                         DataSource source,
                                                         ConflictStrategy strategy,
                                                         Opened done) = 0;
    virtual void commit_update(const SavedGameMetadata& opened, const SavedGameUpdate& update,
                               Bytes data, Opened done) = 0;
    virtual void read_binary_data(const SavedGameMetadata& opened, Read done) = 0;
    // The service's own list of slots.
    virtual void show_select_ui(const SelectUiOptions& options, Selected done) = 0;
    virtual void delete_saved_game(const SavedGameMetadata& slot) = 0;
};

// Takes every request and answers none: a save or load that stays under way.
class UnansweredSavedGames final : public SavedGamesClient {
  public:
    void set_debug_log(bool) override {}
    void open_with_automatic_conflict_resolution(std::string_view, DataSource, ConflictStrategy,
                                                 Opened) override {}
    void commit_update(const SavedGameMetadata&, const SavedGameUpdate&, Bytes, Opened) override {}
    void read_binary_data(const SavedGameMetadata&, Read) override {}
    void show_select_ui(const SelectUiOptions&, Selected) override {}
    void delete_saved_game(const SavedGameMetadata&) override {}
};

// Keeps slots in memory and records every call. Each operation answers with its status field
// (success unless a test says otherwise); reads and commits of metadata that no open handed back
// fail with bad_input, as the service's do.
class RecordingSavedGames final : public SavedGamesClient {
  public:
    explicit RecordingSavedGames(MainThreadQueue& main_thread) : main_thread_(&main_thread) {}

    void set_debug_log(bool enabled) override { debug_log = enabled; }
    void open_with_automatic_conflict_resolution(std::string_view filename, DataSource source,
                                                 ConflictStrategy strategy, Opened done) override;
    void commit_update(const SavedGameMetadata& opened, const SavedGameUpdate& update, Bytes data,
                       Opened done) override;
    void read_binary_data(const SavedGameMetadata& opened, Read done) override;
    void show_select_ui(const SelectUiOptions& options, Selected done) override;
    void delete_saved_game(const SavedGameMetadata& slot) override;

    struct Slot {
        SavedGameMetadata metadata;
        Bytes data;
    };
    std::map<std::string, Slot, std::less<>> slots;

    SavedGameStatus open_status = SavedGameStatus::success;
    SavedGameStatus commit_status = SavedGameStatus::success;
    SavedGameStatus read_status = SavedGameStatus::success;
    SelectUiStatus select_status = SelectUiStatus::user_closed_ui;

    struct Open {
        std::string filename;
        DataSource source;
        ConflictStrategy strategy;
    };
    std::optional<bool> debug_log;
    std::vector<Open> opens;
    std::vector<SavedGameUpdate> commits;
    int reads = 0;
    std::vector<SelectUiOptions> select_uis;
    std::vector<std::string> deletes;

  private:
    template <class F>
    void answer(F fn) {
        main_thread_->post(life_.guard(std::move(fn)));
    }
    MainThreadQueue* main_thread_;
    Lifetime life_;
};

// The bytes of a text, and the text of bytes, as slots carry them (UTF-8, nothing added).
Bytes to_bytes(std::string_view text);
std::string to_text(const Bytes& bytes);

}  // namespace eng
