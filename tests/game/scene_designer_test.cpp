// The scene designer's tables: references bound by name, sounds wired by row, places read by the
// flow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/build/screen_builders.h"
#include "game/play/sounds.h"
#include "game_fixture.h"

namespace tess {
namespace {

using test::GameScene;
using test::GameSceneSetup;

GamePlay& gp(GameScene& t) {
    return *t.h.gamePlay;
}

TEST(SceneDesigner, EveryControllerReferenceHoldsTheObjectOfItsName) {
    // Capture starts before the scene is built, so a warning logged while its references are bound
    // is caught too. Swapping the two lines would let the check below pass unseen failures.
    eng::LogCapture log;
    GameScene t(GameSceneSetup{.first_frame = false});
    EXPECT_FALSE(log.contains("scene designer"));
    for (const NodeBinding& b : NodeBindings()) {
        eng::Node* n = BoundMember(t.h, b);
        ASSERT_NE(n, nullptr) << b.node;
        EXPECT_EQ(n->name, b.node);
    }
}

TEST(SceneDesigner, AReferenceToAMissingOrRepeatedNameFailsLoudly) {
    GameScene t(GameSceneSetup{.first_frame = false});
    eng::Node& canvas = t.engine.scene().root();
    NodeIndex nodes;
    eng::Node& score = canvas.add_child("txtScore");
    // The index gets one "txtScore" and two nodes named "caption", so the table below meets a
    // unique name, an absent one and an ambiguous one.
    nodes.add(score);
    nodes.add(canvas.add_child("caption"));
    nodes.add(canvas.add_child("caption"));
    // Read before binding, since the failed row for this member must leave this same pointer in
    // place.
    eng::Node* before = gp(t).scoring.txtBestScore;

    const NodeBinding table[] = {
        {"txtScore", &Scoring::txtScore},
        {"NoSuchObject", &Scoring::txtBestScore},
        {"caption", &BlockTrayManager::blockContainer},
    };
    eng::LogCapture log;
    auto missing = BindNodes(nodes, table, t.h);
    // A repeated name is reported just like an absent one, in table order, and the good row ahead
    // of them still binds.
    EXPECT_EQ(missing, (std::vector<std::string_view>{"NoSuchObject", "caption"}));
    EXPECT_TRUE(log.has_warning("\"NoSuchObject\""));
    EXPECT_TRUE(log.has_warning("\"caption\""));
    EXPECT_EQ(gp(t).scoring.txtScore, &score);
    EXPECT_EQ(gp(t).scoring.txtBestScore, before) << "an unbound reference keeps what it had";
}

// Plays into a list, so a test sees which clip each call reached.
struct ClipTap final : eng::AudioOut {
    void play(eng::ClipId, const std::string& name, const eng::SoundClip&) override {
        names.push_back(name);
    }
    std::vector<std::string> names;
};

TEST(SceneDesigner, EverySoundRowPlaysItsOwnClip) {
    GameScene t;
    ClipTap tap;
    t.engine.audio().set_output(&tap);
    for (const SoundDef& s : Sounds()) {
        SCOPED_TRACE(s.clip);
        // Two rows sharing a member would leave one of them playing the other's clip.
        EXPECT_EQ(t.engine.audio().name(gp(t).sounds.*(s.member)), s.clip);
        // A row without a kind has no key to pass to PlaySound, so only its member's clip name is
        // checked.
        if (s.kind.empty()) continue;
        gp(t).PlaySound(s.kind);
        // Guards back() against an empty list. The list keeps growing from row to row, so a row
        // that plays nothing leaves the previous row's clip last, and the comparison below shows
        // it.
        ASSERT_FALSE(tap.names.empty());
        EXPECT_EQ(tap.names.back(), s.clip);
    }
    // Emptied so that the silence check covers just the two calls that follow.
    tap.names.clear();
    gp(t).PlaySound("");
    gp(t).PlaySound("wood1");  // the panels' sounds have their own calls
    EXPECT_TRUE(tap.names.empty());
    EXPECT_EQ(t.h.tray->audio_clip_block_appear, gp(t).sounds.audio_clip_block_appear);
    // Locals are destroyed in reverse order, so the tap goes before the scene; the audio must stop
    // pointing at it first.
    t.engine.audio().set_output(nullptr);
}

TEST(SceneDesigner, AClearPlaysTheRemoveEffectOfItsSize) {
    const std::pair<int, std::string_view> cases[] = {
        {1, "block_remove_effect1"}, {2, "block_remove_effect2"}, {4, "block_remove_effect4"},
        {5, "block_remove_effect5"}, {9, "block_remove_effect5"},
    };
    for (auto [lines, kind] : cases)
        EXPECT_EQ(RemoveEffectFor(lines).kind, kind) << lines << " lines";
}

// Canvas x of a piece's outermost block edges.
std::pair<float, float> CanvasSpan(GameScene& t, const eng::Node& piece) {
    const float per_unit = t.engine.scene().world_per_canvas_unit();
    // The bounds start inside out so that the first corner sets both.
    float lo = 1e9f, hi = -1e9f;
    for (const auto& block : piece.find_child("blocksContainer")->children()) {
        const eng::Affine m = block->world_matrix();
        // All four corners go through the matrix, because on a turned block the rect's min corner
        // need not be the leftmost.
        for (float x : {block->rect_min().x, block->rect_max().x})
            for (float y : {block->rect_min().y, block->rect_max().y}) {
                const float cx = m.apply({x, y}).x / per_unit;
                lo = std::min(lo, cx);
                hi = std::max(hi, cx);
            }
    }
    return {lo, hi};
}

TEST(SceneDesigner, DealtPiecesWaitWhollyOffScreenAndRestWhollyOnIt) {
    GameScene t;
    eng::Node& tray = *t.h.tray->blockContainer;
    const float edge = t.engine.scene().root().size.x / 2;
    ASSERT_EQ(edge, 360) << "the reference canvas";
    for (int kind = 0; kind < static_cast<int>(t.h.tray->blockList.size()); ++kind) {
        SCOPED_TRACE(t.h.tray->blockList[static_cast<std::size_t>(kind)]->name);
        std::vector<eng::Node*> pieces;
        // The same kind fills all three slots, so each shape is also tested against itself as a
        // neighbour.
        for (int s = 0; s < 3; ++s)
            pieces.push_back(&t.PutPiece(s, kind));

        tray.set_local_position(Layout::kPlaces.tray.away.position());
        for (eng::Node* p : pieces)
            EXPECT_GE(CanvasSpan(t, *p).first, edge) << "shows when a deal or exchange begins";

        tray.set_local_position(Layout::kPlaces.tray.shown.position());
        // Starts at the screen's left edge, -360, so the first piece is held to the screen and
        // each later one to its neighbour's right edge. If slot 0 spans -300 to -150, slot 1 must
        // begin at -150 or beyond; touching is allowed.
        float previous_right = -edge;
        for (eng::Node* p : pieces) {
            auto [left, right] = CanvasSpan(t, *p);
            EXPECT_GE(left, previous_right) << "on screen, clear of its left neighbour";
            EXPECT_LE(right, edge) << "on screen";
            previous_right = right;
        }
        t.ClearTray();
    }
}

// Every kind resting in its slot stays inside the slot's well, with a few units to spare: the
// well is a rounded square, so each block corner is held to its curve, not to a box.
TEST(SceneDesigner, EveryKindRestsInsideItsSlotsWell) {
    GameScene t;
    const float per_unit = t.engine.scene().world_per_canvas_unit();
    constexpr float kSpare = 4;
    const float hx = Layout::kSlotWell.x / 2 - kSpare, hy = Layout::kSlotWell.y / 2 - kSpare;
    for (int kind = 0; kind < static_cast<int>(t.h.tray->blockList.size()); ++kind) {
        SCOPED_TRACE(t.h.tray->blockList[static_cast<std::size_t>(kind)]->name);
        for (int s = 0; s < 3; ++s) {
            eng::Node& piece = t.PutPiece(s, kind);
            // Slots 0, 1 and 2 give centres at minus one spacing, 0 and plus one spacing.
            const eng::Vec2 well{(s - 1) * Layout::kSlotSpacing, Layout::kTrayY};
            float worst = 0;
            for (const auto& block : piece.find_child("blocksContainer")->children()) {
                const eng::Affine m = block->world_matrix();
                for (float x : {block->rect_min().x, block->rect_max().x})
                    for (float y : {block->rect_min().y, block->rect_max().y}) {
                        const eng::Vec2 c = m.apply({x, y});
                        // Distance from the well's centre as a share of the reduced half width: 0
                        // at the centre, 1 at the limit.
                        const float dx = std::abs(c.x / per_unit - well.x) / hx;
                        const float dy = std::abs(c.y / per_unit - well.y) / hy;
                        // The fourth powers draw the rounded square, whose curve is where the sum
                        // equals 1. A corner at 0.8 on both axes gives 0.41 + 0.41 = 0.82 and
                        // fits; at 0.9 it gives 0.66 + 0.66 = 1.31 and fails, though a plain box
                        // would accept it.
                        worst = std::max(worst, dx * dx * dx * dx + dy * dy * dy * dy);
                    }
            }
            EXPECT_LE(worst, 1.0f) << "slot " << s;
        }
        t.ClearTray();
    }
}

}  // namespace
}  // namespace tess
