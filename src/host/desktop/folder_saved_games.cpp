/*
 * Keeps saved games as slot files in a folder that a sync tool may also fill, so one slot can
 * exist as its own file plus conflict copies. Public calls check their input, then queue the disk
 * work; jobs run one at a time in order, so an open asked for after a commit sees what it wrote.
 * Results are posted to the main thread's queue. A slot must be opened before it is read or
 * committed: opening ranks its versions and records the winner's path in opened_, which the jobs
 * themselves never touch.
 */
#include "host/desktop/folder_saved_games.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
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

// An open reads at most this many versions of a slot: its own file and the newest conflict
// copies. A sync tool gone wrong can leave thousands; the saves that matter are the newest.
constexpr std::size_t kVersionsRead = 64;
// The select screen's list reads at most this many slot files, the newest.
constexpr std::size_t kFilesListed = 256;
// A save writes its temporary in milliseconds: one this old is no write in progress.
constexpr auto kTemporaryStale = std::chrono::minutes(10);

// Null with `error` on a file that cannot be read or is no sound slot. Nothing past the limit is
// read, whatever the file has grown to.
std::optional<SlotFile> ReadSlot(const fs::path& path, std::string& error) {
    // The cloud folder is named from outside, and a sync tool fills it: a FIFO or a device in
    // it is passed over, not waited on.
    const FileRead read = read_regular_file(path, {.max_bytes = kSlotFileLimit});
    if (!read) {
        error = read.problem == FileRead::Problem::too_large
                    ? "larger than any slot (" + std::to_string(kSlotFileLimit) + " bytes)"
                    : read.reason;
        return std::nullopt;
    }
    return parse_slot_file(read.data(), error);
}

// Carries over only what the slot file holds. is_open and conflict_resolved are left for the
// caller to set, as they depend on how the slot was reached.
SavedGameMetadata MetadataOf(const SlotFile& slot) {
    SavedGameMetadata m;
    m.filename = slot.name;
    m.description = slot.description;
    m.total_time_played = slot.played;
    m.last_modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(slot.modified));
    return m;
}

// A sound version with the file it came from; Rank needs the file's name to tell the slot's own
// file from a conflict copy.
struct Found {
    fs::path path;
    SlotFile slot;
};

// The files in the folder whose names `wanted` takes: `own` (when there) first, then the newest
// by time and name, at most `limit`; those left out are counted in the log. False when the folder
// cannot be read.
bool List(const fs::path& folder, const std::function<bool(std::string_view)>& wanted,
          std::string_view own, std::size_t limit, std::vector<fs::path>& out) {
    // A failure to create the folder is not acted on: the iterator sets ec afresh, and that alone
    // decides whether the folder can be read.
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::directory_iterator it(folder, ec), end;
    struct Entry {
        bool own;
        fs::file_time_type time;
        std::string name;
    };
    std::vector<Entry> entries;
    // An error midway ends the loop with ec set, so a half-read folder counts as unreadable and
    // out gets no partial list.
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!wanted(name)) continue;
        // Trouble with a single file goes to its own error code and does not end the walk.
        std::error_code file_ec;
        if (!it->is_regular_file(file_ec)) continue;
        const auto time = it->last_write_time(file_ec);
        // A file whose time cannot be read is given the oldest time there is, so it is among the
        // first to fall past the limit, unless it is the slot's own.
        entries.push_back({name == own, file_ec ? fs::file_time_type::min() : time, name});
    }
    if (ec) {
        log_warning("Cloud save: cannot read the folder " + folder.string() + ": " + ec.message());
        return false;
    }
    // True sorts above false, so the slot's own file comes first whatever its age and survives any
    // limit above zero. The name settles equal times, which keeps the order the same from run to
    // run.
    auto newer = [](const Entry& a, const Entry& b) {
        return std::tie(a.own, a.time, a.name) > std::tie(b.own, b.time, b.name);
    };
    if (entries.size() > limit) {
        // Only the part that is kept needs ordering: of 70 versions with a limit of 64, the first
        // 64 are sorted and 6 are counted as passed over.
        std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(limit),
                          entries.end(), newer);
        log_warning("Cloud save: " + std::to_string(entries.size() - limit) + " of " +
                    std::to_string(entries.size()) + " slot files in " + folder.string() +
                    " passed over; only the newest " + std::to_string(limit) + " are read");
        entries.resize(limit);
    } else {
        std::sort(entries.begin(), entries.end(), newer);
    }
    for (const Entry& e : entries)
        out.push_back(folder / e.name);
    return true;
}

