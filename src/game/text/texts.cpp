/*
 * Holds the player's texts in English and Korean and picks, fills and decodes them. A key is used
 * directly as a row number, which two compile-time checks on the table make valid. The language
 * comes either from an exact code or from the locale settings, with English as the fallback.
 * Patterns with numbered places are completed by Fill, and the UTF-8 decoder at the bottom serves
 * the test for Korean letters.
 */
#include "game/text/texts.h"

#include <array>
#include <cstdint>

namespace tess {

namespace {

// The page's font subset is cut from the literals of this table (web/subset_fonts.py): every
// text the player can read stands here whole, in both columns.
constexpr TextRow kRows[] = {
    // Korean originals.
    {T::ad_watched, "Ad viewing complete!", "광고 시청 완료!"},
    {T::ad_not_loaded, "The ad could not be loaded.", "광고를 불러올 수 없습니다."},
    {T::ad_cancelled, "Ad viewing cancelled.", "광고 시청 취소."},
    {T::check_network, "Check your network connection.", "네트워크 연결을 확인하세요.`"},
    // English originals.
    {T::unconnected, "Unconnected to the network.", "네트워크에 연결되어 있지 않습니다."},
    {T::save_open_fail, "Save data loading fail.", "저장 데이터를 불러오지 못했습니다."},
    {T::save_success, "Game data save success.", "게임 데이터를 저장했습니다."},
    {T::save_failure, "Game data save failure.", "게임 데이터를 저장하지 못했습니다."},
    {T::load_success, "Game data load success.", "게임 데이터를 불러왔습니다."},
    {T::load_failure, "Game data load failure.", "게임 데이터를 불러오지 못했습니다."},
    {T::select_saved_game, "Select saved game", "저장된 게임 선택"},
    {T::saved_game_at, "Saved game at {0}", "{0}에 저장한 게임"},
    {T::no_saved_score, "NONE", "없음"},
    {T::share_title, "Tessaroo: Wood Block Puzzle", "Tessaroo: 나무 블록 퍼즐"},
    {T::saving, "Saving...", "저장 중..."},
    {T::loading, "Loading...", "불러오는 중..."},
    {T::stats_empty, "Your games will stand here", "끝낸 게임이 여기에 쌓입니다"},
    {T::stats_no_game, "No game finished yet", "아직 끝낸 게임이 없습니다"},
    {T::stats_moves_one, "{0} move", "{0}수"},
    {T::stats_moves_many, "{0} moves", "{0}수"},
    {T::stats_lines_one, "{0} line", "{0}줄"},
    {T::stats_lines_many, "{0} lines", "{0}줄"},
    {T::stats_games_one, "{0} game", "{0}판"},
    {T::stats_games_many, "{0} games", "{0}판"},
    {T::stats_mode_line, "{0}: {1}, best {2}, average {3}", "{0}: {1}, 최고 {2}, 평균 {3}"},
    {T::mode_classic, "Classic", "클래식"},
    {T::mode_plus, "Plus", "플러스"},
    {T::mode_bomb, "Bomb", "폭탄"},
    {T::mode_hexa, "Hexa", "헥사"},
    {T::mode_timer, "Timer", "타이머"},
    {T::art_paused, "Paused", "일시 정지"},
    {T::art_home, "Home", "홈"},
    {T::art_pause_resume, "Resume", "계속하기"},
    {T::art_sound, "Sound", "소리"},
    {T::art_best, "Best", "최고"},
    {T::art_score, "Score", "점수"},
    {T::art_rate_us, "Rate us?", "평가해 주실래요?"},
    {T::art_enjoying, "Enjoying Tessaroo?", "Tessaroo가 재미있으신가요?"},
    {T::art_five_stars, "Give it five stars!", "별 다섯 개를 주세요!"},
    {T::art_quit_title, "Quit the game?", "게임을 끝낼까요?"},
    {T::art_see_you, "See you soon!", "곧 다시 만나요!"},
    {T::art_cloud_save, "Cloud save", "클라우드 저장"},
    {T::art_best_score, "Best score", "최고 점수"},
    {T::art_statistics, "Statistics", "통계"},
    {T::art_games_played, "Games played", "플레이한 게임"},
    {T::art_average_score, "Average score", "평균 점수"},
    {T::art_total_score, "Total score", "총점"},
    {T::art_longest_game, "Longest game", "가장 긴 게임"},
    {T::art_lines_cleared, "Lines cleared", "지운 줄"},
    {T::art_most_at_once, "Most at once", "한 번에 최다"},
    {T::art_last_games, "Last 20 games", "최근 20게임"},
    {T::art_also_like, "You might also like", "이 게임도 즐겨 보세요"},
    {T::art_yes, "Yes", "예"},
    {T::art_no, "No", "아니요"},
    {T::art_rate, "Rate", "평가하기"},
    {T::art_later, "Later", "나중에"},
    {T::art_ok, "OK", "확인"},
    {T::art_save, "Save", "저장"},
    {T::art_load, "Load", "복원"},
    {T::art_slots, "Slots", "슬롯"},
    {T::art_continue, "Continue", "이어서 하기"},
    {T::art_play_driftstone, "Play Driftstone", "Driftstone 하기"},
    {T::art_play_quillmere, "Play Quillmere", "Quillmere 하기"},
    {T::art_no_thanks, "No thanks", "괜찮아요"},
    {T::art_dark_wood, "Dark wood", "어두운 나무"},
    {T::art_light_wood, "Light wood", "밝은 나무"},
    {T::art_play_now, "Play now", "지금 하기"},
    {T::art_resume_game, "Resume", "이어하기"},
    {T::art_new_game, "New game", "새 게임"},
    {T::art_new_game_title, "Start a new game?", "새 게임을 시작할까요?"},
    {T::art_new_game_loss, "Your unfinished game will be lost.", "끝내지 않은 게임은 사라집니다."},
    {T::art_good, "Good!", "좋아요!"},
    {T::art_great, "Great!", "훌륭해요!"},
    {T::art_excellent, "Excellent!", "멋져요!"},
    {T::art_amazing, "Amazing!", "놀라워요!"},
    {T::art_unbelievable, "Unbelievable!", "믿을 수 없어요!"},
    {T::art_one_more_chance, "One more chance?", "한 번 더 해 볼까요?"},
    {T::art_new_best, "New Best!", "최고 기록!"},
    {T::art_new_tag, "NEW", "신기록"},
    {T::art_driftstone_tagline, "Balance the stones, calm the tide", "돌을 쌓아 물결을 잠재우세요"},
    {T::art_quillmere_tagline, "Every word a story", "낱말마다 이야기가 있어요"},
    {T::leaderboard_title, "Best score", "최고 점수"},
    {T::achievements_title, "Achievements", "업적"},
    {T::default_player, "Player", "플레이어"},
    {T::no_scores, "No scores yet", "아직 점수가 없습니다"},
    {T::locked, "Locked", "잠김"},
    {T::unlocked_count, "{0} of {1} unlocked", "{1}개 중 {0}개 달성"},
    {T::unlocked_banner, "Achievement unlocked: {0}", "업적 달성: {0}"},
    {T::achievement_first_move, "First move", "첫 수"},
    {T::achievement_points, "{0} points", "{0}점"},
    {T::ad_badge, "Ad", "광고"},
    {T::reward_in_one, "Reward in {0} second", "{0}초 후 보상"},
    {T::reward_in_many, "Reward in {0} seconds", "{0}초 후 보상"},
    {T::reward_earned, "Reward earned", "보상 받음"},
    {T::thanks_for_playing, "Thanks for playing Tessaroo", "Tessaroo를 즐겨 주셔서 고맙습니다"},
    {T::from_the_makers, "From the makers of Tessaroo", "Tessaroo를 만든 이들이 드립니다"},
    {T::reward_lost_note, "Close it now and the reward is lost",
     "지금 닫으면 보상을 받지 못합니다"},
    {T::welcome_back, "Welcome back to Tessaroo", "Tessaroo에 다시 오신 것을 환영합니다"},
    {T::no_saved_games, "No saved games", "저장된 게임이 없습니다"},
    {T::copied, "Copied to the clipboard", "클립보드에 복사했습니다"},
    {T::storage_lost, "This browser is not keeping your progress; it lasts until the page closes",
     "이 브라우저는 기록을 남기지 않습니다. 페이지를 닫으면 사라집니다"},
    {T::page_loading, "Loading…", "불러오는 중…"},
    {T::page_stopped, "The game stopped: {0}. Reload the page to play again.",
     "게임이 멈췄습니다: {0}. 다시 하려면 페이지를 새로 고치세요."},
};
// The array takes its size from its rows, so a key added without a row, or a row without a key,
// stops the build here.
static_assert(std::size(kRows) == kTextCount, "a row for every key");

// Runs at compile time. If the rows of keys 3 and 4 changed places, index 3 would hold key 4 and
// the result would be false. It reads kTextCount rows, which is why the count is asserted first.
constexpr bool InKeyOrder() {
    for (int i = 0; i < kTextCount; ++i)
        if (static_cast<int>(kRows[i].key) != i) return false;
    return true;
}
static_assert(InKeyOrder(), "the rows stand in key order, so a key is its row's index");

// The next code point of UTF-8 text at `i`, moving `i` past it; a broken byte reads as itself.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    // Without the cast, a byte from 0x80 up could be negative where char is signed, and the
    // comparisons below would take it for a plain character.
    const auto b = static_cast<unsigned char>(s[i++]);
    // The lead byte tells how many bytes follow, and its remaining low bits start the value. For
    // the bytes EA B4 91, two follow: 0x0A, then 0x2B4, then 0xAD11, which is the syllable 광.
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
    // The test against the size keeps a sequence cut off at the end of the text from being read
    // past it.
    for (int k = 0; k < extra && i < s.size(); ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return c;
}

}  // namespace

std::string_view LanguageCode(Language language) {
    return language == Language::ko ? "ko" : "en";
}

// Takes only the exact codes LanguageCode gives: "KO" and "ko_KR" yield nullopt, although
// LanguageOfLocale reads both as Korean.
std::optional<Language> ParseLanguage(std::string_view code) {
    for (Language l : kLanguages)
        if (code == LanguageCode(l)) return l;
    return std::nullopt;
}

Language LanguageOfLocale(std::string_view locale) {
    // The language is what comes before the territory, the code set and the modifier.
    const std::string_view language = locale.substr(0, locale.find_first_of("_-.@"));
    // The length is tested before the letters are read, so an empty locale is fine, and "kok_IN"
    // is not mistaken for Korean. "ko_KR.UTF-8" is cut to "ko" and matches; "C" ends up as
    // English.
    const bool korean = language.size() == 2 && (language[0] == 'k' || language[0] == 'K') &&
                        (language[1] == 'o' || language[1] == 'O');
    return korean ? Language::ko : Language::en;
}

// The first variable that is set and not empty decides alone, in the order POSIX gives them. With
// lc_all "C" and lang "ko_KR.UTF-8" the result is English, because lang is never looked at.
Language SystemLanguage(const char* lc_all, const char* lc_messages, const char* lang) {
    for (const char* v : {lc_all, lc_messages, lang})
        if (v && *v) return LanguageOfLocale(v);
    return Language::en;
}

std::span<const TextRow> TextTable() {
    return kRows;
}

// No range check is made, so the key must be a real one and not a count or a cast number. The view
// points at literal text and stays valid for the whole run.
std::string_view Text(T key, Language language) {
    const TextRow& row = kRows[static_cast<int>(key)];
    return language == Language::ko ? row.ko : row.en;
}

// Places are numbered so that a translation can reorder them: "{1}개 중 {0}개 달성" filled with "3" and
// "20" gives "20개 중 3개 달성". Only a single digit between braces counts as a place.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The size test comes first, so a brace among the last two characters is copied as text
        // and nothing beyond the end is read.
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
            pattern[i + 1] >= '0' && pattern[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(pattern[i + 1] - '0');
            // A place with no value given stays in the output as written: "{1}" with one value
            // remains "{1}".
            if (n < values.size()) {
                out += values.begin()[n];
                // Two here and one from the loop step over the three characters of the place. The
                // inserted value is not scanned again, so braces inside it are left alone.
                i += 2;
                continue;
            }
        }
        // Copying byte by byte keeps Korean text whole, since no byte of a multi-byte UTF-8
        // character equals a brace.
        out += pattern[i];
    }
    return out;
}

std::u32string CodePoints(std::string_view utf8) {
    std::u32string out;
    // The loop has no step of its own: NextCodePoint moves i by at least one byte, which also
    // guarantees that it ends.
    for (std::size_t i = 0; i < utf8.size();)
        out += NextCodePoint(utf8, i);
    return out;
}

// Compares decoded code points, because single UTF-8 bytes say nothing about the script. One match
// is enough: 광 at 0xAD11 falls within the syllables from 0xAC00. The other ranges hold single
// letters, so a lone ㅋ counts too, while Chinese characters do not.
bool HasHangul(std::string_view utf8) {
    for (const char32_t c : CodePoints(utf8)) {
        if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
            (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7AF) ||
            (c >= 0xD7B0 && c <= 0xD7FF))
            return true;
    }
    return false;
}

}  // namespace tess
