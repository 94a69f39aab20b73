// The tray as play sees it: the tray check, the selectable pieces, the exchange after a reward.
#include "game/play/tray_play.h"

#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/layout/screen_layout.h"
#include "game/play/game_play.h"
#include "game/rules/board_rules.h"

namespace tess {

namespace {
void TintPiece(eng::Node& piece, eng::Color c) {
    if (eng::Node* container = piece.find_child("blocksContainer"))
        for (const auto& img : container->children())
            if (img->image) img->image->color = c;
}

// A piece rests in its slot at half scale; its padlock undoes that.
constexpr float kRestingScale = 0.5f;

// A colour alone is a weak sign (pale orange passes for peach): a locked piece also carries a
// padlock. It is the piece's own child, so it goes wherever the piece goes, and with it.
void MarkLocked(eng::Node& piece, bool locked, eng::SpriteId sprite) {
    eng::Node* mark = piece.find_child(TrayPlay::kLockMarkName);
    if (!locked || !sprite) {
        if (mark) mark->set_active(false);
        return;
    }
    if (!mark) {
        mark = &piece.add_child(std::string(TrayPlay::kLockMarkName));
        mark->size = Layout::kLockMarkSize * (1 / kRestingScale);
        mark->anchored_position = {Layout::kLockMarkAt.x / kRestingScale,
                                   Layout::kLockMarkAt.y / kRestingScale, 0};
        // Presses go to the slot, as for the piece's own images.
        mark->image = eng::ImagePart{.sprite = sprite, .raycast_target = false};
    }
    mark->set_active(true);
}
}  // namespace

eng::Node* TrayPlay::TrayContainer() const {
    if (eng::Node* tray = trayContainer_.get();
        tray && tray->parent() && tray->parent()->parent() == &node())
        return tray;
    eng::Node* content = node().find_child("GamePlay-Content");
    eng::Node* tray = content ? content->find_child("NextBlocks-Container") : nullptr;
    trayContainer_ = tray ? tray->ref() : eng::NodeRef{};
    return tray;
}

TrayPieceList TrayPlay::TrayPieces() const {
    TrayPieceList pieces;
    if (eng::Node* tray = TrayContainer())
        for (const auto& slot : tray->children())
            if (eng::Node* piece = slot->first_child()) pieces.push_back(piece);
    return pieces;
}

void TrayPlay::CheckTray() {
    for (eng::Node* piece : TrayPieces()) {
        Block* b = BlockOf(piece);
        if (!b) continue;
        bool fits = ShapeFitsAnywhere(b->ObjectDetails.objectBlocksids);
        b->able = fits;
        TintPiece(*piece, fits ? eng::Color{1, 1, 1, 1} : eng::Color{1, 1, 1, 0.5f});
        MarkLocked(*piece, !fits, LockMark);
    }
}

std::vector<eng::Node*> TrayPlay::Select_able_block() const {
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

void TrayPlay::On_change_tray_blocks() {
    game_.trayExchange = start_routine("change_tray_active", change_tray_active());
}

eng::Routine TrayPlay::change_tray_active() {
    game_.CloseContinuePop();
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
    game_.cells.all_block_on();
    game_.RecordMove("tray exchanged");
}

}  // namespace tess
