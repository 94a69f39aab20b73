#pragma once
// A whole game scene for tests: a fresh engine (memory prefs, recording services), the scene the
// game builds, and its first frame. Process-wide state is put back first, so no test inherits
// another's flags, markers or controller instances.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/build/piece_table.h"
#include "game/build/scene_designer.h"
#include "game/play/game_play.h"
#include "game/records/entity.h"
#include "game/rules/block.h"
#include "game/rules/block_tray_manager.h"
#include "game/rules/board_rules.h"
#include "game/services/ad_mob.h"
#include "game/services/ad_mob_banner.h"
#include "game/services/ad_mob_open.h"
#include "game/services/ad_mob_reward.h"
#include "game/services/cloud_save.h"
#include "game/services/global.h"

namespace tess::test {

inline constexpr double kFrame = 1.0 / 60.0;

// A piece kind by its name in the piece table ("square3"); a name the table lacks fails the test.
inline int Kind(std::string_view name) {
    int kind = KindNamed(name);
    if (kind < 0) throw std::invalid_argument("no piece kind named " + std::string(name));
    return kind;
}
// The kind a piece (or template) was made as; -1 for no piece.
inline int KindOf(const eng::Node* piece) {
    const Block* b = piece ? piece->get<Block>() : nullptr;
    return b ? b->ObjectDetails.blockID : -1;
}
// Its name, for messages and tables that read better by shape.
inline std::string KindNameOf(const eng::Node* piece) {
    int kind = KindOf(piece);
    return kind < 0 ? "(none)" : std::string(PieceKinds()[static_cast<std::size_t>(kind)].name);
}

// Keeps a scene's log lines out of the test output; a capture the test makes later still sees them.
struct QuietLog {
    eng::LogCapture quiet_log;
};

struct GameSceneSetup {
    SceneOptions scene{};
    // Runs before the scene is built: seed prefs here, as the controllers read them on creation.
    std::function<void(eng::Engine&)> before_build{};
    // Run the first frame (every behaviour's start). Off to look at the scene as built.
    bool first_frame = true;
};

class GameScene {
  public:
    explicit GameScene(const GameSceneSetup& setup = {}) {
        if (setup.before_build) setup.before_build(engine);
        h = BuildScene(engine, setup.scene);
        if (setup.first_frame) Step();
    }
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.step(kFrame);
    }
    void StepSeconds(double seconds) { Step(static_cast<int>(seconds / kFrame) + 1); }

    eng::MemoryPrefStore& prefs() {
        return dynamic_cast<eng::MemoryPrefStore&>(tess::seams().prefs());
    }
    eng::RecordingGameServices& services() {
        return dynamic_cast<eng::RecordingGameServices&>(tess::seams().game_services());
    }
    eng::RecordingDeviceActions& device() {
        return dynamic_cast<eng::RecordingDeviceActions&>(tess::seams().device());
    }
    eng::RecordingAdClient& ads() {
        return dynamic_cast<eng::RecordingAdClient&>(tess::seams().ads());
    }
    eng::RecordingSavedGames& savedGames() {
        return dynamic_cast<eng::RecordingSavedGames&>(tess::seams().saved_games());
    }
    eng::Node& boardNode() { return h.board->node(); }

    // --- setting up a move ---
    // The home screen is up 0.1 s in; the start button deals the first tray 0.5 s after the
    // press, and the playing screen has come in (the home panels off the tray, the top bar
    // down, its wood sounds played) 1.9 s after it.
    void StartGame() {
        StepSeconds(0.2);
        h.gamePlay->OnStartButton();
        StepSeconds(2.0);
    }
    eng::Node& Slot(int s) { return *h.tray->blockContainer->child(s); }
    eng::Node* PieceIn(int s) { return Slot(s).first_child(); }
    // Rows top down: '#' filled (opaque), anything else empty (clear).
    void SetBoard(const std::vector<std::string>& rows) {
        for (const auto& cell : h.board->BlockList) {
            const auto r = static_cast<std::size_t>(cell->rowId);
            const auto c = static_cast<std::size_t>(cell->columnId);
            cell->isFilled = r < rows.size() && c < rows[r].size() && rows[r][c] == '#';
            cell->block->image->color =
                cell->isFilled ? eng::Color{1, 1, 1, 1} : eng::Color{0, 0, 0, 0};
        }
    }
    // Empties the tray; the pieces are gone once this frame ends.
    void ClearTray() {
        for (const auto& slot : h.tray->blockContainer->children())
            if (eng::Node* piece = slot->first_child()) piece->destroy();
        Step();
    }
    // A copy of piece kind `kind` in an empty slot, placed as the generator deals it.
    eng::Node& PutPiece(int s, int kind) {
        eng::Node& piece =
            engine.scene().instantiate(*h.tray->blockList.at(static_cast<std::size_t>(kind)));
        piece.set_parent(&Slot(s), true);
        piece.anchored_position = {0, 0, 0};
        piece.local_scale = {0.5f, 0.5f, 1};
        piece.set_active(true);
        return piece;
    }
    eng::Vec2 ScreenOf(const eng::Node& n) {
        return engine.scene().world_to_screen(n.world_position().xy());
    }
    // A player's hand: presses slot s and drags until the held piece's anchor block is over cell
    // (r, c). The finger stays down; returns where it is.
    eng::Vec2 HoldOver(int s, int r, int c) {
        eng::Vec2 finger = ScreenOf(Slot(s));
        engine.input().pointer_down(finger);
        Step();
        finger.y -= 2 * engine.input().drag_threshold_px;  // starts the drag
        engine.input().pointer_move(finger);
        Step();
        const Block* b = h.gamePlay->hand.SelectedObject
                             ? h.gamePlay->hand.SelectedObject->get<Block>()
                             : nullptr;
        if (!b) return finger;
        eng::Vec2 anchor = ScreenOf(*b->ObjectDetails.ColliderObject);
        eng::Vec2 cell = ScreenOf(*FindCell(r, c)->block);
        finger = {finger.x + cell.x - anchor.x, finger.y + cell.y - anchor.y};
        engine.input().pointer_move(finger);
        Step();
        return finger;
    }
    void Release(eng::Vec2 finger) {
        engine.input().pointer_up(finger);
        Step();
    }

    eng::Engine engine;
    SceneHandles h;
};

// The scene after its first deal with a known tray in its slots, and the sounds it plays from
// then on, on record.
struct DealtTray : QuietLog, GameScene {
    eng::RecordingAudioOut audio;
    // Kinds by name per slot, "" for an empty slot; none keeps the scene's own first deal.
    explicit DealtTray(const std::vector<std::string_view>& kinds = {},
                       const GameSceneSetup& setup = {})
        : GameScene(setup) {
        engine.audio().set_output(&audio);
        StartGame();
        if (!kinds.empty()) Deal(kinds);
        audio.clear();
    }
    GamePlay& gp() { return *h.gamePlay; }
    void Deal(const std::vector<std::string_view>& kinds) {
        ClearTray();
        for (std::size_t s = 0; s < kinds.size(); ++s)
            if (!kinds[s].empty()) PutPiece(static_cast<int>(s), Kind(kinds[s]));
    }
    int Played(std::string_view clip) const { return static_cast<int>(audio.count(clip)); }
    // Until every placement under way has filled, cleared, dealt and checked.
    void WaitForPlacement() {
        for (int guard = 0; guard < 600 && gp().Placing() > 0; ++guard)
            Step();
    }
};

}  // namespace tess::test
