// The start-up check on any stored text, against its rules: a game is taken over only whole
// (fit to rebuild, its mode set once); anything else leaves the mode alone and offers nothing;
// a removed copy leaves a fresh document behind. What is offered reads back the same from its
// own text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "game/build/piece_table.h"
#include "game/records/game_context.h"
#include "game/records/game_data_manager.h"

namespace {
struct Harness {
    eng::Engine engine;
    tess::GameDataManager* doc = nullptr;
    int modeCalls = 0;
    Harness() {
        engine.scene().set_screen_size(720, 1280);
        doc = &engine.scene().create("GameDataManager").add<tess::GameDataManager>();
        const auto& kinds = tess::PieceKinds();
        // The names keep the order of the piece table and carry the index in the middle: entry 0
        // becomes Piece_0_ followed by its name.
        for (std::size_t k = 0; k < kinds.size(); ++k)
            doc->pieceKinds.push_back("Piece_" + std::to_string(k) + "_" +
                                      std::string(kinds[k].name));
        // Only counts the calls and ignores the mode. It holds this, so the harness must not move;
        // the static in the entry point keeps it in place.
        doc->game.setGameMode = [this](tess::GameMode) { ++modeCalls; };
        engine.step(0);
    }
};

std::string Fresh() {
    pugi::xml_document d;
    tess::GameDataManager::MakeFreshDocument(d);
    return tess::GameDataManager::DocumentText(d);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once and shared by all inputs, so the state the checks read is put back before each
    // one; a flag or count left from an earlier input would mislead them.
    static Harness h;
    static const std::string fresh = Fresh();
    tess::GameDataManager& doc = *h.doc;
    doc.ResetGameData();
    doc.PlayFromLastStatus = false;
    doc.ActivingLastSession = false;
    h.modeCalls = 0;
    eng::PrefStore& prefs = tess::seams().prefs();
    const std::string text(reinterpret_cast<const char*>(data), size);
    prefs.set_string(tess::PrefKeys::GameData, text);
    prefs.set_string(tess::PrefKeys::lastMoveData, "move=1");

    doc.CheckForLastStatus();

    if (doc.ActivingLastSession != doc.CanResume()) std::abort();
    if (doc.ActivingLastSession) {
        if (!doc.PlayFromLastStatus || h.modeCalls != 1) std::abort();
        const auto game = doc.ReadGame();
        if (!game) std::abort();
        // The saved move text must match the document, since the second reading below starts from
        // that text.
        if (doc.currentMoveData != tess::GameDataManager::DocumentText(doc.GameDoc)) std::abort();
        pugi::xml_document again;
        if (!again.load_string(doc.currentMoveData.c_str())) std::abort();
        std::string why;
        if (tess::GameDataManager::ReadGameDocument(again, doc.pieceKinds, why) != game)
            std::abort();
        // The board is 8 by 8, hence at most 64 cells with indexes 0 to 7. An empty board or a
        // score of 0 must not be offered.
        if (game->cells.empty() || game->cells.size() > 64 || game->score <= 0) std::abort();
        for (const auto& c : game->cells)
            if (c.row < 0 || c.row > 7 || c.column < 0 || c.column > 7) std::abort();
    } else {
        if (h.modeCalls != 0) std::abort();
        // An empty pref counts as removed, so an empty input must leave a fresh document too. Text
        // that was kept must be unchanged, byte for byte.
        const bool removed = !prefs.get_string(tess::PrefKeys::GameData).size();
        if (removed && tess::GameDataManager::DocumentText(doc.GameDoc) != fresh) std::abort();
        if (!removed && prefs.get_string(tess::PrefKeys::GameData) != text) std::abort();
    }
    return 0;
}
