#include "host/desktop/folder_saved_games.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

#include "engine/log.h"
#include "engine/portable.h"
#include "host/desktop/slot_file.h"
#include "host/files/read_file.h"
#include "host/files/replace_file.h"

namespace eng {
namespace fs = std::filesystem;

namespace {
using std::chrono::milliseconds;

// Null with `error` on a file that cannot be read or is no sound slot.
std::optional<SlotFile> ReadSlot(const fs::path& path, std::string& error) {
    // The cloud folder is named from outside, and a sync tool fills it: a FIFO or a device in
    // it is passed over, not waited on.
    const FileRead read = read_regular_file(path, {.max_bytes = kSlotFileLimit});
    if (!read) {
        error = read.problem == FileRead::Problem::too_large ? "larger than any slot" : read.reason;
        return std::nullopt;
    }
    return parse_slot_file(read.data(), error);
}

SavedGameMetadata MetadataOf(const SlotFile& slot) {
    SavedGameMetadata m;
    m.filename = slot.name;
    m.description = slot.description;
    m.total_time_played = slot.played;
    m.last_modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(slot.modified));
    return m;
}

struct Found {
    fs::path path;
    SlotFile slot;
};

// Every file in the folder that parses as a slot; the broken ones are logged and listed apart.
// False when the folder cannot be read.
bool Scan(const fs::path& folder, const std::function<bool(std::string_view)>& wanted,
          std::vector<Found>& sound, std::vector<fs::path>& damaged) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::directory_iterator it(folder, ec), end;
    if (ec) {
        log_warning("Cloud save: cannot read the folder " + folder.string() + ": " + ec.message());
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            log_warning("Cloud save: cannot read the folder " + folder.string() + ": " +
                        ec.message());
            return false;
        }
        const std::string name = it->path().filename().string();
        if (!wanted(name) || !it->is_regular_file(ec)) continue;
        std::string error;
        if (auto slot = ReadSlot(it->path(), error)) {
            sound.push_back({it->path(), std::move(*slot)});
        } else {
            log_warning("Cloud save: " + it->path().string() + " is no sound slot (" + error +
                        "); passed over");
            damaged.push_back(it->path());
        }
    }
    return true;
}

// The version a strategy keeps. Ties go to the later save, then to the slot's own file.
const Found* Pick(const std::vector<Found>& versions, ConflictStrategy strategy,
                  std::string_view own_file) {
    const Found* best = nullptr;
    auto key = [&](const Found& f) {
        const bool own = f.path.filename() == own_file;
        switch (strategy) {
            case ConflictStrategy::use_most_recently_saved:
                return std::tuple(f.slot.modified, f.slot.played, own);
            case ConflictStrategy::use_original:
                return std::tuple(milliseconds(own ? 1 : 0), f.slot.played, own);
            default:
                return std::tuple(f.slot.played, f.slot.modified, own);
        }
    };
    for (const Found& f : versions)
        if (!best || key(*best) < key(f)) best = &f;
    return best;
}
}  // namespace

FolderSavedGames::FolderSavedGames(MainThreadQueue& main_thread, fs::path folder)
    : main_thread_(&main_thread), folder_(std::move(folder)) {
    if (kThreads) worker_ = std::thread([this] { work(); });
}

FolderSavedGames::~FolderSavedGames() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
    else
        run_queued();
}

void FolderSavedGames::run(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    if (!kThreads) {
        main_thread_->post(life_.guard([this] { run_queued(); }));
        return;
    }
    wake_.notify_one();
}

void FolderSavedGames::run_queued() {
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

void FolderSavedGames::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and everything asked is done
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
}

bool FolderSavedGames::wait_idle(milliseconds limit) {
    if (!kThreads) run_queued();
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, limit, [this] { return jobs_.empty() && !busy_; });
}

