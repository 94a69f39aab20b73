#include "host/files/text_store.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <ctime>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "engine/log.h"
#include "host/files/escaped_text.h"
#include "host/files/read_file.h"
#include "host/files/replace_file.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefsHeader = "tessaroo-prefs 1";
constexpr std::string_view kProfileHeader = "tessaroo-profile 1";
// Preferences are a few kilobytes; a file far larger than that is no store of ours.
constexpr std::uintmax_t kMostFileBytes = 64u << 20;

// Fields are separated by tabs and records by newlines, so those (and the escape) are escaped.
constexpr LineEscapes kEscapes{.tabs = true};

std::vector<std::string_view> split(std::string_view line, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(sep, start);
        parts.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

template <typename T>
bool number(std::string_view text, T& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// The lines after the header, or nullopt when the first line is not `header`. A last line
// without its newline was cut off in the middle of a write and does not count.
std::optional<std::vector<std::string_view>> records(std::string_view bytes,
                                                     std::string_view header, int& cut_off) {
    std::vector<std::string_view> lines = split(bytes, '\n');
    if (lines.size() < 2 || lines.front() != header) return std::nullopt;
    cut_off = lines.back().empty() ? 0 : 1;
    lines.pop_back();
    lines.erase(lines.begin());
    return lines;
}

std::string utc_stamp(std::chrono::system_clock::time_point now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

}  // namespace

// --- When files are written
// ------------------------------------------------------------------------

namespace {
struct PutOff {
    std::function<void()> ask;     // empty: writes happen at once
    std::vector<TextFile*> files;  // with a write waiting, in the order they were first asked
};
PutOff& put_off() {
    static PutOff p;
    return p;
}
}  // namespace

void put_off_text_writes(std::function<void()> ask) {
    if (!ask) write_put_off_files();
    put_off().ask = std::move(ask);
}

void write_put_off_files() {
    // A write may log, and a log line may not start another write: take the list first.
    std::vector<TextFile*> files;
    files.swap(put_off().files);
    for (TextFile* f : files)
        f->write_waiting();
}

// --- TextFile -----------------------------------------------------------------------------------

TextFile::TextFile(fs::path file, std::chrono::system_clock::time_point now)
    : file_(std::move(file)), now_(now) {}

TextFile::~TextFile() {
    auto& files = put_off().files;
    files.erase(std::remove(files.begin(), files.end(), this), files.end());
    write_waiting();
}

void TextFile::write_waiting() {
    if (!waiting_) return;
    const std::string bytes = std::move(*waiting_);
    waiting_.reset();
    write_now(bytes);
}

fs::path TextFile::broken_name() const {
    fs::path name = file_;
    name += ".broken-" + utc_stamp(now_);
    // Two in the same second keep both.
    std::error_code ec;
    for (int n = 2; fs::exists(name, ec); ++n) {
        name = file_;
        name += ".broken-" + utc_stamp(now_) + "-" + std::to_string(n);
    }
    return name;
}

std::string TextFile::read() {
    FileRead in = read_regular_file(file_, {.max_bytes = kMostFileBytes});
    if (in.problem == FileRead::Problem::missing) return {};
    if (in.problem == FileRead::Problem::unreadable) {
        // What cannot be read must not be replaced by a store that never saw it.
        log_warning(in.error + "; this run's changes last until exit");
        persistent_ = false;
        return {};
    }
    if (!in) {
        // A FIFO, a folder or something far larger than any store is no store of ours.
        log_warning(in.error);
        set_aside();
        return {};
    }
    return std::move(in.bytes);
}

void TextFile::set_aside() {
    const fs::path aside = broken_name();
    std::error_code ec;
    fs::rename(file_, aside, ec);
    if (ec) {
        log_warning(file_.string() + " cannot be set aside (" + ec.message() +
                    "); this run's changes last until exit");
        persistent_ = false;
        return;
    }
    log_warning(file_.string() + " set aside as " + aside.string());
}

void TextFile::write(std::string_view bytes) {
    if (!persistent_) return;
    PutOff& p = put_off();
    if (!p.ask) {
        write_now(bytes);
        return;
    }
    const bool first = p.files.empty();
    if (!waiting_) p.files.push_back(this);
    waiting_ = std::string(bytes);
    if (first) p.ask();
}

void TextFile::write_now(std::string_view bytes) {
    if (!persistent_) return;
    if (keep_damaged_) {
        keep_damaged_ = false;
        const fs::path copy = broken_name();
        // Copied as every file of ours is written: whole, and never through a link.
        const FileRead damaged = read_regular_file(file_, {.max_bytes = kMostFileBytes});
        std::string why = damaged.reason;
        std::unique_ptr<ReplaceFile> aside;
        if (damaged) aside = ReplaceFile::begin(copy, why);
        if (!aside || !aside->commit(damaged.data(), why)) {
            log_warning(file_.string() + " cannot be copied aside (" + why +
                        "); it is left as it is and this run's changes last until exit");
            persistent_ = false;
            return;
        }
        log_warning("the damaged " + file_.string() + " is kept as " + copy.string());
    }
    std::string error;
    auto out = ReplaceFile::begin(file_, error);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (!out || !out->commit(std::span(data, bytes.size()), error)) {
        log_warning(error + "; this run's changes last until exit");
        persistent_ = false;
    }
}

namespace {

// The records of `file` after `header`, viewing `bytes`: none when there is no file, and none
// when it holds some other kind of file, which is logged and set aside. A last line cut off in
// the middle of a write counts in `bad`.
std::vector<std::string_view> ReadRecords(TextFile& file, std::string& bytes,
                                          std::string_view header, std::string_view what,
                                          int& bad) {
    bytes = file.read();
    if (bytes.empty()) return {};
    auto lines = records(bytes, header, bad);
    if (!lines) {
        log_warning(std::string(what) + " " + file.path().string() + " is not a file of its kind");
        file.set_aside();
        return {};
    }
    return std::move(*lines);
}

// Lines passed over are logged, and the file as it is now is kept before it is next replaced.
void NoteDamaged(TextFile& file, std::string_view what, int bad, int& passed_over) {
    if (!bad) return;
    log_warning(std::string(what) + " " + file.path().string() + ": " + std::to_string(bad) +
                " damaged line(s) passed over");
    file.keep_damaged();
    passed_over = bad;
}

}  // namespace

// --- TextPrefStore ------------------------------------------------------------------------------

std::unique_ptr<TextPrefStore> TextPrefStore::open(const fs::path& file,
                                                   std::chrono::system_clock::time_point now) {
    std::unique_ptr<TextPrefStore> s(new TextPrefStore(file, now));
    std::string bytes;
    int bad = 0;
    const auto lines = ReadRecords(s->file_, bytes, kPrefsHeader, "Preferences", bad);
    std::string key, text;
    for (std::string_view line : lines) {
        const auto f = split(line, '\t');
        int n = 0;
        if (f.size() == 3 && f[0] == "i" && unescape_line(f[1], kEscapes, key) && !key.empty() &&
            number(f[2], n)) {
            s->values_.insert_or_assign(key, n);
        } else if (f.size() == 3 && f[0] == "s" && unescape_line(f[1], kEscapes, key) &&
                   !key.empty() && unescape_line(f[2], kEscapes, text)) {
            s->values_.insert_or_assign(key, text);
        } else {
            ++bad;
        }
    }
    NoteDamaged(s->file_, "Preferences", bad, s->passed_over_);
    return s;
}

int TextPrefStore::get_int(std::string_view key, int default_value) {
    auto it = values_.find(key);
    if (it == values_.end()) return default_value;
    if (const int* v = std::get_if<int>(&it->second)) return *v;
    return default_value;
}

std::string TextPrefStore::get_string(std::string_view key, std::string_view default_value) {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(default_value);
    if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(default_value);
}

void TextPrefStore::set_int(std::string_view key, int value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == std::variant<int, std::string>(value)) return;
    values_.insert_or_assign(std::string(key), value);
    save();
}

void TextPrefStore::set_string(std::string_view key, std::string_view value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        const auto* old = std::get_if<std::string>(&it->second);
        if (old && *old == value) return;
    }
    values_.insert_or_assign(std::string(key), std::string(value));
    save();
}

