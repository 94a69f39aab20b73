#pragma once
// The game scene as the benchmarks drive it: built headless, started, its tray dealt, and ways to
// set a board and a tray at once (not at the frame's end).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/build/piece_table.h"
#include "game/build/scene_designer.h"
#include "game/play/game_play.h"
#include "game/rules/block.h"
#include "game/rules/block_tray_manager.h"

namespace tess::bench {

inline constexpr double kFrame = 1.0 / 60;

struct Game {
    eng::Engine engine;
    SceneHandles h;

    explicit Game(std::uint64_t seed = 1) {
        eng::set_log_quiet(true);
        engine.random().seed(seed);
        h = BuildScene(engine, SceneOptions{});
        Step(12);  // the home screen
        h.gamePlay->OnStartButton();
        Step(120);  // the playing screen, the first deal and its slide
    }
    ~Game() { eng::set_log_quiet(false); }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void Step(int frames) {
        for (int i = 0; i < frames; ++i)
            engine.step(kFrame);
    }
    eng::Node& Slot(int s) { return *h.tray->blockContainer->child(s); }
    // Rows top down: '#' filled, anything else empty.
    void SetBoard(const std::vector<std::string>& rows) {
        for (const auto& cell : h.board->BlockList) {
            auto r = static_cast<std::size_t>(cell->rowId),
                 c = static_cast<std::size_t>(cell->columnId);
            cell->isFilled = r < rows.size() && c < rows[r].size() && rows[r][c] == '#';
            cell->block->image->color =
                cell->isFilled ? eng::Color{1, 1, 1, 1} : eng::Color{0, 0, 0, 0};
        }
    }
    // Every slot emptied now and filled with the named kinds ("" for none).
    void Deal(const std::vector<std::string_view>& names) {
        for (int s = 0; s < 3; ++s) {
            while (eng::Node* old = Slot(s).first_child()) {
                old->set_parent(&engine.scene().root(), false);  // out of the slot at once
                old->set_active(false);
                old->destroy();
            }
            int kind = KindNamed(names[static_cast<std::size_t>(s)]);
            if (kind < 0) continue;
            eng::Node& piece =
                engine.scene().instantiate(*h.tray->blockList[static_cast<std::size_t>(kind)]);
            piece.set_parent(&Slot(s), true);
            piece.anchored_position = {0, 0, 0};
            piece.local_scale = {0.5f, 0.5f, 1};
            piece.set_active(true);
        }
    }
};

}  // namespace tess::bench
