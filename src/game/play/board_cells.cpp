// The board's cells as play changes them: the clear of full lines, dimming, the bombs' records.
#include "game/play/board_cells.h"

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "game/play/game_play.h"
#include "game/play/sounds.h"
#include "game/rules/board_rules.h"

namespace tess {

namespace {
// One clear's visits, listed among the cells still to clear while it runs. Visits still owed when
// the clear is stopped (a new game) come off the list with it.
class PendingVisits {
  public:
    PendingVisits(std::vector<BlockRecord>& shared, std::vector<BlockRecord> visits)
        : shared_(shared), visits_(std::move(visits)) {
        shared_.insert(shared_.end(), visits_.begin(), visits_.end());
    }
    PendingVisits(const PendingVisits&) = delete;
    PendingVisits& operator=(const PendingVisits&) = delete;
    ~PendingVisits() {
        while (next_ < visits_.size())
            Visited();
    }
    // The list is only asked whether it holds a cell and whether it is empty, so its order is
    // free: the last entry fills the gap.
    void Visited() {
        auto it = std::find(shared_.begin(), shared_.end(), visits_[next_++]);
        if (it == shared_.end()) return;
        if (it != shared_.end() - 1) *it = std::move(shared_.back());
        shared_.pop_back();
    }

  private:
    std::vector<BlockRecord>& shared_;
    std::vector<BlockRecord> visits_;
    std::size_t next_ = 0;
};
}  // namespace

eng::Routine BoardCells::CheckForRowColumn(eng::NodeRef sObj) {
    // Read in the first step: the placed piece is being destroyed at the end of this frame.
    int placedBlocks = 0;
    if (const Block* b = BlockOf(sObj.get()))
        placedBlocks = static_cast<int>(b->ObjectDetails.objectBlocksids.size());

    if (!BlockManager::instance) co_return;
    std::vector<std::vector<BlockRecord>> full = FullLines(clearingBlocks);
    int count = static_cast<int>(full.size());
    if (count == 0) {
        start_routine("UpdateScore", game_.UpdateScore(placedBlocks));
        co_return;
    }

    game_.scoring.LinesCleared += count;
    game_.scoring.MostLinesAtOnce = std::max(game_.scoring.MostLinesAtOnce, count);
    PlaySound("block_remove1");
    PlaySound(RemoveEffectFor(count).kind);
    int index = std::min(count, 5) - 1;  // which praise and number sprites

    std::vector<BlockRecord> visits;
    visits.reserve(static_cast<std::size_t>(count) * 8);
    for (const auto& line : full)
        visits.insert(visits.end(), line.begin(), line.end());
    PendingVisits pending(clearingBlocks, std::move(visits));

    for (const auto& line : full) {
        for (const BlockRecord& cell : line) {
            // The board may have been rebuilt (a new game) while this clear was running.
            if (sampleBlock && cell->block) {
                eng::Node& fly = engine().scene().instantiate(*sampleBlock);
                fly.local_scale = {1, 1, 1};
                fly.set_world_position(cell->block->world_position());
                if (fly.image && cell->block->image) fly.image->color = cell->block->image->color;
                fly.set_active(true);
            }
            cell->isFilled = false;
            if (cell->block && cell->block->image) cell->block->image->color = blockColor;
            pending.Visited();
            co_await eng::wait(0);
        }
    }

    if (sampleEffect) {
        eng::Node& text = engine().scene().instantiate(*sampleEffect);
        if (text.image && index < static_cast<int>(Sp_Text.size()))
            text.image->sprite = Sp_Text[static_cast<std::size_t>(index)];
        text.set_parent(sampleEffect->parent(), false);
        text.local_scale = {1, 1, 1};
        text.set_local_position({0, 100, 1});
        text.set_active(true);
    }
    start_routine("UpdateScore", game_.UpdateScore(LineBonus(count)));
    if (UI_Count_Effect) {
        if (UI_Count_Effect->image && index < static_cast<int>(Sp_Num.size()))
            UI_Count_Effect->image->sprite = Sp_Num[static_cast<std::size_t>(index)];
        UI_Count_Effect->set_active(true);
    }
    co_await eng::wait(0.45);
    if (UI_Count_Effect) UI_Count_Effect->set_active(false);
}

void BoardCells::all_block_off() {
    FadeFilledCells(0.5f);
}

void BoardCells::all_block_on() {
    FadeFilledCells(1);
}

void BoardCells::FadeFilledCells(float alpha) {
    if (!BlockManager::instance) return;
    for (const auto& cell : BlockManager::instance->BlockList)
        if (cell->isFilled && cell->block)
            Tw().color(*cell->block, {1, 1, 1, alpha}, 0.5f)
                .set_delay(engine().random().range(0.0f, 0.5f));
}

void BoardCells::ClearBombs() {
    for (const auto& bomb : bombPlacingDetails) {
        if (!bomb.block) continue;
        BlockData* cell = FindCell(bomb.block->rowId, bomb.block->columnId);
        eng::Node* img = cell ? cell->block : nullptr;
        if (img && img->child_count() > 0) {
            if (img->image) {
                img->image->sprite = blockImage;
                img->image->color = blockColor;
            }
            img->first_child()->destroy();
        }
    }
    bombPlacingDetails.clear();
}

}  // namespace tess
