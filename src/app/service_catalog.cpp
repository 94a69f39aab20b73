#include "app/service_catalog.h"

#include "app/game_settings.h"
#include "game/layout/screen_layout.h"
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
    c.banner_strip = Layout::kTopStrip;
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

}  // namespace tess