void TextPrefStore::delete_key(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    save();
}

void TextPrefStore::save() {
    if (!file_.persistent()) return;
    std::string out(kPrefsHeader);
    out += '\n';
    for (const auto& [key, value] : values_) {
        if (const int* n = std::get_if<int>(&value))
            out += "i\t" + escape_line(key, kEscapes) + "\t" + std::to_string(*n) + "\n";
        else
            out += "s\t" + escape_line(key, kEscapes) + "\t" +
                   escape_line(std::get<std::string>(value), kEscapes) + "\n";
    }
    file_.write(out);
}

// --- TextPlayerProfile --------------------------------------------------------------------------

std::unique_ptr<TextPlayerProfile> TextPlayerProfile::open(
    const fs::path& file, std::chrono::system_clock::time_point now) {
    std::unique_ptr<TextPlayerProfile> p(new TextPlayerProfile(file, now));
    std::string bytes;
    int bad = 0;
    const auto lines = ReadRecords(p->file_, bytes, kProfileHeader, "Player profile", bad);
    for (std::string_view line : lines) {
        const auto f = split(line, '\t');
        bool ok = false, kept_as_line = true;
        if (f.size() == 4 && f[0] == "score") {
            PostedScore s;
            ok = valid_profile_id(f[1]) && number(f[2], s.score) && number(f[3], s.when) &&
                 valid_profile_score(s.score) && valid_profile_time(s.when);
            if (ok) p->cache_.add_score(f[1], s);
        } else if (f.size() == 3 && f[0] == "unlock") {
            std::int64_t when = 0;
            ok = valid_profile_id(f[1]) && number(f[2], when) && valid_profile_time(when);
            // A second unlock of the same achievement keeps the first date.
            if (ok) p->cache_.unlock(f[1], when);
        } else if ((f.size() == 7 || f.size() == 8) && f[0] == "game") {
            // The eighth field names the game; a game from before games were named has none.
            FinishedGame g;
            g.mode = std::string(f[1]);
            if (f.size() == 8) g.id = std::string(f[7]);
            ok = f.size() == 7 || !g.id.empty();
            ok = ok && number(f[2], g.score) && number(f[3], g.moves) && number(f[4], g.lines) &&
                 number(f[5], g.most_lines) && number(f[6], g.when) && valid_finished_game(g);
            if (ok) p->cache_.add_game(g);
        } else if (f.size() == 3 && f[0] == "setting") {
            // Written back from the settings themselves, after the lines; the last one read wins.
            std::string value;
            ok = valid_profile_id(f[1]) && unescape_line(f[2], kEscapes, value) &&
                 valid_profile_setting(value);
            if (ok) p->cache_.set_setting(f[1], value);
            kept_as_line = false;
        }
        if (!ok) {
            ++bad;
        } else if (kept_as_line) {
            p->lines_.append(line);
            p->lines_ += '\n';
        }
    }
    NoteDamaged(p->file_, "Player profile", bad, p->passed_over_);
    return p;
}

