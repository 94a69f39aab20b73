// The statistics panel over the home screen: the player's figures from the profile, per mode, and
// a bar for each of the last games.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/layout/screen_layout.h"
#include "game/play/game_play.h"
#include "game/play/popups.h"
#include "game/records/entity.h"
#include "seams/player_profile.h"

namespace tess {

namespace {
// The chart's bars grow up from the groove's floor; the tallest fills it.
constexpr float kBarRoom = 128;
// The floor takes over below 1/32 of the top score: with a top of 6400, a score of 100 would come
// to 2 of the 128 units and is raised to 4.
constexpr float kBarLeast = 4;  // a game of 0 still shows it was played
constexpr eng::Color kBar{0.93f, 0.74f, 0.36f, 1};
constexpr eng::Color kLastBar{1.0f, 0.9f, 0.55f, 1};
constexpr int kModeLines = 2;

std::string Figure(std::int64_t n) {
    return std::to_string(n);
}

// Only exactly 1 takes the singular text; 0 takes the plural one.
std::string Plural(std::int64_t n, T one, T many) {
    return Fill(Text(n == 1 ? one : many), {Figure(n)});
}

// The five known modes get a text in the current language. Any other name in the profile is still
// shown, with its first letter raised, so "zen" reads "Zen".
std::string ModeTitle(std::string_view mode) {
    for (const auto& [name, key] : {std::pair{"classic", T::mode_classic},
                                    {"plus", T::mode_plus},
                                    {"bomb", T::mode_bomb},
                                    {"hexa", T::mode_hexa},
                                    {"timer", T::mode_timer}})
        if (mode == name) return Text(key);
    std::string title(mode);
    // The cast to unsigned char matters: toupper is undefined for a negative char, which a
    // non-ASCII byte can be.
    if (!title.empty())
        title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    return title;
}

// A null panel or a label the layout lacks is passed over silently, so one missing node does not
// stop the other figures.
void SetText(eng::Node* panel, std::string_view name, const std::string& text) {
    if (eng::Node* n = panel ? panel->find_descendant(name) : nullptr) GamePlay::SetLabel(n, text);
}
}  // namespace

// The labels and bars are written before the popup opens and are not refreshed while it is up;
// each opening reads the profile again.
void Popups::OpenStatsPop() {
    PlaySound("button");
    FillStatsPop();
    Entity::IsStatsPop = true;
    OpenPopup(*UI_pop_stats);
}

// The flag drops before the closing starts, so a second call returns at the guard and the popup is
// closed once. The callback holds this, so the object must still exist when it runs.
void Popups::CloseStatsPop() {
    if (!Entity::IsStatsPop) return;
    Entity::IsStatsPop = false;
    ClosePopup(*UI_pop_stats, [this] { CloseStatsPop_Complete(); });
}

void Popups::CloseStatsPop_Complete() {
    UI_pop_stats->set_active(false);
}

void Popups::FillStatsPop() {
    const eng::PlayerStatistics stats = seams().profile().statistics();
    const eng::GameTally& all = stats.all;
    eng::Node* panel = UI_pop_stats;
    // With no game played, the average, the records and the best date have nothing to stand on and
    // show "-", while plain counts and totals show their own number.
    const bool any = all.games > 0;
    SetText(panel, "stats_games", Figure(all.games));
    SetText(panel, "stats_average", any ? Figure(all.average_score()) : "-");
    SetText(panel, "stats_best",
            any ? Figure(all.best_score) + "  (" + eng::profile_date(all.best_when) + ")" : "-");
    SetText(panel, "stats_total", Figure(all.total_score));
    SetText(panel, "stats_longest",
            any ? Plural(all.longest_moves, T::stats_moves_one, T::stats_moves_many) : "-");
    SetText(panel, "stats_lines", Figure(all.lines));
    SetText(panel, "stats_most",
            any ? Plural(all.most_lines, T::stats_lines_one, T::stats_lines_many) : "-");

    // The modes most played first; a mode never played has no line.
    std::vector<std::pair<std::string, eng::GameTally>> modes(stats.by_mode.begin(),
                                                              stats.by_mode.end());
    // Stable, so modes with equal game counts keep the order by_mode gave them.
    std::stable_sort(modes.begin(), modes.end(),
                     [](const auto& a, const auto& b) { return a.second.games > b.second.games; });
    // Both labels are written on every pass: an empty line clears what an earlier opening left
    // there. Modes past the second are not shown.
    for (int i = 0; i < kModeLines; ++i) {
        std::string line;
        if (static_cast<std::size_t>(i) < modes.size()) {
            const auto& [mode, t] = modes[static_cast<std::size_t>(i)];
            line = Fill(Text(T::stats_mode_line),
                        {ModeTitle(mode), Plural(t.games, T::stats_games_one, T::stats_games_many),
                         Figure(t.best_score), Figure(t.average_score())});
        } else if (i == 0) {
            line = Text(T::stats_no_game);
        }
        SetText(panel, "stats_mode_" + std::to_string(i), line);
    }
    // The groove holds as many lines as there are, the one line at its middle.
    const bool two = modes.size() > 1;
    // The sprite and the first line's height are set for both cases, so a panel filled again with
    // a different number of modes does not keep the old arrangement.
    if (eng::Node* layer = panel ? panel->find_child("in_layer") : nullptr) {
        if (layer->image)
            layer->image->sprite = engine().sprites().id(two ? "pop_stats_two" : "pop_stats");
        if (eng::Node* first = layer->find_child("stats_mode_0"))
            first->anchored_position.y =
                Layout::kStatsModesY + (two ? Layout::kStatsModePitch / 2 : 0);
    }

    eng::Node* chart = panel ? panel->find_descendant("stats_chart") : nullptr;
    if (!chart) return;
    // At least 1, so the division below holds when every recent score is 0. The empty test comes
    // first because max_element would return end(), which must not be read.
    const std::int64_t top = std::max<std::int64_t>(
        1, stats.recent.empty() ? 1 : *std::max_element(stats.recent.begin(), stats.recent.end()));
    // The newest game stands at the right end, brighter than the rest.
    const std::size_t n = stats.recent.size();
    const std::size_t bars = eng::PlayerStatistics::kRecentScores;
    for (std::size_t i = 0; i < bars; ++i) {
        eng::Node* bar = chart->find_child("bar_" + std::to_string(i));
        if (!bar) continue;
        // Bars are numbered from the left and scores from the oldest, so both are counted from the
        // right. With 10 bars and 3 games, bar 9 shows recent[2], bar 7 shows recent[0] and bar 6
        // is hidden.
        const std::size_t from_right = bars - 1 - i;
        const bool shown = from_right < n;
        bar->set_active(shown);
        // Must come before the lookup: for a hidden bar the unsigned index n - 1 - from_right
        // would wrap around to a huge number.
        if (!shown) continue;
        const std::int64_t score = stats.recent[n - 1 - from_right];
        const double share = static_cast<double>(score) / static_cast<double>(top);
        bar->size.y = std::max(kBarLeast, static_cast<float>(share * kBarRoom));
        if (bar->image) bar->image->color = from_right == 0 ? kLastBar : kBar;
    }
    SetChildActive(chart, "stats_empty", n == 0);
}

}  // namespace tess