void FolderSavedGames::open_with_automatic_conflict_resolution(std::string_view filename,
                                                               DataSource,
                                                               ConflictStrategy strategy,
                                                               Opened done) {
    auto deliver = life_.guard(
        [this, done = std::move(done)](SavedGameStatus status, SavedGameMetadata m, Version v) {
            if (status == SavedGameStatus::success) opened_[m.filename] = std::move(v);
            if (done) done(status, std::move(m));
        });
    const std::string name(filename);
    if (!valid_slot_name(name) || strategy == ConflictStrategy::use_unmerged) {
        log_warning("Cloud save: cannot open the slot '" + name +
                    (strategy == ConflictStrategy::use_unmerged
                         ? "': conflicts are settled here, never handed back"
                         : "': not a name a slot file can have"));
        main_thread_->post([deliver]() mutable {
            deliver(SavedGameStatus::bad_input, SavedGameMetadata{}, Version{});
        });
        return;
    }
    run([this, name, strategy, deliver]() mutable {
        std::vector<Found> sound;
        std::vector<fs::path> damaged;
        const std::string own = slot_file_name(name);
        const bool read = Scan(
            folder_, [&](std::string_view f) { return is_slot_version_name(f, name); }, sound,
            damaged);
        // Another slot whose name begins like this one is no version of it.
        std::erase_if(sound, [&](const Found& f) { return f.slot.name != name; });
        SavedGameStatus status = read ? SavedGameStatus::success : SavedGameStatus::internal_error;
        SavedGameMetadata m;
        Version v;
        if (const Found* f = Pick(sound, strategy, own)) {
            m = MetadataOf(f->slot);
            v.path = f->path;
            if (sound.size() > 1 && debug_log_)
                log_info("Cloud save: " + std::to_string(sound.size()) + " versions of " + name +
                         ", kept " + f->path.filename().string());
        } else if (!damaged.empty()) {
            v.path = damaged.front();
            v.damaged = true;
        }
        m.filename = name;
        m.is_open = read;
        main_thread_->post([deliver, status, m = std::move(m), v = std::move(v)]() mutable {
            deliver(status, std::move(m), std::move(v));
        });
    });
}

void FolderSavedGames::commit_update(const SavedGameMetadata& opened, const SavedGameUpdate& update,
                                     Bytes data, Opened done) {
    auto deliver =
        life_.guard([done = std::move(done)](SavedGameStatus status, SavedGameMetadata m) {
            if (done) done(status, std::move(m));
        });
    if (!opened.is_open || !opened_.contains(opened.filename) || data.size() > kSlotPayloadLimit) {
        log_warning("Cloud save: commit to '" + opened.filename +
                    "' refused: not opened, or more than a slot holds");
        main_thread_->post(
            [deliver]() mutable { deliver(SavedGameStatus::bad_input, SavedGameMetadata{}); });
        return;
    }
    SlotFile slot{.name = opened.filename,
                  .description = update.description.value_or(opened.description),
                  .played = update.played_time.value_or(opened.total_time_played),
                  .payload = std::move(data)};
    if (slot.description.size() > kSlotDescriptionLimit)
        slot.description.resize(kSlotDescriptionLimit);
    run([this, slot = std::move(slot), deliver]() mutable {
        slot.modified = std::chrono::duration_cast<milliseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        std::string error;
        std::error_code ec;
        fs::create_directories(folder_, ec);
        auto file = ReplaceFile::begin(folder_ / slot_file_name(slot.name), error);
        SavedGameStatus status = SavedGameStatus::success;
        if (!file || !file->commit(format_slot_file(slot), error)) {
            log_warning("Cloud save: " + error);
            status = SavedGameStatus::internal_error;
        }
        SavedGameMetadata m = MetadataOf(slot);
        m.is_open = status == SavedGameStatus::success;
        main_thread_->post(
            [deliver, status, m = std::move(m)]() mutable { deliver(status, std::move(m)); });
    });
}

