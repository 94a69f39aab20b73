// The game screen: its frame, the board and the tray, the top bar and the end-of-game plate.
#include <array>
#include <string>

#include "board/block.h"
#include "scene/screen_builders.h"

namespace tess {

namespace {
using Layout::kPlaces;

constexpr eng::Color kCream{1.0f, 0.95f, 0.84f, 1};
constexpr eng::Color kCaption{0.98f, 0.86f, 0.62f, 1};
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

// A top-bar plate: the wooden plate at its place, its caption, and the label the game fills.
constexpr std::array<NodeDef, 3> TopBarPlate(std::string_view name, std::string_view caption,
                                             std::string_view label, Layout::Place place) {
    return {{
        {.name = name,
         .parent = "GamePlay-Content",
         .size = {210, 96},
         .at = place.xy(),
         .image = ImageDef{.sprite = "plate"}},
        {.name = "caption",
         .parent = name,
         .size = {200, 24},
         .at = {0, 26},
         .text = TextDef{.text = caption, .size = 20, .color = kCaption}},
        {.name = label,
         .parent = name,
         .size = {200, 56},
         .at = {0, -10},
         .text = TextDef{.text = "0", .size = 44, .color = kCream}},
    }};
}

constexpr auto kScorePlate =
    TopBarPlate("UI_WT_score", "SCORE", "txtScore", kPlaces.score_plate.shown);
constexpr auto kBestPlate =
    TopBarPlate("UI_WT_best", "BEST", "txtBestScore", kPlaces.best_plate.shown);

// One per board cell, named "Block_<row>_<column>".
constexpr NodeDef kBoardCell{
    .size = kCell, .image = ImageDef{.sprite = "BlockImage1", .color = kClear}, .collider = true};

// The tray: a shelf that stays, and the container of three slots that slides.
constexpr NodeDef kTray[] = {
    // On whole pixels at the reference size, so the shelf is drawn as painted, not resampled.
    {.name = "TrayShelf",
     .parent = "GamePlay-Content",
     .size = {720, 240},
     .at = {0, -292},
     .image = ImageDef{.sprite = "tray_panel"}},
    {.name = "NextBlocks-Container",
     .parent = "GamePlay-Content",
     .size = {720, 240},
     .at = kPlaces.tray.shown.xy()},
};

// One per slot, named "objcontainer_<slot>". The slot catches the press; the piece's own images
// never do.
constexpr NodeDef kTraySlot{.size = {Layout::kSlotSpacing, 240},
                            .image = ImageDef{.color = {1, 1, 1, 0}, .raycast = true}};

// Dragging the finger into these sends the piece home.
constexpr NodeDef kDragCancel[] = {
    {.name = "DragCancel_Top",
     .parent = "GamePlay-Content",
     .size = {720, 240},
     .at = {0, 540},
     .collider = true},
    {.name = "DragCancel_Bottom",
     .parent = "GamePlay-Content",
     .size = {720, 220},
     .at = {0, -560},
     .collider = true},
};

// The end-of-game plate over the board, with the labels the end-screen count-up fills.
// (The home and end screens' own panels come later; until then this plate stands in.)
constexpr NodeDef kEndPlate[] = {
    {.name = "MainLayer",
     .parent = "GamePlay-Content",
     .size = {460, 230},
     .at = Layout::kBoardCentre,
     .image = ImageDef{.sprite = "plate"},
     .active = false},
    {.name = "caption",
     .parent = "MainLayer",
     .size = {440, 44},
     .at = {0, 72},
     .text = TextDef{.text = "GAME OVER", .size = 34, .color = kCaption}},
    {.name = "txtScore_Main_Layer",
     .parent = "MainLayer",
     .size = {440, 84},
     .at = {0, 8},
     .text = TextDef{.text = "0", .size = 72, .color = kCream}},
    {.name = "bestCaption",
     .parent = "MainLayer",
     .size = {120, 30},
     .at = {-50, -66},
     .text = TextDef{.text = "BEST", .size = 24, .color = kCaption}},
    {.name = "txtBestScore_Main_Layer",
     .parent = "MainLayer",
     .size = {160, 36},
     .at = {40, -66},
     .text = TextDef{.text = "0", .size = 30, .color = kCream}},
    // The cloud-save popup's label; the popup comes later.
    {.name = "UI_GameSave_Score",
     .parent = "MainLayer",
     .size = {300, 60},
     .text = TextDef{.text = "0", .size = 40, .color = kCream},
     .active = false},
};
}  // namespace

void BuildGameScreen(SceneBuild& build) {
    BuildNodes(build, kFrame);
}

void BuildTopBar(SceneBuild& build) {
    BuildNodes(build, kScorePlate);
    BuildNodes(build, kBestPlate);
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

void BuildEndPlate(SceneBuild& build) {
    BuildNodes(build, kEndPlate);
}

}  // namespace tess
