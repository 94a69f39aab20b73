/*
 * Gathers the game's texts, ids, sprite names and board measurements into plain value structs that
 * the desktop host receives whole. GameServiceCatalog fills the catalogue for the leaderboard and
 * achievements, with Board copying each layout and GameOverlayFonts naming the fonts;
 * GameSavedGamesLook does the same for the saved games panel. No state is kept between calls, and
 * the texts are fixed in the language passed in, so another language needs a new catalogue.
 */
#include "app/service_catalog.h"

#include "app/game_settings.h"
#include "game/layout/screen_layout.h"
#include "game/layout/service_panels.h"
#include "game/services/achievements.h"
#include "game/services/gpgs_ids.h"

namespace tess {

namespace {
// 1000000 -> "1,000,000"
std::string Grouped(int n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 12500 has five,
        // so it falls at i = 2 and gives 12,500. Testing i first keeps 100000 from opening with a
        // comma. n must not be negative, as the minus sign would be counted as a digit.
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

eng::ServiceBoard Board(std::string sprite, const Layout::ListBoard& b) {
    return {.sprite = std::move(sprite),
            .size = b.size,
            .close = b.close,
            .caption_y = b.caption_y,
            .caption_half = b.caption_half,
            .first_row_y = b.first_row_y,
            .row_pitch = b.row_pitch,
            .row_half = b.row_half,
            .rows = b.rows};
}
}  // namespace

eng::OverlayFonts GameOverlayFonts() {
    return {.latin = kDisplayFont, .hangul = kKoreanFont};
}

eng::ServiceCatalog GameServiceCatalog(Language language) {
    const auto text = [language](T key) { return std::string(Text(key, language)); };
    eng::ServiceCatalog c;
    c.leaderboard_id = GPGSIds::leaderboard_best_score;
    c.leaderboard_title = text(T::leaderboard_title);
    c.fonts = GameOverlayFonts();
    // The boards are drawn like the statistics panel, with their titles burnt in.
    c.look.leaderboard = Board("pop_leaderboard", Layout::kLeaderboardBoard);
    c.look.achievements = Board("pop_achievements", Layout::kAchievementsBoard);
    c.look.locked_mark = "mark_locked";
    c.look.unlocked_mark = "mark_unlocked";
    c.banner_strip = Layout::kTopStrip;
    // A threshold of 0 marks the achievement for the first move, which has no points to name; the
    // others put their grouped threshold into the points text.
    for (const Achievement& a : Achievements())
        c.achievements.push_back(
            {a.id, a.threshold == 0 ? text(T::achievement_first_move)
                                    : Fill(text(T::achievement_points), {Grouped(a.threshold)})});
    c.texts = {.achievements_title = text(T::achievements_title),
               .player = text(T::default_player),
               .no_scores = text(T::no_scores),
               .locked = text(T::locked),
               .unlocked_count = text(T::unlocked_count),
               .unlocked_banner = text(T::unlocked_banner)};
    return c;
}

eng::SavedGamesPanelLook GameSavedGamesLook(Language language) {
    // Default-constructed only to read its ink colour, so the panel's title and text follow the
    // service screens' default.
    const eng::ServiceScreenLook screens;
    return {.panel_sprite = "pop_panel",
            .row_sprite = "plate",
            .close_sprite = "btn_close",
            .title = screens.ink,
            .title_groove = {0.16f, 0.08f, 0.04f, 0.92f},
            .text = screens.ink,
            .font = kDisplayFont,
            .hangul_font = kKoreanFont,
            .empty_text = std::string(Text(T::no_saved_games, language))};
}

}  // namespace tess
