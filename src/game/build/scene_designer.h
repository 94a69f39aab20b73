#pragma once
// The scene designer: builds every named object of the game, its piece templates, sprites and
// sounds, and wires the controllers together.
//
// Where things are:
//   layout/screen_layout.h   - measures, and the places the flow moves objects between
//   scene/game_screen.cpp    - the game screen's objects: board and tray, top bar, pause button
//   scene/home_screen.cpp, scene/pause_screen.cpp - the panels that slide over the game
//   scene/continue_screen.cpp, scene/popup_screens.cpp - the continue offer, the popups, posters
//   scene/effects_layer.cpp  - the clear's effect templates
//   scene/piece_templates.cpp, scene/intro_screen.cpp
//   scene/scene_designer.cpp - the order of the builders, the controllers, their references and
//                              which button calls which handler
//   screens/sounds.cpp       - the sounds
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/layout/screen_layout.h"
#include "game/rules/block_tray_manager.h"

namespace tess {

class GamePlay;
class BlockManager;
class Global;

struct SceneOptions {
    bool intro = false;              // the splash that runs before the first game
    bool synthesize_sounds = false;  // make the clips' samples (headless runs need only names)
    UpcomingBlockFillMode fill_mode = UpcomingBlockFillMode::AddNewOnAllEmpty;
    // The promotion server ("https://host[/folder]"); empty: cross-promotion fetches nothing.
    std::string cross_server{};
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