void TextPlayerProfile::append(const std::string& line) {
    lines_ += line;
    lines_ += '\n';
    save();
}

void TextPlayerProfile::save() {
    if (!file_.persistent()) return;
    std::string out(kProfileHeader);
    out += '\n';
    out += lines_;
    for (const auto& [key, value] : cache_.settings())
        out += "setting\t" + key + "\t" + escape_line(value, kEscapes) + "\n";
    file_.write(out);
}

void TextPlayerProfile::add_score(std::string_view leaderboard, PostedScore score) {
    cache_.add_score(leaderboard, score);
    // What could not be read back stays in memory only, as the reading would pass it over.
    if (valid_profile_id(leaderboard) && valid_profile_score(score.score) &&
        valid_profile_time(score.when))
        append("score\t" + std::string(leaderboard) + "\t" + std::to_string(score.score) + "\t" +
               std::to_string(score.when));
}

std::vector<PostedScore> TextPlayerProfile::best_scores(std::string_view leaderboard, int limit) {
    return cache_.best_scores(leaderboard, limit);
}

bool TextPlayerProfile::unlock(std::string_view achievement, std::int64_t when) {
    if (!cache_.unlock(achievement, when)) return false;
    if (valid_profile_id(achievement) && valid_profile_time(when))
        append("unlock\t" + std::string(achievement) + "\t" + std::to_string(when));
    return true;
}

std::vector<UnlockedAchievement> TextPlayerProfile::unlocked() {
    return cache_.unlocked();
}

std::string TextPlayerProfile::setting(std::string_view key) {
    return cache_.setting(key);
}

void TextPlayerProfile::set_setting(std::string_view key, std::string_view value) {
    const bool valid = valid_profile_id(key) && valid_profile_setting(value);
    if (valid && cache_.setting(key) == value) return;  // as stored: nothing to write
    cache_.set_setting(key, value);                     // logs and refuses what is not valid
    if (valid) save();
}

void TextPlayerProfile::add_game(const FinishedGame& game) {
    const bool again = cache_.counted(game.id);
    cache_.add_game(game);  // logs and refuses a game no game can be, or one counted already
    if (again || !valid_finished_game(game)) return;
    append("game\t" + game.mode + "\t" + std::to_string(game.score) + "\t" +
           std::to_string(game.moves) + "\t" + std::to_string(game.lines) + "\t" +
           std::to_string(game.most_lines) + "\t" + std::to_string(game.when) +
           (game.id.empty() ? "" : "\t" + game.id));
}

bool TextPlayerProfile::counted(std::string_view game_id) {
    return cache_.counted(game_id);
}

}  // namespace eng
