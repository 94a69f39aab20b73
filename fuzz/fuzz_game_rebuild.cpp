// The rebuild from a stored document on the real scene: any document the reading takes is put
// back exactly (cells and colours, the tray by slot, score, mode, moves, deals); none of it
// reaches anything but the board, the tray and the score.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "game/build/scene_designer.h"
#include "game/play/game_play.h"
#include "game/records/game_data_manager.h"

namespace {
struct Harness {
    eng::Engine engine;
    tess::SceneHandles h;
    Harness() {
        engine.scene().set_screen_size(720, 1280);
        h = tess::BuildScene(engine);
        for (int i = 0; i < 30; ++i)
            engine.step(1.0 / 60);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness h;
    if (size > tess::kMaxStoredText) return 0;
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size, pugi::parse_default | pugi::parse_declaration,
                         pugi::encoding_utf8))
        return 0;
    std::string why;
    const auto game = tess::GameDataManager::ReadGameDocument(
        doc, tess::GameDataManager::instance->pieceKinds, why);
    if (!game) return 0;
    tess::GamePlay& gp = *h.h.gamePlay;
    gp.ResumeGame(*game);
    tess::GameRecord now = gp.CurrentGame();
    const bool dealt = game->tray == std::array<std::string, 3>{};
    if (dealt) {
        // An empty stored tray is dealt afresh, as a used-up one is.
        now.tray = game->tray;
        now.turn = game->turn;
    }
    // The board is read row by row; the document may list its cells in any order.
    tess::GameRecord want = *game;
    auto byCell = [](const auto& a, const auto& b) {
        return std::pair(a.row, a.column) < std::pair(b.row, b.column);
    };
    std::sort(want.cells.begin(), want.cells.end(), byCell);
    if (now != want) std::abort();
    h.engine.step(1.0 / 60);
    return 0;
}
