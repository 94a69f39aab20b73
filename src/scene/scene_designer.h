#pragma once
// The scene designer: builds every named object of the game, its piece templates, sprites and
// sounds, and wires the controllers together.
#include "platform/engine.h"
#include "tray/block_tray_manager.h"

namespace tess {

class GamePlay;
class BlockManager;
class Global;

// Canvas layout (reference 720 x 1280, origin at the centre, y up).
namespace Layout {
inline constexpr float kCellPitch = 76;                  // board cells
inline constexpr float kPiecePitch = kCellPitch / 0.9f;  // piece blocks: held at 0.9
inline constexpr float kTrayContainerScale = 0.9f;       // pieces' inner scale in the tray
inline constexpr eng::Vec2 kBoardCentre{0, 110};
inline constexpr float kBoardSize = 640;
inline constexpr float kTrayY = -292.5f;
inline constexpr float kSlotSpacing = 240;
inline constexpr float kTopBarY = 495;
}  // namespace Layout

struct SceneOptions {
    bool intro = false;              // the splash that runs before the first game
    bool synthesize_sounds = false;  // make the clips' samples (headless runs need only names)
    UpcomingBlockFillMode fill_mode = UpcomingBlockFillMode::AddNewOnAllEmpty;
};

struct SceneHandles {
    GamePlay* gamePlay = nullptr;
    BlockManager* board = nullptr;
    BlockTrayManager* tray = nullptr;
    Global* global = nullptr;
};

SceneHandles BuildScene(eng::Engine& engine, const SceneOptions& options = {});

// Every clip name the game plays, for backends that want them up front.
const std::vector<const char*>& SoundClipNames();

}  // namespace tess
