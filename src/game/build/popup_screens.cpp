// The popups over the home screen (rate us, quit, new game, cloud save, statistics), the two
// sister-game posters and the promotion popup.
// Each popup is its own object with a "bg" that dims the screen and catches every press while it
// is up, and an "in_layer" (the panel and its buttons) that grows in; all start hidden, clear and
// at nothing.
#include <span>
#include <string>

#include "game/build/screen_builders.h"
#include "game/play/game_play.h"
#include "game/services/cross_app.h"

namespace tess {

namespace {
constexpr eng::Color kCream{1.0f, 0.95f, 0.84f, 1};
// Wider and taller than any screen's canvas, so the dimming reaches every edge.
constexpr eng::Vec2 kWholeScreen{1600, 2400};
// Where the popups' panels sit: a little above the centre, clear of the banner's strip.
constexpr eng::Vec2 kPanelAt{0, 60};

constexpr NodeDef PillButton(std::string_view name, eng::Vec2 at, eng::Vec2 size = {210, 84}) {
    return {
        .name = name, .size = size, .at = at, .image = ImageDef{.sprite = name, .raycast = true}};
}

// The popup, its two layers, then `content` on the panel (rows without a parent sit on it).
void BuildPopup(SceneBuild& build, std::string_view name, std::string_view panel,
                eng::Vec2 panel_size, std::span<const NodeDef> content) {
    eng::Node& popup = BuildNode(build, {.name = name, .size = {720, 1280}, .active = false});
    BuildNodeUnder(
        build, popup,
        {.size = kWholeScreen, .image = ImageDef{.color = {0, 0, 0, 0}, .raycast = true}}, "bg");
    eng::Node& layer = BuildNodeUnder(build, popup,
                                      {.size = panel_size,
                                       .at = kPanelAt,
                                       .scale = {0, 0, 1},
                                       .image = ImageDef{.sprite = panel, .raycast = true}},
                                      "in_layer");
    BuildNodesUnder(build, layer, content);
}

constexpr NodeDef kRateUs[] = {
    PillButton("btn_rate", {-114, -152}),
    PillButton("btn_later", {114, -152}),
};

constexpr NodeDef kQuit[] = {
    PillButton("btn_yes", {-114, -88}),
    PillButton("btn_no", {114, -88}),
};

// The quit popup's yes and no, under names of their own: a name two objects share binds nothing.
constexpr NodeDef kNewGame[] = {
    {.name = "btn_newgame_yes",
     .size = {210, 84},
     .at = {-114, -88},
     .image = ImageDef{.sprite = "btn_yes", .raycast = true}},
    {.name = "btn_newgame_no",
     .size = {210, 84},
     .at = {114, -88},
     .image = ImageDef{.sprite = "btn_no", .raycast = true}},
};

constexpr NodeDef kGameSave[] = {
    {.name = "UI_GameSave_Score",
     .size = {290, 64},
     .at = {0, 20},
     .text = TextDef{.text = "0", .size = 48, .color = kCream}},
    PillButton("btn_save", {-172, -116}, {156, 80}),
    PillButton("btn_load", {0, -116}, {156, 80}),
    PillButton("btn_slots", {172, -116}, {156, 80}),
    {.name = "btn_close_gamesave",
     .size = {96, 96},
     .at = {244, 206},
     .image = ImageDef{.sprite = "btn_close", .raycast = true}},
};

// Places on the statistics board (600 x 860), from its centre: a number groove beside each burnt
// caption, two lines for the modes, the chart's groove at the foot.
constexpr eng::Vec2 kStatsPanel{600, 860};
constexpr float kStatsValueX = 124;
constexpr float kStatsFirstRowY = 254;
constexpr float kStatsRowPitch = 52;
constexpr eng::Vec2 kStatsChartAt{0, -298};
using Layout::kStatsModePitch;
using Layout::kStatsModesY;
constexpr eng::Vec2 kStatsChartRoom{516, 144};

constexpr NodeDef StatsValue(std::string_view name, int row) {
    return {.name = name,
            .size = {270, 40},
            .at = {kStatsValueX, kStatsFirstRowY - kStatsRowPitch * static_cast<float>(row)},
            .text = TextDef{.text = "0", .size = 28, .color = kCream}};
}

constexpr NodeDef StatsModeLine(std::string_view name, float y) {
    return {.name = name,
            .size = {540, 34},
            .at = {0, y},
            .text = TextDef{.size = 24, .color = kCream}};
}

constexpr NodeDef kStats[] = {
    StatsValue("stats_games", 0),
    StatsValue("stats_average", 1),
    StatsValue("stats_best", 2),
    StatsValue("stats_total", 3),
    StatsValue("stats_longest", 4),
    StatsValue("stats_lines", 5),
    StatsValue("stats_most", 6),
    StatsModeLine("stats_mode_0", kStatsModesY),  // the second line moves it up
    StatsModeLine("stats_mode_1", kStatsModesY - kStatsModePitch / 2),
    {.name = "stats_chart", .size = kStatsChartRoom, .at = kStatsChartAt},
    {.name = "stats_empty",
     .parent = "stats_chart",
     .size = {400, 40},
     .text = TextDef{.size = 26, .color = kCream, .key = T::stats_empty}},
    {.name = "btn_close_stats",
     .size = {96, 96},
     .at = {254, 388},
     .image = ImageDef{.sprite = "btn_close", .raycast = true}},
};

// A sister game's poster over a dimmed screen, with its "Play" and close buttons.
void BuildPoster(SceneBuild& build, std::string_view name, std::string_view poster,
                 std::string_view go, std::string_view close) {
    eng::Node& root = BuildNode(build, {.name = name, .size = {720, 1280}, .active = false});
    const NodeDef rows[] = {
        {.name = "bg",
         .size = kWholeScreen,
         .image = ImageDef{.color = {0, 0, 0, 0.55f}, .raycast = true}},
        {.name = "poster",
         .size = {560, 760},
         .at = {0, 40},
         .image = ImageDef{.sprite = poster, .raycast = true}},
        {.name = go,
         .parent = "poster",
         .size = {420, 100},
         .at = {0, -292},
         .image = ImageDef{.sprite = go, .raycast = true}},
        {.name = close,
         .parent = "poster",
         .size = {96, 96},
         .at = {238, 336},
         .image = ImageDef{.sprite = "btn_close", .raycast = true}},
    };
    BuildNodesUnder(build, root, rows);
}
}  // namespace

void BuildRateUsPop(SceneBuild& build) {
    BuildPopup(build, "UI_pop_rateus", "pop_rateus", {560, 480}, kRateUs);
}

void BuildQuitPop(SceneBuild& build) {
    BuildPopup(build, "UI_pop_quit", "pop_quit", {560, 360}, kQuit);
}

void BuildNewGamePop(SceneBuild& build) {
    BuildPopup(build, "UI_pop_newgame", "pop_newgame", {560, 360}, kNewGame);
}

void BuildGameSavePop(SceneBuild& build) {
    BuildPopup(build, "UI_pop_gamesave", "pop_gamesave", {560, 480}, kGameSave);
}

// The chart's bars stand on the groove's floor, one slot for each of the last games, and are
// sized when the panel opens.
void BuildStatsPop(SceneBuild& build) {
    BuildPopup(build, "UI_pop_stats", "pop_stats", kStatsPanel, kStats);
    eng::Node* chart = build.node("UI_pop_stats").find_descendant("stats_chart");
    if (!chart) return;
    constexpr int kBars = 20;
    constexpr float kPitch = 25;
    for (int i = 0; i < kBars; ++i) {
        const float x = (static_cast<float>(i) - (kBars - 1) * 0.5f) * kPitch;
        BuildNodeUnder(build, *chart,
                       {.size = {17, 0},
                        .at = {x, -kStatsChartRoom.y * 0.5f + 8},
                        .pivot = {0.5f, 0},
                        .image = ImageDef{},
                        .active = false},
                       "bar_" + std::to_string(i));
    }
}

// Nothing in the game shows them; the back key and their buttons put them away.
void BuildCrossPosters(SceneBuild& build) {
    BuildPoster(build, "UI_Cross_Driftstone", "cross_driftstone", "btn_cross_go_driftstone",
                "btn_close_driftstone");
    BuildPoster(build, "UI_Cross_Quillmere", "cross_quillmere", "btn_cross_go_quillmere",
                "btn_close_quillmere");
}

}  // namespace tess

