#pragma once
// Every text the player reads, in one table with a column per language: the game's labels and
// toasts, the captions the art generator letters into the sprites, and what the desktop's
// stand-ins draw on the game's behalf (the app hands those down). The language is picked once,
// as the program starts: the system's (LC_ALL, LC_MESSAGES, LANG; the browser's on the page),
// or the one --lang names.
//
//   Text(T::saving, Language::ko)             // "저장 중..."
//   Fill(Text(T::stats_games_many, lang), {"3"})  // "{0} games" -> "3 games"
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/node.h"

namespace tess {

enum class Language { en, ko };
inline constexpr Language kLanguages[] = {Language::en, Language::ko};

// "en", "ko": the --lang values, and the suffix of a sprite lettered in that language.
std::string_view LanguageCode(Language language);
// The --lang value's language; nothing for any other text.
std::optional<Language> ParseLanguage(std::string_view code);
// The language of a locale name or a browser's language tag ("ko_KR.UTF-8", "ko-KR", "ko"):
// Korean for Korean, English for anything else ("C", "POSIX", "en_US.UTF-8", "fr", "").
Language LanguageOfLocale(std::string_view locale);
// The system's language, as POSIX ranks its variables: the first set and non-empty of LC_ALL,
// LC_MESSAGES and LANG (null: not set).
Language SystemLanguage(const char* lc_all, const char* lc_messages, const char* lang);

// The keys, grouped by where the player meets them. A text marked (original) is written in its
// own language exactly as the game has always said it; its other column is a translation.
enum class T {
    // Toasts: the rewarded advertisement and the network check (Korean originals).
    ad_watched,
    ad_not_loaded,
    ad_cancelled,
    check_network,
    // Toasts and texts of the cloud save and the game services (English originals).
    unconnected,
    save_open_fail,
    save_success,
    save_failure,
    load_success,
    load_failure,
    select_saved_game,
    saved_game_at,
    no_saved_score,
    // The share sheet's title.
    share_title,
    // The cloud save's overlays.
    saving,
    loading,
    // The statistics panel.
    stats_empty,
    stats_no_game,
    stats_moves_one,
    stats_moves_many,
    stats_lines_one,
    stats_lines_many,
    stats_games_one,
    stats_games_many,
    stats_mode_line,
    mode_classic,
    mode_plus,
    mode_bomb,
    mode_hexa,
    mode_timer,
    // Lettered into the sprites: the screens' panels and plates.
    art_paused,
    art_home,
    art_pause_resume,
    art_sound,
    art_best,
    art_score,
    art_rate_us,
    art_enjoying,
    art_five_stars,
    art_quit_title,
    art_see_you,
    art_cloud_save,
    art_best_score,
    art_statistics,
    art_games_played,
    art_average_score,
    art_total_score,
    art_longest_game,
    art_lines_cleared,
    art_most_at_once,
    art_last_games,
    art_also_like,
    // Lettered into the sprites: the buttons.
    art_yes,
    art_no,
    art_rate,
    art_later,
    art_ok,
    art_save,
    art_load,
    art_slots,
    art_continue,
    art_play_driftstone,
    art_play_quillmere,
    art_no_thanks,
    art_dark_wood,
    art_light_wood,
    art_play_now,
    art_resume_game,
    art_new_game,
    art_new_game_title,
    art_new_game_loss,
    // Lettered into the sprites: the celebrations and the posters.
    art_good,
    art_great,
    art_excellent,
    art_amazing,
    art_unbelievable,
    art_one_more_chance,
    art_new_best,
    art_new_tag,
    art_driftstone_tagline,
    art_quillmere_tagline,
    // The desktop's stand-ins: the service screens and the unlock banner.
    leaderboard_title,
    achievements_title,
    default_player,
    no_scores,
    locked,
    unlocked_count,
    unlocked_banner,
    achievement_first_move,
    achievement_points,
    // The desktop's stand-ins: house ads, the saved-game list, the device's toasts.
    ad_badge,
    reward_in_one,
    reward_in_many,
    reward_earned,
    thanks_for_playing,
    from_the_makers,
    reward_lost_note,
    welcome_back,
    no_saved_games,
    copied,
    storage_lost,
    // The page around the game, before the game runs.
    page_loading,
    page_stopped,
};
inline constexpr int kTextCount = static_cast<int>(T::page_stopped) + 1;

struct TextRow {
    T key;
    std::string_view en;
    std::string_view ko;
};

// Every row, in key order.
std::span<const TextRow> TextTable();

std::string_view Text(T key, Language language);

// `pattern` with {0}, {1}, ... replaced by the values; a number with no value stays as written.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values);

// The faces the game's texts are drawn in: Latin texts and numbers in the display face, a text
// with Hangul in the Korean one.
inline constexpr eng::FontId kDisplayFont = 0;
inline constexpr eng::FontId kKoreanFont = 1;
bool HasHangul(std::string_view utf8);
// The code points of UTF-8 text; a broken byte reads as itself.
std::u32string CodePoints(std::string_view utf8);
inline eng::FontId FontFor(std::string_view utf8) {
    return HasHangul(utf8) ? kKoreanFont : kDisplayFont;
}

}  // namespace tess