// Reads the files one at a time and hands each sound slot to `sound`; the others are logged and
// handed to `damaged`. Only what the callers keep stays in memory.
void ReadEach(const std::vector<fs::path>& files, const std::function<void(Found)>& sound,
              const std::function<void(const fs::path&)>& damaged) {
    for (const fs::path& path : files) {
        std::string error;
        if (auto slot = ReadSlot(path, error)) {
            sound({path, std::move(*slot)});
        } else {
            log_warning("Cloud save: " + path.string() + " is no sound slot (" + error +
                        "); passed over");
            if (damaged) damaged(path);
        }
    }
}

// What a strategy ranks a version by; the greatest wins. A played time from a wrong clock ranks
// below every other (played_time_suspect). Ties go to the later save, then to the slot's own
// file.
std::tuple<bool, milliseconds, milliseconds, bool> Rank(const Found& f, ConflictStrategy strategy,
                                                        std::chrono::system_clock::time_point now) {
    const bool own = f.path.filename() == slot_file_name(f.slot.name);
    const bool trusted = !played_time_suspect(f.slot.played, now);
    // Tuples compare from left to right. By played time, a conflict copy with 120 minutes beats
    // the slot's own file with 90, even if that was saved later; by most recent save, the later
    // one wins.
    switch (strategy) {
        case ConflictStrategy::use_most_recently_saved:
            return {trusted, f.slot.modified, f.slot.played, own};
        // Here the slot's own file beats any copy, and the played time only decides among copies
        // when that file is absent or unsound.
        case ConflictStrategy::use_original:
            return {own, f.slot.played, f.slot.modified, own};
        // Covers use_longest_playtime, which list_slots ranks by. use_unmerged does not get this
        // far, as the open refuses it.
        default:
            return {trusted, f.slot.played, f.slot.modified, own};
    }
}

void WarnIfSuspect(const Found& f, std::chrono::system_clock::time_point now) {
    if (played_time_suspect(f.slot.played, now))
        log_warning("Cloud save: " + f.path.string() + " has a played time of " +
                    std::to_string(f.slot.played.count()) +
                    ", more than a day ahead of this computer's clock (saved where the clock is "
                    "wrong); ranked last");
}

// Removes the temporaries of saves that never finished (a killed program leaves its own behind):
// only files named as the game names them, and only when no save can still be writing one (its
// process is gone, or it is older than any save takes).
void RemoveStaleTemporaries(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    const auto now = fs::file_time_type::clock::now();
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::optional<long> pid = slot_temporary_process(name);
        std::error_code file_ec;
        // is_regular_file follows links, so a link to a regular file would pass it; the symlink
        // test keeps links out.
        if (!pid || !it->is_regular_file(file_ec) || it->is_symlink(file_ec)) continue;
        // Numbers of zero or below address process groups in kill, and larger ones do not fit a
        // pid_t, so both count as gone without the call. Signal 0 sends nothing and only tests for
        // the process. Only ESRCH means it is gone: EPERM means it exists under another user.
        const bool gone = *pid <= 0 || *pid > std::numeric_limits<pid_t>::max() ||
                          (::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH);
        const auto time = it->last_write_time(file_ec);
        // Age is judged as well because a process number can be reused by an unrelated program,
        // which would keep the file for good. A time far ahead of the clock also counts as stale,
        // since its age would never reach ten minutes in any useful time.
        const bool stale =
            !file_ec && (now - time > kTemporaryStale || time - now > kPlayedTimeSuspectAhead);
        if (!gone && !stale) continue;
        // A false result without an error means the file had already gone, which needs no message.
        if (fs::remove(it->path(), file_ec))
            log_info("Cloud save: removed " + it->path().string() +
                     ", left by a save that did not finish");
        else if (file_ec)
            log_warning("Cloud save: cannot remove " + it->path().string() + ": " +
                        file_ec.message());
    }
}
}  // namespace

FolderSavedGames::FolderSavedGames(MainThreadQueue& main_thread, fs::path folder)
    : main_thread_(&main_thread), folder_(std::move(folder)) {
    // Started in the body, once the members are constructed, because the worker uses the mutex and
    // the queue at once.
    if (kThreads) worker_ = std::thread([this] { work(); });
}

FolderSavedGames::~FolderSavedGames() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that the worker cannot test the condition, miss the change and
        // then sleep through the notify.
        stopping_ = true;
    }
    wake_.notify_all();
    // Either way the jobs still queued are run to the end, so a save asked for just before
    // shutdown is still attempted. Those jobs post to main_thread_, which must therefore outlive
    // this object.
    if (worker_.joinable())
        worker_.join();
    else
        run_queued();
}