namespace tess {

namespace {
// The promotion popup: a wooden frame with the promoted game's picture in its window, the "Get
// it" button under the picture and the close button on the frame's corner.
// The frame's window is 480 x 636 around (0, 66); the picture keeps a lip of wood inside it.
constexpr eng::Vec2 kCrossPanel{600, 960};
constexpr eng::Vec2 kCrossPicture{468, 624};
constexpr NodeDef kCrossPop[] = {
    {.name = "bg",
     .size = kWholeScreen,
     .image = ImageDef{.color = {0, 0, 0, 0.55f}, .raycast = true}},
    {.name = "in_layer",
     .size = kCrossPanel,
     .at = {0, 20},
     .image = ImageDef{.sprite = "pop_cross", .raycast = true}},
    {.name = "ImgCross",
     .parent = "in_layer",
     .size = kCrossPicture,
     .at = {0, 66},
     .image = ImageDef{}},
    {.name = "btn_cross_get",
     .parent = "in_layer",
     .size = {420, 100},
     .at = {0, -340},
     .image = ImageDef{.sprite = "btn_cross_get", .raycast = true}},
    {.name = "btn_close_cross",
     .parent = "in_layer",
     .size = {96, 96},
     .at = {270, 450},
     .image = ImageDef{.sprite = "btn_close", .raycast = true}},
};
}  // namespace

void BuildCrossPop(SceneBuild& build) {
    eng::Node& root =
        BuildNode(build, {.name = "UI_pop_cross", .size = {720, 1280}, .active = false});
    BuildNodesUnder(build, root, kCrossPop);
    CrossPop& pop = root.add<CrossPop>();
    pop.ImgCross = root.find_descendant("ImgCross");
    pop.frameSize = kCrossPicture;
    pop.PlayButtonSound = [] {
        if (GamePlay::instance) GamePlay::instance->PlaySound("button");
    };
    if (eng::Node* go = root.find_descendant("btn_cross_get"))
        go->button = eng::ButtonPart{.on_click = pop.guard([&pop] { pop.BtnGoApp(); })};
    if (eng::Node* close = root.find_descendant("btn_close_cross"))
        close->button = eng::ButtonPart{.on_click = pop.guard([&pop] {
            pop.PlayButtonSound();
            pop.BtnClose();
        })};

    eng::Node& controller = BuildNode(build, {.name = "CrossApp"});
    CrossApp& cross = controller.add<CrossApp>();
    cross.Pop = &root;
    cross.SetServer(build.options.cross_server);
}

}  // namespace tess
