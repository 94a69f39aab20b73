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

eng::ServiceCatalog GameServiceCatalog() {
    eng::ServiceCatalog c;
    c.leaderboard_id = GPGSIds::leaderboard_best_score;
    c.leaderboard_title = "Best score";
    c.fonts = GameOverlayFonts();
    c.banner_strip = Layout::kTopStrip;
    for (const Achievement& a : Achievements())
        c.achievements.push_back(
            {a.id, a.threshold == 0 ? "First move" : Grouped(a.threshold) + " points"});
    return c;
}

}  // namespace tess