// Jobs may capture this without a guard, since the destructor waits for them. Their callbacks are
// guarded separately, because they run later from the main thread's queue.
void FolderSavedGames::run(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    if (!kThreads) {
        // Each call posts a run, but the first one to arrive empties the queue and the later ones
        // find nothing to do.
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
            // Taken out under the lock and run outside it, so a job can itself call run without a
            // deadlock.
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

void FolderSavedGames::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The queue is tested after the wait, not stopping_, so a stop takes effect only when no
        // job is left.
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and everything asked is done
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        // Set in the same locked stretch that takes the job; otherwise wait_idle could see an
        // empty queue while the last job is still to run.
        busy_ = true;
        lock.unlock();
        job();
        // Frees what the job captured while the lock is released and before busy_ is cleared, so
        // that being idle also means the captures are gone.
        job = nullptr;
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
}

// Returns false when the limit passes with work still pending. True means the jobs have run, not
// that their posted results have been delivered. Without threads the jobs run here, on the caller.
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
            // Recorded before done is called, so done can read or commit the slot straight away.
            // Opening a slot again replaces the version recorded earlier.
            if (status == SavedGameStatus::success) opened_[m.filename] = std::move(v);
            if (done) done(status, std::move(m));
        });
    const std::string name(filename);
    if (!valid_slot_name(name) || strategy == ConflictStrategy::use_unmerged) {
        log_warning("Cloud save: cannot open the slot '" + name +
                    (strategy == ConflictStrategy::use_unmerged
                         ? "': conflicts are settled here, never handed back"
                         : "': not a name a slot file can have"));
        // Even a refusal goes through the queue, so done is not called from inside this call.
        main_thread_->post([deliver]() mutable {
            deliver(SavedGameStatus::bad_input, SavedGameMetadata{}, Version{});
        });
        return;
    }
    run([this, name, strategy, deliver]() mutable {
        const auto now = std::chrono::system_clock::now();
        const std::string own = slot_file_name(name);
        std::vector<fs::path> files;
        const bool read = List(
            folder_, [&](std::string_view f) { return is_slot_version_name(f, name); }, own,
            kVersionsRead, files);
        // Only the winner so far is kept: the versions are read one at a time.
        std::optional<Found> best;
        std::size_t versions = 0;
        fs::path damaged;
        ReadEach(
            files,
            [&](Found f) {
                // Another slot whose name begins like this one is no version of it.
                if (f.slot.name != name) return;
                ++versions;
                WarnIfSuspect(f, now);
                // Strictly less, so on a complete tie the version read first stays.
                if (!best || Rank(*best, strategy, now) < Rank(f, strategy, now))
                    best = std::move(f);
            },
            [&](const fs::path& path) {
                // The first damaged file is kept. Files come with the slot's own first, so that
                // one is named if it is unsound.
                if (damaged.empty()) damaged = path;
            });
        // A readable folder with no version at all is still a success: the slot is new, v.path
        // stays empty and a later read gives no bytes.
        SavedGameStatus status = read ? SavedGameStatus::success : SavedGameStatus::internal_error;
        SavedGameMetadata m;
        Version v;
        if (best) {
            m = MetadataOf(best->slot);
            m.conflict_resolved = versions > 1;
            v.path = best->path;
            if (versions > 1 && debug_log_)
                log_info("Cloud save: " + std::to_string(versions) + " versions of " + name +
                         ", kept " + best->path.filename().string());
        } else if (!damaged.empty()) {
            // Damage matters only when no sound version was found. The open still succeeds, but
            // the read then reports an error, so a damaged save is not mistaken for a new slot.
            v.path = damaged;
            v.damaged = true;
        }
        // Set even when nothing was found, because the delivery uses it as the key in opened_.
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
    // The metadata must say open and the slot must be recorded here; metadata filled in by hand,
    // or kept from before a delete, is refused. An oversized payload is turned away before any
    // file is touched.
    if (!opened.is_open || !opened_.contains(opened.filename) || data.size() > kSlotPayloadLimit) {
        log_warning("Cloud save: commit to '" + opened.filename +
                    "' refused: not opened, or more than a slot holds");
        main_thread_->post(
            [deliver]() mutable { deliver(SavedGameStatus::bad_input, SavedGameMetadata{}); });
        return;
    }
    // Description and played time that the update leaves out carry over from the opened metadata.
    SlotFile slot{.name = opened.filename,
                  .description = update.description.value_or(opened.description),
                  .played = update.played_time.value_or(opened.total_time_played),
                  .payload = std::move(data)};
    // A description that is too long is shortened, where a payload that is too long was refused
    // above.
    if (slot.description.size() > kSlotDescriptionLimit)
        slot.description.resize(kSlotDescriptionLimit);
    run([this, slot = std::move(slot), deliver]() mutable {
        // The save is stamped when the job runs, not when it was asked for, so commits waiting in
        // the queue get the time of their own write.
        slot.modified = std::chrono::duration_cast<milliseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        std::string error;
        std::error_code ec;
        fs::create_directories(folder_, ec);
        RemoveStaleTemporaries(folder_);
        // The write goes to the slot's own file name, even when the version that was opened came
        // from a conflict copy.
        auto file = ReplaceFile::begin(folder_ / slot_file_name(slot.name), error);
        SavedGameStatus status = SavedGameStatus::success;
        // If begin gives no file, commit is not called, and either step leaves its reason in error
        // for the log.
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
    // The version is copied into the job, because opened_ may change before the job runs.
    run([this, v = it->second, name = opened.filename, deliver]() mutable {
        SavedGameStatus status = SavedGameStatus::success;
        Bytes payload;
        if (v.damaged) {
            status = SavedGameStatus::internal_error;
        } else if (!v.path.empty()) {
            std::string error;
            // The open kept only the path, so the file is read again here. It may have been
            // replaced since, hence the check that it still holds this slot. With an empty path
            // there is nothing to read and the payload stays empty.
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
        const auto now = std::chrono::system_clock::now();
        std::vector<fs::path> files;
        // The result is not checked: an unreadable folder has been logged by List and gives an
        // empty list.
        List(folder_, is_slot_file_name, {}, kFilesListed, files);
        std::map<std::string, Found> winners;
        ReadEach(
            files,
            [&](Found f) {
                // A file whose name does not fit the slot inside it is left out, since an open by
                // that slot's name would not look at the file.
                if (!is_slot_version_name(f.path.filename().string(), f.slot.name)) return;
                // f is passed as a copy, so it is still whole for the comparison and the move
                // below when the slot already has a winner.
                auto [w, added] = winners.try_emplace(f.slot.name, f);
                const auto strategy = ConflictStrategy::use_longest_playtime;
                if (!added && Rank(w->second, strategy, now) < Rank(f, strategy, now))
                    w->second = std::move(f);
            },
            nullptr);
        std::vector<SavedGameMetadata> slots;
        for (const auto& [name, f] : winners)
            slots.push_back(MetadataOf(f.slot));
        // The newest save comes first. The map hands the slots over in name order, and the stable
        // sort keeps that order among equal times.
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
            // A negative max_displayed counts as zero. The list comes newest first, so a limit of
            // 3 on 5 slots drops the two oldest saves.
            if (slots.size() > static_cast<std::size_t>(std::max(options.max_displayed, 0)))
                slots.resize(static_cast<std::size_t>(std::max(options.max_displayed, 0)));
            if (select_screen) return select_screen(options, std::move(slots), std::move(done));
            log_info("Cloud save: " + options.title + ": " + std::to_string(slots.size()) +
                     " saved games in " + folder_.string());
            // With no select_screen set, the answer is the same as if the player had closed the
            // screen, with an empty selection.
            if (done) done(SelectUiStatus::user_closed_ui, {});
        }));
}

void FolderSavedGames::delete_saved_game(const SavedGameMetadata& slot) {
    if (!valid_slot_name(slot.filename)) {
        log_warning("Cloud save: cannot delete '" + slot.filename + "': not a slot's name");
        return;
    }
    // From here on, a read or commit with the old metadata is refused until the slot is opened
    // again.
    opened_.erase(slot.filename);
    // Every version goes, or a conflict copy would bring the slot back.
    run([this, name = slot.filename] {
        std::vector<fs::path> files;
        // No limit here, unlike the open: a version passed over would survive the delete.
        List(
            folder_, [&](std::string_view f) { return is_slot_version_name(f, name); }, {},
            std::numeric_limits<std::size_t>::max(), files);
        ReadEach(
            files,
            [&](const Found& f) {
                std::error_code ec;
                // The name inside the file is checked too, so another slot whose file name looks
                // like a version is kept. A file that has already gone is no failure.
                if (f.slot.name == name && !fs::remove(f.path, ec) && ec)
                    log_warning("Cloud save: cannot delete " + f.path.string() + ": " +
                                ec.message());
            },
            nullptr);
    });
}

// The option comes before the environment variable, and that before a "cloud" folder inside
// data_dir. An option or variable that is given but empty is an error and does not fall through to
// the next choice. The folder is only named here; List and the commit create it.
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
    // A null env_var skips this step altogether.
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
