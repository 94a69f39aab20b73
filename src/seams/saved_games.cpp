/*
 * Imitates a saved-game service in memory: requests are recorded at once, while results are worked
 * out later, in callbacks posted through answer. A caller opens a slot, then passes the metadata
 * it received to a read or a commit, which finds the slot by filename. Deleting is the exception:
 * it takes effect inside the call and reports nothing.
 */
#include "seams/saved_games.h"

#include <utility>

namespace eng {

void RecordingSavedGames::open_with_automatic_conflict_resolution(std::string_view filename,
                                                                  DataSource source,
                                                                  ConflictStrategy strategy,
                                                                  Opened done) {
    opens.push_back({std::string(filename), source, strategy});
    // The status is copied now, so changing open_status later does not alter an answer still
    // queued. The slot is looked up only when the callback runs, so it shows commits that ran in
    // between. The name is copied because the view may not outlive the call.
    answer([this, name = std::string(filename), status = open_status, done = std::move(done)] {
        if (status != SavedGameStatus::success) {
            if (done) done(status, {});
            return;
        }
        // Opening adds no slot; a name never written gets fresh metadata.
        auto it = slots.find(name);
        SavedGameMetadata opened;
        if (it != slots.end()) opened = it->second.metadata;
        opened.filename = name;
        opened.is_open = true;
        if (done) done(SavedGameStatus::success, opened);
    });
}

void RecordingSavedGames::commit_update(const SavedGameMetadata& opened,
                                        const SavedGameUpdate& update, Bytes data, Opened done) {
    commits.push_back(update);
    answer([this, opened, update, data = std::move(data), status = commit_status,
            done = std::move(done)]() mutable {
        if (!opened.is_open) status = SavedGameStatus::bad_input;
        if (status != SavedGameStatus::success) {
            if (done) done(status, {});
            return;
        }
        // Creates the slot on its first commit, or again if it was deleted after the open; fields
        // the update leaves unset then hold their defaults.
        Slot& slot = slots[opened.filename];
        slot.metadata.filename = opened.filename;
        if (update.played_time) slot.metadata.total_time_played = *update.played_time;
        if (update.description) slot.metadata.description = *update.description;
        slot.metadata.last_modified = std::chrono::system_clock::now();
        slot.data = std::move(data);
        if (done) done(SavedGameStatus::success, slot.metadata);
    });
}

void RecordingSavedGames::read_binary_data(const SavedGameMetadata& opened, Read done) {
    ++reads;
    answer([this, opened, status = read_status, done = std::move(done)]() mutable {
        // Metadata that is not open gives bad_input whatever read_status says.
        if (!opened.is_open) status = SavedGameStatus::bad_input;
        if (!done) return;
        if (status != SavedGameStatus::success) return done(status, {});
        auto it = slots.find(opened.filename);
        // A slot opened but never committed reads as a success with no bytes.
        done(SavedGameStatus::success, it != slots.end() ? it->second.data : Bytes{});
    });
}

void RecordingSavedGames::show_select_ui(const SelectUiOptions& options, Selected done) {
    select_uis.push_back(options);
    answer([status = select_status, done = std::move(done)] {
        if (done) done(status, {});
    });
}

void RecordingSavedGames::delete_saved_game(const SavedGameMetadata& slot) {
    deletes.push_back(slot.filename);
    slots.erase(slot.filename);
}

Bytes to_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string to_text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace eng
