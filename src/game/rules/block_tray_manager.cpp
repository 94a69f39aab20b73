/*
 * Deals pieces into a three-slot tray from a pool that repeats each kind number by its weight, so
 * a uniform pick is a weighted draw. OnPlacingBlock counts the occupied slots, then either waits
 * for an empty tray or closes the gaps and tops it up; Leveling brings in a wider pool at set
 * turns. The pool, the turn counter, the two amounts and the level flags have to agree, so a new
 * game resets them together and a resumed one replays its turns on top of that reset.
 */
#include "game/rules/block_tray_manager.h"

#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/layout/screen_layout.h"
#include "game/records/entity.h"
#include "game/records/game_data_manager.h"
#include "game/records/pref_keys.h"
#include "game/rules/block.h"

namespace tess {

void BlockTrayManager::awake() {
    instance.claim(this);
    sound_obj = eng::AudioSource(engine().audio());
}

void BlockTrayManager::on_destroy() {
    instance.release(this);
}

void BlockTrayManager::start() {
    FillProbabilityPool(15);
}

eng::Node* BlockTrayManager::PieceIn(eng::Node* slot) {
    return slot ? slot->first_child() : nullptr;
}

eng::Node* BlockTrayManager::Slot(int i) const {
    return blockContainer ? blockContainer->child(i) : nullptr;
}

template <class T>
void BlockTrayManager::ShuffleGenericList(std::vector<T>& list) {
    // Fisher-Yates from the back, on the engine's generator so a seed replays a game.
    auto& rng = engine().random();
    for (int n = static_cast<int>(list.size()); n > 1; --n) {
        // The upper bound is exclusive: k runs from 0 to n - 1, so an entry may also stay where it
        // is.
        int k = rng.range(0, n);
        std::swap(list[static_cast<std::size_t>(k)], list[static_cast<std::size_t>(n - 1)]);
    }
}

// The template's body is in a .cpp, so other sources can link only the element types instantiated
// here; a list of another type needs a line of its own.
template void BlockTrayManager::ShuffleGenericList<int>(std::vector<int>&);

// Rebuilds the pool from kinds 0 to limit - 1: 15 takes in kinds 0 to 14, and 17 adds 15 and 16.
// Kinds 0 and 14 are weighted by the amounts that Leveling changes, the others by their template's
// blockProbability. With 4 entries in a pool of 40, a kind comes up in one draw out of ten on
// average.
void BlockTrayManager::FillProbabilityPool(int limit) {
    ProbabilityPool.clear();
    for (int k = 0; k < limit; ++k) {
        if (k == 0) {
            // A negative amount would become a huge count in the cast, so it is held at 0 and the
            // kind drops out.
            ProbabilityPool.insert(ProbabilityPool.end(),
                                   static_cast<std::size_t>(std::max(0, block0_Amount)), 0);
        } else if (k == 14) {
            ProbabilityPool.insert(ProbabilityPool.end(),
                                   static_cast<std::size_t>(std::max(0, block14_Amount)), 14);
        } else {
            if (k >= static_cast<int>(blockList.size()) ||
                !blockList[static_cast<std::size_t>(k)]) {
                eng::log_warning("BlockTrayManager: no template for piece kind " +
                                 std::to_string(k));
                continue;
            }
            const Block* b = BlockOf(blockList[static_cast<std::size_t>(k)]);
            int weight = b ? b->blockProbability : 0;
            if (weight > 0)
                ProbabilityPool.insert(ProbabilityPool.end(), static_cast<std::size_t>(weight), k);
        }
    }
    ShuffleGenericList(ProbabilityPool);
}

// Applies the last band whose start the turn has reached, and only once: its flag stays true until
// then. Turn 45 picks the band from 40, which sets both amounts to 6 and refills with kinds 0 to
// 18; at turn 46 the flag is false and nothing happens. Bands jumped over are not made up for.
void BlockTrayManager::Leveling(int turn) {
    struct Band {
        int from;
        bool BlockTrayManager::*flag;
        const char* message;
        int amount;  // 0 leaves the amounts as they are
        int limit;
    };
    static const Band bands[] = {
        {20, &BlockTrayManager::level2, "Level3", 5, 17},
        {40, &BlockTrayManager::level3, "level3", 6, 19},
        {60, &BlockTrayManager::level4, "level4", 7, 21},
        {80, &BlockTrayManager::level5, "level5", 8, 23},
        {100, &BlockTrayManager::level6, "level6", 0, 25},
        {120, &BlockTrayManager::level7, "level7", 0, 27},
        {140, &BlockTrayManager::level8, "level8", 0, 29},
        {160, &BlockTrayManager::level9, "level9", 0, 31},
        {180, &BlockTrayManager::level10, "level10", 0, 33},
        {200, &BlockTrayManager::level11, "level11", 0, 35},
    };
    const Band* band = nullptr;
    // The last match wins, so the table has to stay in ascending order of `from`.
    for (const Band& b : bands)
        if (turn >= b.from) band = &b;
    if (!band || !(this->*(band->flag))) return;
    eng::log_info(band->message);
    if (band->amount > 0) {
        block0_Amount = band->amount;
        block14_Amount = band->amount;
    }
    // The refill reads the amounts, so they are set before it.
    FillProbabilityPool(band->limit);
    this->*(band->flag) = false;
}

// The drawn entry stays in the pool, so one deal can put the same kind into several slots.
void BlockTrayManager::DrawInto(eng::Node& slot) {
    if (ProbabilityPool.empty()) {
        eng::log_warning("BlockTrayManager: the pool is empty; nothing to deal");
        return;
    }
    int i = engine().random().range(0, static_cast<int>(ProbabilityPool.size()));
    int kind = ProbabilityPool[static_cast<std::size_t>(i)];
    // Kinds 0 and 14 enter the pool without a look at their templates, so that is checked here; a
    // kind without a template leaves the slot empty.
    if (kind < 0 || kind >= static_cast<int>(blockList.size()) ||
        !blockList[static_cast<std::size_t>(kind)])
        return;
    Deal(slot, *blockList[static_cast<std::size_t>(kind)]);
}

void BlockTrayManager::Deal(eng::Node& slot, const eng::Node& tmpl) {
    eng::Node& piece = engine().scene().instantiate(tmpl);
    piece.set_parent(&slot, true);
    piece.anchored_position = {0, 0, 0};
    piece.local_scale = {0.5f, 0.5f, 1};
    piece.set_active(true);
}

// A one-way move: nothing comes back to the old slot. The piece belongs to its new slot at once
// and only the slide takes time, so slots can be counted while it still runs.
void BlockTrayManager::swapObject(eng::Node& parentBlock, eng::Node& blockToTansit) {
    blockToTansit.set_parent(&parentBlock, true);
    engine()
        .tweens()
        .move_local_x(blockToTansit, 0, blockTransitionTime)
        .set_ease(eng::ease::out_expo);
}

void BlockTrayManager::OnPlacingBlock() {
    if (!blockContainer) return;
    int remaining = 0;
    for (const auto& slot : blockContainer->children())
        if (slot->child_count() > 0) ++remaining;

    UpcomingBlockFillMode mode =
        game.fillMode ? game.fillMode() : UpcomingBlockFillMode::AddNewOnAllEmpty;

    if (mode == UpcomingBlockFillMode::AddNewOnAllEmpty) {
        if (remaining != 0) return;
        blockContainer->set_local_position(Layout::kPlaces.tray.away.position());
        // Counted before the draw, so the pieces dealt on turn 20 already come from that band's
        // pool.
        ++Current_Turn;
        Leveling(Current_Turn);
        for (int s = 0; s < 3; ++s)
            if (eng::Node* slot = Slot(s)) DrawInto(*slot);
        engine().tweens().move_local_x(*blockContainer, Layout::kPlaces.tray.shown.x, 0.3f);
        if (Entity::IsSound) sound_obj.play_one_shot(audio_clip_block_appear);
        return;
    }

    eng::log_info("blockRemained 2 : ");
    if (remaining == 0) {
        for (int s = 0; s < 3; ++s)
            if (eng::Node* slot = Slot(s)) DrawInto(*slot);
        return;
    }
    if (remaining == 2) eng::log_info(" UpcomingBlockFillMode.AddNewOnAllEmpty 2");
    // Close up toward slot 0, then a new piece slides into each slot left free at the end. Most
    // often one piece was used; two are when a second drop lands while the first still clears.
    int next = 0;
    // `next` never passes s, so a piece only moves to a slot already found empty or vacated. With
    // pieces in slots 0 and 2, the one in 2 moves to slot 1, next ends at 2, and slot 2 gets the
    // new piece.
    for (int s = 0; s < 3; ++s) {
        eng::Node* piece = PieceIn(Slot(s));
        if (!piece) continue;
        if (s != next) swapObject(*Slot(next), *piece);
        ++next;
    }
    for (int s = next; s < 3; ++s) {
        eng::Node* slot = Slot(s);
        if (!slot) continue;
        DrawInto(*slot);
        // The slot was empty before the draw, so its first child is the piece just dealt; there is
        // none if the draw gave nothing.
        if (eng::Node* fresh = PieceIn(slot)) {
            eng::Vec3 home = fresh->local_position();
            fresh->set_local_position({Layout::kPlaces.dealt_piece.away.x, home.y, home.z});
            engine()
                .tweens()
                .move_local(*fresh, home, blockTransitionTime)
                .set_ease(eng::ease::out_expo);
        }
    }
}

void BlockTrayManager::ClearForNewGame() {
    Current_Turn = 0;
    level2 = level3 = level4 = level5 = level6 = level7 = level8 = level9 = level10 = level11 =
        true;
    block0_Amount = 4;
    block14_Amount = 4;
    ProbabilityPool.clear();
    FillProbabilityPool(15);
    if (BlockManager::instance) BlockManager::instance->ReInitializeBlocks();
    if (blockContainer)
        for (const auto& slot : blockContainer->children())
            if (eng::Node* piece = PieceIn(slot.get())) piece->destroy();
    if (game.resetGame) game.resetGame();
}

void BlockTrayManager::ResetGame() {
    ClearForNewGame();
    // Destroyed pieces stay in their slots until the frame ends. Dealing at once would count them
    // as remaining, and in the all-empty mode nothing would be dealt.
    invoke(0.5f, [this] { OnPlacingBlock(); });
    if (GameDataManager::instance)
        GameDataManager::instance->ResetGameData();
    else
        seams().prefs().delete_key(PrefKeys::GameData);
}

void BlockTrayManager::ResumeGame(int turn, const std::array<std::string, 3>& tray) {
    // The pieces of the last game leave their slots now, not at the end of the frame, so the
    // stored ones are the slots' first children at once.
    if (blockContainer)
        for (const auto& slot : blockContainer->children())
            if (eng::Node* piece = PieceIn(slot.get())) {
                piece->destroy();
                piece->set_active(false);
                piece->set_parent(&engine().scene().root(), false);
            }
    // Sets the level flags back to true, so it has to precede the replay. The replay goes through
    // each turn because bands build on each other: resuming at turn 100 must leave the amounts at
    // 8, set at turn 80, while Leveling(100) alone would leave them at 4.
    ClearForNewGame();
    // The bands come back as the deals brought them in, one after another.
    for (int t = 1; t <= turn; ++t)
        Leveling(t);
    Current_Turn = turn;
    for (int s = 0; s < 3; ++s) {
        eng::Node* slot = Slot(s);
        if (!slot || tray[static_cast<std::size_t>(s)].empty()) continue;
        // A stored name that matches no template leaves its slot empty; if templates share a name,
        // the first is dealt.
        for (eng::Node* tmpl : blockList)
            if (tmpl && tmpl->name == tray[static_cast<std::size_t>(s)]) {
                Deal(*slot, *tmpl);
                break;
            }
    }
}

}  // namespace tess