void FolderSavedGames::read_binary_data(const SavedGameMetadata& opened, Read done) {
    auto deliver = life_.guard([done = std::move(done)](SavedGameStatus status, Bytes bytes) {
        if (done) done(status, std::move(bytes));
    });
    auto it = opened_.find(opened.filename);
    if (!opened.is_open || it == opened_.end()) {
        main_thread_->post([deliver]() mutable { deliver(SavedGameStatus::bad_input, Bytes{}); });
        return;
    }
    run([this, v = it->second, name = opened.filename, deliver]() mutable {
        SavedGameStatus status = SavedGameStatus::success;
        Bytes payload;
        if (v.damaged) {
            status = SavedGameStatus::internal_error;
        } else if (!v.path.empty()) {
            std::string error;
            auto slot = ReadSlot(v.path, error);
            if (slot && slot->name == name) {
                payload = std::move(slot->payload);
            } else {
                log_warning("Cloud save: " + v.path.string() + " is no sound slot (" +
                            (slot ? "another slot's" : error) + ")");
                status = SavedGameStatus::internal_error;
            }
        }
        main_thread_->post([deliver, status, payload = std::move(payload)]() mutable {
            deliver(status, std::move(payload));
        });
    });
}

void FolderSavedGames::list_slots(std::function<void(std::vector<SavedGameMetadata>)> done) {
    auto deliver = life_.guard([done = std::move(done)](std::vector<SavedGameMetadata> slots) {
        if (done) done(std::move(slots));
    });
    run([this, deliver]() mutable {
        std::vector<Found> sound;
        std::vector<fs::path> damaged;
        Scan(folder_, is_slot_file_name, sound, damaged);
        std::map<std::string, const Found*> winners;
        for (const Found& f : sound) {
            if (!is_slot_version_name(f.path.filename().string(), f.slot.name)) continue;
            const Found*& w = winners[f.slot.name];
            if (!w || std::tuple(w->slot.played, w->slot.modified) <
                          std::tuple(f.slot.played, f.slot.modified))
                w = &f;
        }
        std::vector<SavedGameMetadata> slots;
        for (const auto& [name, f] : winners)
            slots.push_back(MetadataOf(f->slot));
        std::stable_sort(slots.begin(), slots.end(), [](const auto& a, const auto& b) {
            return a.last_modified > b.last_modified;
        });
        main_thread_->post(
            [deliver, slots = std::move(slots)]() mutable { deliver(std::move(slots)); });
    });
}

void FolderSavedGames::show_select_ui(const SelectUiOptions& options, Selected done) {
    list_slots(life_.guard(
        [this, options, done = std::move(done)](std::vector<SavedGameMetadata> slots) mutable {
            if (slots.size() > static_cast<std::size_t>(std::max(options.max_displayed, 0)))
                slots.resize(static_cast<std::size_t>(std::max(options.max_displayed, 0)));
            if (select_screen) return select_screen(options, std::move(slots), std::move(done));
            log_info("Cloud save: " + options.title + ": " + std::to_string(slots.size()) +
                     " saved games in " + folder_.string());
            if (done) done(SelectUiStatus::user_closed_ui, {});
        }));
}

void FolderSavedGames::delete_saved_game(const SavedGameMetadata& slot) {
    if (!valid_slot_name(slot.filename)) {
        log_warning("Cloud save: cannot delete '" + slot.filename + "': not a slot's name");
        return;
    }
    opened_.erase(slot.filename);
    // Every version goes, or a conflict copy would bring the slot back.
    run([this, name = slot.filename] {
        std::vector<Found> sound;
        std::vector<fs::path> damaged;
        Scan(
            folder_, [&](std::string_view f) { return is_slot_version_name(f, name); }, sound,
            damaged);
        for (const Found& f : sound) {
            std::error_code ec;
            if (f.slot.name == name && !fs::remove(f.path, ec) && ec)
                log_warning("Cloud save: cannot delete " + f.path.string() + ": " + ec.message());
        }
    });
}

std::optional<fs::path> resolve_cloud_dir(const std::optional<std::string>& option,
                                          const char* env_var, const fs::path& data_dir,
                                          std::string& error) {
    if (option) {
        if (option->empty()) {
            error = "--cloud-dir is empty; name a folder, or leave the option out";
            return std::nullopt;
        }
        return fs::path(*option);
    }
    if (const char* env = env_var ? std::getenv(env_var) : nullptr) {
        if (!*env) {
            error = std::string(env_var) + " is set but empty; name a folder, or unset it";
            return std::nullopt;
        }
        return fs::path(env);
    }
    if (data_dir.empty()) {
        error = "no data folder to keep the cloud folder in";
        return std::nullopt;
    }
    return data_dir / "cloud";
}

}  // namespace eng
