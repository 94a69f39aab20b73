// The home (and end) screen: the title panel, the bottom panel with the start and service
// buttons, and the centre panel with the best and last-score plates beside the marquetry plaque.
// They cover the board and the tray; a game slides them away.
#include <array>

#include "game/build/screen_builders.h"
#include "game/play/effects.h"

namespace tess {

namespace {
using Layout::kScreens;

constexpr eng::Color kCream{1.0f, 0.95f, 0.84f, 1};

// A round button on a panel, by its sprite's name.
constexpr NodeDef RoundButton(std::string_view name, std::string_view parent, eng::Vec2 at,
                              float side = 120) {
    return {.name = name,
            .parent = parent,
            .size = {side, side},
            .at = at,
            .image = ImageDef{.sprite = name, .raycast = true}};
}

// A score plate on the centre panel, with its number in the room on the plate's right. The plates
// start where a game keeps them, out of sight: the home screen brings in only those with a score
// to show.
constexpr std::array<NodeDef, 2> ScorePlate(std::string_view name, std::string_view sprite,
                                            std::string_view label, Layout::Place away) {
    return {{
        {.name = name,
         .parent = "UI_wood_center",
         .size = {340, 100},
         .at = away.xy(),
         .scale = {away.scale, away.scale, 1},
         .image = ImageDef{.sprite = sprite},
         .group_alpha = 0},
        {.name = label,
         .parent = name,
         .size = {170, 56},
         .at = {63, 3},
         .text = TextDef{.text = "0", .size = 38, .color = kCream}},
    }};
}

// Panels catch presses, so nothing under them (a game left for home keeps its tray) is touched.
constexpr NodeDef kPanels[] = {
    {.name = "UI_wood_top",
     .parent = "GamePlay",
     .size = {720, 500},
     .at = kScreens.wood_top.home.xy(),
     .image = ImageDef{.sprite = "title_logo", .raycast = true}},
    {.name = "UI_wood_bottom",
     .parent = "GamePlay",
     .size = {720, 640},
     .at = kScreens.wood_bottom.home.xy(),
     .image = ImageDef{.sprite = "wood_bottom", .raycast = true}},
    {.name = "UI_Button_start",
     .parent = "UI_wood_bottom",
     .size = {200, 200},
     .at = {0, 140},
     .rotation = kScreens.Button_start.home.rotation,
     .image = ImageDef{.sprite = "btn_play", .raycast = true}},
    // While a game waits to go on (the check or the way home finds one) these two stand in for
    // the start button: the resume disc in its socket, the new game's pill under it.
    {.name = "UI_Button_resume",
     .parent = "UI_wood_bottom",
     .size = {200, 200},
     .at = {0, 140},
     .image = ImageDef{.sprite = "btn_resume", .raycast = true},
     .active = false},
    {.name = "UI_Button_new_game",
     .parent = "UI_wood_bottom",
     .size = {210, 68},
     .at = {0, 4},
     .image = ImageDef{.sprite = "btn_new_game", .raycast = true},
     .active = false},
    RoundButton("btn_leaderboard", "UI_wood_bottom", {-250, 140}),
    RoundButton("btn_achievements", "UI_wood_bottom", {250, 140}),
    RoundButton("btn_stats", "UI_wood_bottom", {-272, -90}),
    RoundButton("btn_heart", "UI_wood_bottom", {-136, -90}),
    RoundButton("btn_share", "UI_wood_bottom", {0, -90}),
    RoundButton("btn_cloud", "UI_wood_bottom", {136, -90}),
    RoundButton("btn_terms", "UI_wood_bottom", {272, -90}),
    // The new-best marker by the leaderboard button.
    {.name = "new",
     .parent = "UI_wood_bottom",
     .size = {110, 60},
     .at = {-210, 200},
     .image = ImageDef{.sprite = "new_mark"},
     .active = false},
    {.name = "UI_wood_puzzle",
     .parent = "GamePlay",
     .size = {400, 150},
     .at = kScreens.wood_puzzle.home.xy(),
     .image = ImageDef{.sprite = "wood_puzzle", .raycast = true}},
    // Its origin is the canvas centre; the wood is a child, so the plates draw over it.
    {.name = "UI_wood_center",
     .parent = "GamePlay",
     .size = {400, 270},
     .at = kScreens.wood_center.home.xy()},
    {.name = "wood_center_face",
     .parent = "UI_wood_center",
     .size = {400, 270},
     .at = {0, 48},
     .image = ImageDef{.sprite = "wood_center", .raycast = true}},
};

constexpr auto kBestPlate =
    ScorePlate("UI_WC_best", "plate_best", "txtBestScore_Main_Layer", kScreens.WC_best.playing);
constexpr auto kScorePlate =
    ScorePlate("UI_WC_score", "plate_score", "txtScore_Main_Layer", kScreens.WC_score.playing);

// The new-best marker on the best plate's corner.
constexpr NodeDef kCentreMark{.name = "new",
                              .parent = "UI_wood_center",
                              .size = {110, 60},
                              .at = {150, 150},
                              .image = ImageDef{.sprite = "new_mark"},
                              .active = false};
}  // namespace

void BuildHomeScreen(SceneBuild& build) {
    BuildNodes(build, kPanels);
    BuildNodes(build, kBestPlate);
    BuildNodes(build, kScorePlate);
    BuildNode(build, kCentreMark);
    for (const auto& [name, stops] :
         {std::pair{"UI_WC_best", kScreens.WC_best}, std::pair{"UI_WC_score", kScreens.WC_score}}) {
        auto& plate = build.node(name).add<RisesIntoView>();
        plate.away_y = stops.playing.y;
        plate.home_y = stops.home.y;
    }
}

}  // namespace tess
