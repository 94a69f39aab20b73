// The hand's keyboard: a cursor over the board, the tray's pieces picked by their
// slot's number, placed with Enter or Space, sent home with Escape; Tab and Enter for the buttons.
//
// The keyboard goes through the pointer's own paths: a pick is the press a finger would make on
// the slot, a placement the drop's own routine, a button press the click a tap would give. So it
// can do nothing a pointer could not: a slot or button under a panel, hidden or dimmed stays
// out of reach.
#include <algorithm>

#include "engine/engine.h"
#include "game/layout/screen_layout.h"
#include "game/play/game_play.h"
#include "game/play/hand.h"
#include "game/records/entity.h"
#include "game/rules/board_rules.h"

namespace tess {

namespace {
// Canvas units a mark reaches past what it frames: its fittings are inset 9 in their sprites and
// 8 thick, so these put them astride the edge, or just outside a button.
constexpr float kCursorMargin = 13;
constexpr float kFocusMargin = 17;
constexpr eng::Color kFits{1, 1, 1, 1};
constexpr eng::Color kNoRoom{1, 0.45f, 0.35f, 1};  // the held piece has no room here
// The piece in hand where it has no room: reddened, and thin enough to show what is in the way.
constexpr eng::Color kPieceNoRoom{1, 0.5f, 0.42f, 0.6f};

bool IsCell(const eng::Node* n) {
    return n && n->name.starts_with("Block_");
}

eng::Vec2 RectCentre(const eng::Node& n) {
    return n.world_matrix().apply((n.rect_min() + n.rect_max()) * 0.5f);
}

// Stretches a mark over a box given in world units round its centre.
void FrameMark(eng::Node& mark, eng::Vec2 centre, eng::Vec2 world_size, float rotation,
               float margin) {
    const eng::Node* parent = mark.parent();
    const float per_unit = parent ? parent->world_matrix().scale().x : 1;
    if (per_unit <= 0) return;
    mark.size = {world_size.x / per_unit + 2 * margin, world_size.y / per_unit + 2 * margin};
    mark.rotation = rotation;
    mark.set_world_position({centre.x, centre.y, mark.world_position().z});
}

void TintMark(eng::Node& mark, eng::Color c) {
    for (const auto& corner : mark.children())
        if (corner->image) corner->image->color = c;
}

void TintHeld(eng::Node* piece, eng::Color c) {
    const Block* b = BlockOf(piece);
    if (eng::Node* images = b ? b->blocksContainer() : nullptr)
        for (const auto& img : images->children())
            if (img->image) img->image->color = c;
}

struct CellBox {
    int top = 0, left = 0, bottom = 0, right = 0;
};
}  // namespace

bool Hand::BoardUp() const {
    if (!Entity::IsPlaying || Entity::IsPause) return false;
    const BlockData* cell = FindCell(KeyRow, KeyColumn);
    if (!cell || !cell->block) return false;
    eng::Scene& scene = engine().scene();
    return eng::press_receiver(scene, RectCentre(*cell->block)) == &node();
}

void Hand::OnKeys() {
    eng::Input& in = engine().input();
    if (in.pointer_pressed()) {
        KeyPutBack();
        KeyCursorShown = false;
    }
    if (!KeyHolding()) KeyHand = false;  // placed, sent home or taken away meanwhile
    // Whatever comes over the board (the game over's offer, a screen a handler opened) sends a
    // piece picked by key home, as lifting the finger would.
    if (KeyHolding() && !BoardUp()) KeyPutBack();
    eng::Scene& scene = engine().scene();
    for (eng::Key key : in.keys()) {
        switch (key) {
            case eng::Key::left:
                KeyMove(0, -1);
                break;
            case eng::Key::right:
                KeyMove(0, 1);
                break;
            case eng::Key::up:
                KeyMove(-1, 0);
                break;
            case eng::Key::down:
                KeyMove(1, 0);
                break;
            case eng::Key::slot1:
            case eng::Key::slot2:
            case eng::Key::slot3:
                KeyPick(static_cast<int>(key) - static_cast<int>(eng::Key::slot1));
                break;
            case eng::Key::space:
                KeyPlace();
                break;
            case eng::Key::enter:
                if (KeyHolding())
                    KeyPlace();
                else
                    in.focus().press(scene);
                break;
            case eng::Key::tab:
            case eng::Key::back_tab:
                // From the board to the buttons: the piece in hand goes home first.
                KeyPutBack();
                in.focus().step(scene, key == eng::Key::back_tab);
                break;
        }
    }
}

void Hand::ClampCursor() {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (const Block* b = KeyHolding() ? BlockOf(SelectedObject.get()) : nullptr)
        for (const BlockShapeDetails& s : b->ObjectDetails.objectBlocksids) {
            top = std::min(top, s.rowID);
            bottom = std::max(bottom, s.rowID);
            left = std::min(left, s.columnId);
            right = std::max(right, s.columnId);
        }
    KeyRow = std::clamp(KeyRow, -top, std::max(-top, 7 - bottom));
    KeyColumn = std::clamp(KeyColumn, -left, std::max(-left, 7 - right));
}

void Hand::KeyMove(int rows, int columns) {
    eng::Input& in = engine().input();
    if (in.pointer_held() || !BoardUp()) return;
    in.focus().clear();  // the keys are on the board now
    if (KeyCursorShown || KeyHolding()) {
        KeyRow += rows;
        KeyColumn += columns;
    }
    KeyCursorShown = true;
    ClampCursor();
    if (KeyHolding()) HoldAtCursor();
}

void Hand::KeyPick(int slot) {
    eng::Input& in = engine().input();
    eng::Scene& scene = engine().scene();
    eng::Node* tray = game_.TrayContainer();
    if (in.pointer_held() || !BoardUp() || !tray || slot < 0 || slot >= tray->child_count()) return;
    eng::Node* target = tray->child(slot);
    if (KeyHolding() && SelectedObject->parent() == target) return;  // already in hand
    // Where a finger would press it, and only if that press would reach the slot.
    const eng::Vec2 at = RectCentre(*target);
    const eng::Vec2 px = scene.world_to_screen(at);
    const eng::Vec2 screen = scene.screen_size();
    if (px.x < 0 || px.y < 0 || px.x > screen.x || px.y > screen.y) return;
    if (scene.raycast_ui(at) != target || eng::press_receiver(scene, at) != &node()) return;

    on_pointer_down({px, at, target->ref()});
    if (!blockSelected || !SelectedObject) return;  // empty or dimmed: refused like the press
    KeyHand = true;
    KeyCursorShown = true;
    in.focus().clear();
    ClampCursor();
    HoldAtCursor();
}

void Hand::HoldAtCursor() {
    eng::Node* piece = SelectedObject.get();
    const Block* b = BlockOf(piece);
    const BlockData* cell = FindCell(KeyRow, KeyColumn);
    if (!piece || !b || !b->ObjectDetails.ColliderObject || !cell || !cell->block) return;
    // The anchor block over the cursor's cell, where a drag would have brought it.
    const eng::Vec3 anchor = b->ObjectDetails.ColliderObject->world_position();
    const eng::Vec3 target = cell->block->world_position();
    const eng::Vec3 p = piece->world_position();
    piece->set_world_position({p.x + target.x - anchor.x, p.y + target.y - anchor.y, p.z});
    // Not only the cursor's corners say there is no room here: the piece itself does.
    TintHeld(piece, ShapeFitsAt(b->ObjectDetails.objectBlocksids, KeyRow, KeyColumn)
                        ? kFits
                        : kPieceNoRoom);
    eng::Node* hit = AnchorProbe();
    if (IsCell(hit)) {
        LastCheckedBlock = hit->ref();
        CheckForHintBlocks(hit);
    } else {
        ResetBlockColor();
    }
}

void Hand::KeyPlace() {
    if (!KeyHolding() || engine().input().pointer_held()) return;
    eng::Node* hit = AnchorProbe();
    if (!IsCell(hit) || !CheckForEmptyBlocks(hit)) return;  // no room here: it stays in hand
    ResetBlockColor();
    KeyHand = false;
    PlaceHeld();
}

bool Hand::KeyPutBack() {
    if (!KeyHolding()) {
        KeyHand = false;
        return false;
    }
    ResetBlockColor();
    TintHeld(SelectedObject.get(), kFits);  // a piece that may be picked up shows as it is
    BackToSlot();
    KeyHand = false;
    return true;
}

void Hand::PlaceKeyMarks() {
    if (UI_Key_Cursor) {
        const bool shown = (KeyCursorShown || KeyHolding()) && BoardUp();
        if (shown) {
            // The held piece's whole box, or the one cell.
            CellBox box{KeyRow, KeyColumn, KeyRow, KeyColumn};
            bool fits = true;
            if (const Block* b = KeyHolding() ? BlockOf(SelectedObject.get()) : nullptr) {
                for (const BlockShapeDetails& s : b->ObjectDetails.objectBlocksids) {
                    box.top = std::min(box.top, KeyRow + s.rowID);
                    box.bottom = std::max(box.bottom, KeyRow + s.rowID);
                    box.left = std::min(box.left, KeyColumn + s.columnId);
                    box.right = std::max(box.right, KeyColumn + s.columnId);
                }
                fits = ShapeFitsAt(b->ObjectDetails.objectBlocksids, KeyRow, KeyColumn);
            }
            const BlockData* first = FindCell(box.top, box.left);
            const BlockData* last = FindCell(box.bottom, box.right);
            if (first && last && first->block && last->block) {
                const eng::Vec2 a = RectCentre(*first->block), z = RectCentre(*last->block);
                const float cell = first->block->world_matrix().scale().x * Layout::kCellPitch;
                const eng::Vec2 size{std::abs(z.x - a.x) + cell, std::abs(z.y - a.y) + cell};
                FrameMark(*UI_Key_Cursor, (a + z) * 0.5f, size, 0, kCursorMargin);
                TintMark(*UI_Key_Cursor, fits ? kFits : kNoRoom);
            }
        }
        UI_Key_Cursor->set_active(shown);
    }
    if (UI_Key_Focus) {
        eng::Node* focused = engine().input().focus().focused(engine().scene());
        if (focused) {
            const eng::Affine m = focused->world_matrix();
            const eng::Vec2 s = m.scale();
            FrameMark(*UI_Key_Focus, RectCentre(*focused),
                      {focused->size.x * s.x, focused->size.y * std::abs(s.y)}, m.rotation_deg(),
                      kFocusMargin);
        }
        UI_Key_Focus->set_active(focused != nullptr);
    }
}

}  // namespace tess
