// The game screen: its frame, the board and the tray, the top bar with the pause button.
#include <array>
#include <string>

#include "game/build/screen_builders.h"
#include "game/rules/block.h"

namespace tess {

namespace {
using Layout::kPlaces;

constexpr eng::Color kCream{1.0f, 0.95f, 0.84f, 1};
constexpr eng::Color kClear{0, 0, 0, 0};
constexpr eng::Vec2 kCell{Layout::kCellPitch, Layout::kCellPitch};

constexpr NodeDef kFrame[] = {
    {.name = "Background", .size = {720, 1560}, .image = ImageDef{.sprite = "background"}},
    // Transparent, so presses anywhere on the game screen reach the controller.
    {.name = "GamePlay",
     .size = {720, 1280},
     .image = ImageDef{.color = {1, 1, 1, 0}, .raycast = true}},
    // Below the screen's content, so the clear's effects fly over it.
    {.name = "Board",
     .parent = "GamePlay",
     .size = {Layout::kBoardSize, Layout::kBoardSize},
     .at = Layout::kBoardCentre,
     .image = ImageDef{.sprite = "board"}},
    {.name = "GamePlay-Content", .parent = "GamePlay", .size = {720, 1280}},
};

// A top-bar plate with its caption burnt in, and the label the game fills in its groove.
constexpr std::array<NodeDef, 2> TopBarPlate(std::string_view name, std::string_view sprite,
                                             std::string_view label, Layout::Place place) {
    return {{
        {.name = name,
         .parent = "GamePlay-Content",
         .size = {210, 96},
         .at = place.xy(),
         .scale = {place.scale, place.scale, 1},
         .image = ImageDef{.sprite = sprite}},
        {.name = label,
         .parent = name,
         .size = {170, 40},
         .at = {0, -13},
         .text = TextDef{.text = "0", .size = 34, .color = kCream}},
    }};
}

// They wait under the title panel until a game begins.
constexpr auto kScorePlate =
    TopBarPlate("UI_WT_score", "plate_top_score", "txtScore", Layout::kScreens.WT_score.home);
constexpr auto kBestPlate =
    TopBarPlate("UI_WT_best", "plate_top_best", "txtBestScore", Layout::kScreens.WT_best.home);

constexpr NodeDef kPauseCorner[] = {
    {.name = "UI_WT_puase",
     .parent = "GamePlay-Content",
     .size = {112, 96},
     .at = Layout::kScreens.WT_puase.home.xy(),
     .image = ImageDef{.sprite = "plate_pause"}},
    // The third child of the screen: under every panel that follows it.
    {.name = "UI_Button_puase",
     .parent = "GamePlay",
     .size = {Layout::kPauseButtonSize, Layout::kPauseButtonSize},
     .at = Layout::kPauseButton,
     .image = ImageDef{.sprite = "button_pause", .raycast = true}},
};

// One per board cell, named "Block_<row>_<column>".
constexpr NodeDef kBoardCell{
    .size = kCell, .image = ImageDef{.sprite = "BlockImage1", .color = kClear}, .collider = true};

// The tray: a shelf that stays, and the container of three slots that slides.
constexpr NodeDef kTray[] = {
    // On whole pixels at the reference size, so the shelf is drawn as painted, not resampled.
    {.name = "TrayShelf",
     .parent = "GamePlay-Content",
     .size = {720, 240},
     .at = {0, Layout::kTrayShelfY},
     .image = ImageDef{.sprite = "tray_panel"}},
    {.name = "NextBlocks-Container",
     .parent = "GamePlay-Content",
     .size = {720, 240},
     .at = kPlaces.tray.shown.xy()},
};

// One per slot, named "objcontainer_<slot>". The slot catches the press; the piece's own images
// never do.
constexpr NodeDef kTraySlot{.size = {Layout::kSlotSpacing, Layout::kSlotPressHeight},
                            .image = ImageDef{.color = {1, 1, 1, 0}, .raycast = true}};

// Dragging the finger into these sends the piece home: above the board, and below the slots (the
// banner's strip). Deep enough for the tallest screens.
constexpr NodeDef kDragCancel[] = {
    {.name = "DragCancel_Top",
     .parent = "GamePlay-Content",
     .size = {720, 600},
     .at = {0, 720},
     .collider = true},
    {.name = "DragCancel_Bottom",
     .parent = "GamePlay-Content",
     .size = {720, 600},
     .at = {0, -640 + Layout::kBannerStrip - 300},
     .collider = true},
};

}  // namespace

void BuildGameScreen(SceneBuild& build) {
    BuildNodes(build, kFrame);
}

void BuildTopBar(SceneBuild& build) {
    BuildNodes(build, kScorePlate);
    BuildNodes(build, kBestPlate);
    BuildNodes(build, kPauseCorner);
}

void BuildBoardAndTray(SceneBuild& build) {
    eng::Node& board = build.node("Board");
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            eng::Node& cell = BuildNodeUnder(
                build, board, kBoardCell, "Block_" + std::to_string(r) + "_" + std::to_string(c));
            cell.anchored_position = {(c - 3.5f) * Layout::kCellPitch,
                                      (3.5f - r) * Layout::kCellPitch, 0};
        }
    build.controllers.board = &board.add<BlockManager>();

    BuildNodes(build, kTray);
    eng::Node& tray = build.node("NextBlocks-Container");
    for (int s = 0; s < 3; ++s) {
        eng::Node& slot =
            BuildNodeUnder(build, tray, kTraySlot, "objcontainer_" + std::to_string(s));
        slot.anchored_position = {(s - 1) * Layout::kSlotSpacing, 0, 0};
    }
    BuildNodes(build, kDragCancel);
}

}  // namespace tess
