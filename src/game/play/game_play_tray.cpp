// The game controller's tray work: the tray check, the selectable pieces, the exchange after a
// reward, and the player's hand (drag and drop, placing).
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/layout/screen_layout.h"
#include "game/play/game_play.h"
#include "game/records/entity.h"
#include "game/rules/board_rules.h"
#include "game/services/global.h"

namespace tess {

namespace {
bool Contains(const eng::Node* n, std::string_view fragment) {
    return n && n->name.find(fragment) != std::string::npos;
}

void TintPiece(eng::Node& piece, eng::Color c) {
    if (eng::Node* container = piece.find_child("blocksContainer"))
        for (const auto& img : container->children())
            if (img->image) img->image->color = c;
}
}  // namespace

eng::Node* GamePlay::TrayContainer() const {
    eng::Node* content = node().find_child("GamePlay-Content");
    return content ? content->find_child("NextBlocks-Container") : nullptr;
}

std::vector<eng::Node*> GamePlay::TrayPieces() const {
    std::vector<eng::Node*> pieces;
    pieces.reserve(3);
    if (eng::Node* tray = TrayContainer())
        for (const auto& slot : tray->children())
            if (eng::Node* piece = slot->first_child()) pieces.push_back(piece);
    return pieces;
}

void GamePlay::CheckTray() {
    for (eng::Node* piece : TrayPieces()) {
        Block* b = BlockOf(piece);
        if (!b) continue;
        bool fits = ShapeFitsAnywhere(b->ObjectDetails.objectBlocksids);
        b->able = fits;
        TintPiece(*piece, fits ? eng::Color{1, 1, 1, 1} : eng::Color{1, 1, 1, 0.5f});
    }
}

std::vector<eng::Node*> GamePlay::Select_able_block() const {
    std::vector<eng::Node*> result;
    BlockTrayManager* gen = BlockTrayManager::instance;
    if (!gen) return result;
    for (int kind : gen->ProbabilityPool) {
        if (kind < 0 || kind >= static_cast<int>(gen->blockList.size())) continue;
        eng::Node* tmpl = gen->blockList[static_cast<std::size_t>(kind)];
        const Block* b = BlockOf(tmpl);
        if (b && ShapeFitsAnywhere(b->ObjectDetails.objectBlocksids)) result.push_back(tmpl);
    }
    return result;
}

void GamePlay::On_change_tray_blocks() {
    trayExchange = start_routine("change_tray_active", change_tray_active());
}

eng::Routine GamePlay::change_tray_active() {
    CloseContinuePop();
    co_await eng::wait(0.6);

    std::vector<eng::NodeRef> old;
    for (eng::Node* p : TrayPieces())
        old.push_back(p->ref());
    std::vector<eng::Node*> choices = Select_able_block();
    if (UI_TrayBLock)
        engine().tweens().move_local_x(*UI_TrayBLock, Layout::kPlaces.tray.away.x, 0.3f);
    PlaySound("block_appear");
    co_await eng::wait(0.32);

    if (choices.empty()) {
        // Nothing in the pool fits anywhere: keep the pieces rather than deal nothing.
        eng::log_warning(
            "change_tray_active: no piece kind fits the board; the tray stays as it is");
    } else {
        for (const eng::NodeRef& ref : old) {
            eng::Node* piece = ref.get();
            if (!piece || !piece->parent()) continue;
            eng::Node* slot = piece->parent();
            eng::Node* tmpl = choices[static_cast<std::size_t>(
                engine().random().range(0, static_cast<int>(choices.size())))];
            eng::Node& copy = engine().scene().instantiate(*tmpl);
            copy.set_parent(slot, true);
            piece->destroy();
            copy.anchored_position = {0, 0, 0};
            copy.local_scale = {0.5f, 0.5f, 1};
            copy.set_active(true);
        }
    }
    if (UI_TrayBLock)
        engine().tweens().move_local_x(*UI_TrayBLock, Layout::kPlaces.tray.shown.x, 0.3f);
    PlaySound("block_appear");
    all_block_on();
    RecordMove("tray exchanged");
}

// --- the player's hand ---------------------------------------------------------------------

void GamePlay::FollowFinger(const eng::PointerEvent& e) {
    eng::Node* piece = SelectedObject.get();
    if (!piece) return;
    eng::Vec2 f = engine().scene().screen_to_world(e.screen);
    // The piece keeps its depth. World z is the sum of the local z's up the chain, as the world
    // position gives it, without making the world matrix only to drop it.
    float z = 0;
    for (const eng::Node* n = piece; n; n = n->parent())
        z += n->anchored_position.z;
    piece->set_world_position({f.x, f.y + 0.5f, z});
}

std::optional<eng::Vec2> GamePlay::AnchorPoint() const {
    const Block* b = BlockOf(SelectedObject.get());
    if (!b || !b->ObjectDetails.ColliderObject) return std::nullopt;
    return b->ObjectDetails.ColliderObject->world_position().xy();
}

eng::Node* GamePlay::AnchorProbe() const {
    auto anchor = AnchorPoint();
    return anchor ? engine().scene().probe_collider(*anchor) : nullptr;
}

GamePlay::HandProbe GamePlay::ProbeUnderHand(const eng::PointerEvent& e) const {
    const std::optional<eng::Vec2> anchor = AnchorPoint();
    const eng::Vec2 points[2] = {engine().scene().screen_to_world(e.screen),
                                 anchor.value_or(eng::Vec2{})};
    eng::Node* hits[2] = {};
    engine().scene().probe_colliders(std::span(points).first(anchor ? 2 : 1), hits);
    return {e.screen, hits[0], hits[1]};
}

void GamePlay::BackToSlot() {
    eng::Node* piece = SelectedObject.get();
    if (piece) {
        piece->local_scale = {0.5f, 0.5f, 1};
        if (Block* b = BlockOf(piece)) b->ResetScaling();
        piece->anchored_position = {0, 0, 0};
        piece->pivot = {0.5f, 0.5f};
        if (piece->sorting) piece->sorting->enabled = false;
    }
    SelectedObject = {};
}

void GamePlay::on_pointer_down(const eng::PointerEvent& e) {
    dragStartProbe.reset();
    // The pointer takes over from the keyboard: a piece picked by key goes home first.
    KeyPutBack();
    eng::Node* slot = e.press_object.get();
    if (!Contains(slot, "objcontainer") || slot->child_count() == 0) return;
    eng::Node* piece = slot->first_child();
    Block* b = BlockOf(piece);
    if (!b || !b->able) return;

    blockSelected = true;
    SelectedObject = piece->ref();
    if (eng::Node* c = b->blocksContainer()) c->local_scale = {1, 1, 1};
    piece->local_scale = {0.9f, 0.9f, 0.9f};
    piece->pivot = {0.5f, 0};
    if (!piece->sorting) piece->sorting.emplace();
    piece->sorting->enabled = true;
    FollowFinger(e);
}

void GamePlay::on_begin_drag(const eng::PointerEvent& e) {
    dragStartProbe.reset();
    if (!blockSelected || !SelectedObject) return;
    FollowFinger(e);
    // The finger too, for the drag event that follows; what follows here only recolours cells.
    dragStartProbe = ProbeUnderHand(e);
    eng::Node* hit = dragStartProbe->underAnchor;
    if (Contains(hit, "Block_")) {
        if (hit != LastCheckedBlock.get()) {
            LastCheckedBlock = hit->ref();
            CheckForHintBlocks(hit);
        }
    } else {
        ResetBlockColor();
    }
}

void GamePlay::on_drag(const eng::PointerEvent& e) {
    const std::optional<HandProbe> started = std::exchange(dragStartProbe, std::nullopt);
    if (!blockSelected || !SelectedObject) return;
    // Put where the drag's start put it, the piece is where that probe saw it.
    FollowFinger(e);
    const HandProbe probe = started && started->screen == e.screen ? *started : ProbeUnderHand(e);
    eng::Node* under_finger = probe.underFinger;
    eng::Node* hit = probe.underAnchor;
    if (Contains(under_finger, "DragCancel")) {
        BackToSlot();
        ResetBlockColor();
        return;
    }
    if (Contains(hit, "Block_")) {
        if (hit != LastCheckedBlock.get()) {
            LastCheckedBlock = hit->ref();
            CheckForHintBlocks(hit);
        }
        return;
    }
    if (Contains(hit, "DragCancel")) {
        BackToSlot();
        ResetBlockColor();
        return;
    }
    ResetBlockColor();
}

void GamePlay::on_pointer_up(const eng::PointerEvent&) {
    dragStartProbe.reset();
    // Take any preview away. With no piece held and no preview there is nothing to undo, and a
    // reset would only brighten a board the game over has dimmed.
    bool holding = blockSelected && SelectedObject;
    if (holding || !hintColorBlocks.empty()) ResetBlockColor();
    if (!holding) return;
    if (!PlaceHeld()) BackToSlot();
}

bool GamePlay::PlaceHeld() {
    eng::Node* hit = AnchorProbe();
    if (!Contains(hit, "Block_") || !CheckForEmptyBlocks(hit)) return false;
    if (eng::Node* piece = SelectedObject.get(); piece && piece->sorting)
        piece->sorting->enabled = false;
    std::erase_if(placements, [](const eng::RoutineHandle& p) { return !p.running(); });
    placements.push_back(start_routine("PlaceObject", PlaceObject(hit->ref())));
    PlaySound("block_lay");
    return true;
}

// Switching away or minimising mid-drag: an interrupted player expects the piece back in the
// tray, not placed where it last hovered. It goes home as a drop that does not fit would; the
// release the desktop sends after the pause then finds nothing held.
void GamePlay::on_application_pause(bool paused) {
    if (!paused || !blockSelected || !SelectedObject) return;
    ResetBlockColor();
    BackToSlot();
}

eng::Routine GamePlay::PlaceObject(eng::NodeRef BlockToCheck) {
    eng::NodeRef placed = SelectedObject;
    const Block* b = BlockOf(placed.get());
    eng::Node* target = BlockToCheck.get();
    std::string move = "piece=" + std::to_string(b ? b->ObjectDetails.blockID : -1);
    if (auto cell = target ? ParseCellName(target->name) : std::nullopt)
        move += " row=" + std::to_string(cell->first) + " col=" + std::to_string(cell->second);
    // The release has just found that the piece fits here.
    if (auto cells = b ? ShapeCellsOn(b->ObjectDetails.objectBlocksids, target) : std::nullopt) {
        for (const BlockRecord& cell : *cells) {
            if (cell->block && cell->block->image) cell->block->image->color = {1, 1, 1, 1};
            cell->isFilled = true;
        }
    }
    blockSelected = false;
    if (eng::Node* piece = placed.get()) piece->destroy();
    SelectedObject = {};
    co_await start_routine("CheckForRowColumn", CheckForRowColumn(placed));

    if (BlockTrayManager::instance) BlockTrayManager::instance->OnPlacingBlock();
    CheckTray();
    CheckForRestObjectPlacing();
    TotalMoves += 1;
    if (Entity::Achievement_first_move == 0)
        if (Global* g = Global::Instance()) g->RecordFirstAchievement();
    RecordMove("move=" + std::to_string(TotalMoves) + " " + move +
               " score=" + std::to_string(Score));
}

}  // namespace tess
