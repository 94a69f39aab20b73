#include "app/service_catalog.h"

#include "app/game_settings.h"
#include "game/layout/service_panels.h"
#include "game/services/achievements.h"
#include "game/services/gpgs_ids.h"

namespace tess {

namespace {
// 1000000 -> "1,000,000"
std::string Grouped(int n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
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

eng::ServiceCatalog GameServiceCatalog() {
    eng::ServiceCatalog c;
    c.leaderboard_id = GPGSIds::leaderboard_best_score;
    c.leaderboard_title = "Best score";
    c.fonts = GameOverlayFonts();
    // The boards are drawn like the statistics panel, with their titles burnt in.
    c.look.leaderboard = Board("pop_leaderboard", Layout::kLeaderboardBoard);
    c.look.achievements = Board("pop_achievements", Layout::kAchievementsBoard);
    c.look.locked_mark = "mark_locked";
    c.look.unlocked_mark = "mark_unlocked";
    for (const Achievement& a : Achievements())
        c.achievements.push_back(
            {a.id, a.threshold == 0 ? "First move" : Grouped(a.threshold) + " points"});
    return c;
}

eng::SavedGamesPanelLook GameSavedGamesLook() {
    const eng::ServiceScreenLook screens;
    return {.panel_sprite = "pop_panel",
            .row_sprite = "plate",
            .close_sprite = "btn_close",
            .title = screens.ink,
            .title_groove = {0.16f, 0.08f, 0.04f, 0.92f},
            .text = screens.ink,
            .font = kDisplayFont};
}

}  // namespace tess
