// A game that outlives the process: the state a completed move leaves, written to the game
// document, and the resume control that puts a stored game back on the board.
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/layout/screen_layout.h"
#include "game/play/game_play.h"
#include "game/records/entity.h"
#include "game/records/pref_keys.h"

namespace tess {

GameRecord GamePlay::CurrentGame() const {
    GameRecord game;
    game.score = scoring.Score;
    game.mode = GamePlayMode;
    game.moves = scoring.TotalMoves;
    game.lines = scoring.LinesCleared;
    game.most_lines = scoring.MostLinesAtOnce;
    game.id = scoring.GameId;
    if (const BlockManager* board = BlockManager::instance)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                const BlockRecord* cell = board->CellAt(r, c);
                if (!cell || !(*cell)->isFilled) continue;
                const eng::Node* img = (*cell)->block;
                game.cells.push_back(
                    {r, c, img && img->image ? img->image->color : eng::Color{1, 1, 1, 1}});
            }
    for (const BombModedetails& bomb : cells.bombPlacingDetails)
        if (bomb.block)
            game.bombs.push_back({bomb.block->rowId, bomb.block->columnId, bomb.counter});
    const BlockTrayManager* gen = BlockTrayManager::instance;
    if (gen) game.turn = gen->Current_Turn;
    if (const eng::Node* tray = TrayContainer())
        for (int s = 0; s < 3 && s < tray->child_count(); ++s) {
            const eng::Node* piece = tray->child(s)->first_child();
            const Block* b = piece && !piece->destroy_pending() ? BlockOf(piece) : nullptr;
            const int kind = b ? b->ObjectDetails.blockID : -1;
            if (gen && kind >= 0 && kind < static_cast<int>(gen->blockList.size()) &&
                gen->blockList[static_cast<std::size_t>(kind)])
                game.tray[static_cast<std::size_t>(s)] =
                    gen->blockList[static_cast<std::size_t>(kind)]->name;
        }
    return game;
}

void GamePlay::RecordMove(std::string_view lastMove) {
    GameDataManager* doc = GameDataManager::instance;
    if (!doc) return;
    // A move that ended play, or one made while another is still clearing, is no place to take
    // the game up again; the move that lets play go on records it.
    if (LoadingGameOver() || Placing() > 1 || !cells.clearingBlocks.empty() ||
        Entity::IsSelectingReward)
        return;
    scoring.NameGame();
    GameRecord game = CurrentGame();
    // The document counts a game without a filled cell as none, and the start-up check drops
    // it: a move that empties the board leaves the move before it stored, one move behind
    // rather than the whole game lost.
    if (game.cells.empty()) return;
    doc->RecordMove(game, lastMove);
}

void GamePlay::OnResumeButton() {
    GameDataManager* doc = GameDataManager::instance;
    if (Entity::IsPlaying || !doc || !doc->CanResume()) return;
    std::optional<GameRecord> game = doc->ReadGame();
    if (!game) {
        screens.ShowStartControls(false);
        return;
    }
    eng::log_info("Resuming the game in progress at move " + std::to_string(game->moves));
    ResumeGame(*game);
}

void GamePlay::ResumeGame(const GameRecord& game) {
    GamePlayMode = game.mode;
    scoring.ShowStoredBest();
    // Empties the board and the tray and resets the controller's part, as a new game does, then
    // puts the stored pieces back in their slots.
    if (BlockTrayManager* gen = BlockTrayManager::instance)
        gen->ResumeGame(game.turn, game.tray);
    else
        ResetGameState();
    for (const GameRecord::Cell& c : game.cells) {
        BlockData* cell = FindCell(c.row, c.column);
        if (!cell || !cell->block) continue;
        cell->isFilled = true;
        if (cell->block->image) cell->block->image->color = c.color;
    }
    // Bombs are records only: no rule of the game uses them yet.
    for (const GameRecord::Bomb& b : game.bombs)
        if (BlockRecord cell = FindCellRecord(b.row, b.column))
            cells.bombPlacingDetails.emplace_back(cell, b.number);
    scoring.Resume(game);

    if (BlockTrayManager* gen = BlockTrayManager::instance; gen && TrayPieces().empty())
        gen->OnPlacingBlock();
    if (trayPlay.UI_TrayBLock) {
        // The tray comes in as a deal does.
        trayPlay.UI_TrayBLock->set_local_position(Layout::kPlaces.tray.away.position());
        Tw().move_local_x(*trayPlay.UI_TrayBLock, Layout::kPlaces.tray.shown.x, 0.3f);
    }
    CheckTray();
    screens.BringInPlayingScreen();
    CheckForRestObjectPlacing();
}

}  // namespace tess
