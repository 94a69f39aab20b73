// The player's hand: drag and drop, and the preview of where the piece held would land.
#include "game/play/hand.h"

#include <bit>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "engine/engine.h"
#include "game/play/game_play.h"
#include "game/rules/board_rules.h"

namespace tess {

namespace {
bool Contains(const eng::Node* n, std::string_view fragment) {
    return n && n->name.find(fragment) != std::string::npos;
}
}  // namespace

// The controller's pointer events, here so that the hand's work is compiled into them.
void GamePlay::on_pointer_down(const eng::PointerEvent& e) {
    hand.on_pointer_down(e);
}

void GamePlay::on_begin_drag(const eng::PointerEvent& e) {
    hand.on_begin_drag(e);
}

void GamePlay::on_drag(const eng::PointerEvent& e) {
    hand.on_drag(e);
}

void GamePlay::on_pointer_up(const eng::PointerEvent& e) {
    hand.on_pointer_up(e);
}

void GamePlay::on_application_pause(bool paused) {
    hand.on_application_pause(paused);
}

bool Hand::CheckForEmptyBlocks(const eng::Node* BlockToCheck) const {
    return game_.CheckForEmptyBlocks2(BlockToCheck, SelectedObject.get());
}

void Hand::FollowFinger(const eng::PointerEvent& e) {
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

std::optional<eng::Vec2> Hand::AnchorPoint() const {
    const Block* b = BlockOf(SelectedObject.get());
    if (!b || !b->ObjectDetails.ColliderObject) return std::nullopt;
    return b->ObjectDetails.ColliderObject->world_position().xy();
}

eng::Node* Hand::AnchorProbe() const {
    auto anchor = AnchorPoint();
    return anchor ? engine().scene().probe_collider(*anchor) : nullptr;
}

Hand::HandProbe Hand::ProbeUnderHand(const eng::PointerEvent& e) const {
    const std::optional<eng::Vec2> anchor = AnchorPoint();
    const eng::Vec2 points[2] = {engine().scene().screen_to_world(e.screen),
                                 anchor.value_or(eng::Vec2{})};
    eng::Node* hits[2] = {};
    engine().scene().probe_colliders(std::span(points).first(anchor ? 2 : 1), hits);
    return {e.screen, hits[0], hits[1]};
}

void Hand::BackToSlot() {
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

void Hand::on_pointer_down(const eng::PointerEvent& e) {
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

void Hand::on_begin_drag(const eng::PointerEvent& e) {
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

void Hand::on_drag(const eng::PointerEvent& e) {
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

void Hand::on_pointer_up(const eng::PointerEvent&) {
    dragStartProbe.reset();
    // Take any preview away. With no piece held and no preview there is nothing to undo, and a
    // reset would only brighten a board the game over has dimmed.
    bool holding = blockSelected && SelectedObject;
    if (holding || !hintColorBlocks.empty()) ResetBlockColor();
    if (!holding) return;
    if (!PlaceHeld()) BackToSlot();
}

bool Hand::PlaceHeld() {
    eng::Node* hit = AnchorProbe();
    if (!Contains(hit, "Block_") || !CheckForEmptyBlocks(hit)) return false;
    if (eng::Node* piece = SelectedObject.get(); piece && piece->sorting)
        piece->sorting->enabled = false;
    std::erase_if(game_.placements, [](const eng::RoutineHandle& p) { return !p.running(); });
    game_.placements.push_back(start_routine("PlaceObject", game_.PlaceObject(hit->ref())));
    PlaySound("block_lay");
    return true;
}

// Switching away or minimising mid-drag: an interrupted player expects the piece back in the
// tray, not placed where it last hovered. It goes home as a drop that does not fit would; the
// release the desktop sends after the pause then finds nothing held.
void Hand::on_application_pause(bool paused) {
    if (!paused || !blockSelected || !SelectedObject) return;
    ResetBlockColor();
    BackToSlot();
}

void Hand::CheckForHintBlocks(const eng::Node* BlockToCheck) {
    ResetBlockColor();
    const Block* piece = BlockOf(SelectedObject.get());
    // Over a filled cell or off the board nothing is marked, not even a line.
    if (!BlockManager::instance || !CellFreeOn(BlockToCheck) || !piece) return;

    if (auto cells = ShapeCellsOn(piece->ObjectDetails.objectBlocksids, BlockToCheck)) {
        for (const BlockRecord& cell : *cells) {
            cell->isHint = true;
            hintColorBlocks.push_back(cell->block);
            hintBlockData.push_back(cell);
        }
        for (eng::Node* img : hintColorBlocks)
            if (img && img->image) img->image->color = {1, 1, 1, 0.5f};
    }
    const BlockManager& board = *BlockManager::instance;
    for (std::uint64_t cells = PreviewedLineCells(); cells; cells &= cells - 1) {
        const int at = std::countr_zero(cells);
        const BlockData& c = **board.CellAt(at / 8, at % 8);
        if (c.block && c.block->image) {
            c.block->image->sprite = BlockImage2;
            c.block->image->color = {1, 1, 1, 1};
        }
    }
}

void Hand::ResetBlockColor() {
    for (eng::Node* img : hintColorBlocks)
        if (img && img->image) {
            img->image->color = game_.cells.blockColor;
            img->image->sprite = BlockImage1;
        }
    hintColorBlocks.clear();
    for (auto& rec : hintBlockData)
        rec->isHint = false;
    hintBlockData.clear();
    if (!BlockManager::instance) return;
    for (const auto& cell : BlockManager::instance->BlockList)
        if (cell->isFilled && cell->block && cell->block->image) {
            cell->block->image->color = {1, 1, 1, 1};
            cell->block->image->sprite = BlockImage1;
        }
}

}  // namespace tess
