// Playing by keyboard through the real handlers: whole moves made by keys, what a pointer could
// not do staying out of reach, Escape's two steps, Tab and Enter on the screens, and the mouse
// and the keyboard taking turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_fixture.h"

namespace tess {
namespace {

using eng::Key;
using test::GameScene;

constexpr eng::Color kHalf{1, 1, 1, 0.5f};

// Row 0 wants three blocks at its right end; posts keep columns 1, 4 and 6 from clearing.
const std::vector<std::string> kRowAndPosts = {
    "#####...", ".#..#.#.", ".#..#.#.", ".#..#.#.", ".#..#.#.", ".#..#.#.", ".#..#.#.", "........",
};

struct KeyHand : test::DealtTray {
    explicit KeyHand(const std::vector<std::string_view>& kinds = {"line3-h", "single", "square2"})
        : DealtTray(kinds) {}
    void Press(Key k) {
        engine.input().key_down(k);
        Step();
    }
    void Back() {
        engine.input().back_key();
        Step();
    }
    // Picks slot s by its number and walks the piece's anchor to (r, c) with the arrows.
    void PickTo(int s, int r, int c) {
        Press(static_cast<Key>(static_cast<int>(Key::slot1) + s));
        for (int guard = 0; guard < 16 && gp().hand.KeyRow != r; ++guard)
            Press(gp().hand.KeyRow < r ? Key::down : Key::up);
        for (int guard = 0; guard < 16 && gp().hand.KeyColumn != c; ++guard)
            Press(gp().hand.KeyColumn < c ? Key::right : Key::left);
    }
    const eng::Node* Held() { return gp().hand.SelectedObject.get(); }
};

// What the board shows: per cell, filled, previewed, and its sprite and colour.
std::vector<std::string> BoardLook() {
    std::vector<std::string> look;
    for (const auto& cell : BlockManager::instance->BlockList) {
        const eng::ImagePart& img = *cell->block->image;
        look.push_back(std::to_string(cell->isFilled) + std::to_string(cell->isHint) + " " +
                       std::to_string(img.sprite) + " " + std::to_string(img.color.a));
    }
    return look;
}

// The colour every block of a piece shows (they all show the same).
eng::Color PieceTint(const eng::Node& piece) {
    const eng::Node& images = *piece.find_child("blocksContainer");
    const eng::Color c = images.child(0)->image->color;
    for (const auto& img : images.children())
        EXPECT_EQ(img->image->color, c);
    return c;
}

void ExpectHome(KeyHand& hand, int s, const eng::Node* piece) {
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->parent(), &hand.Slot(s));
    EXPECT_EQ(piece->local_scale, (eng::Vec3{0.5f, 0.5f, 1}));
    EXPECT_EQ(piece->anchored_position, (eng::Vec3{0, 0, 0}));
    EXPECT_FALSE(hand.Held());
}

// The same move twice, once dragged and once by keys: the same look while held, the same
// placement, clear and score after.
TEST(KeyPlay, AMoveByKeysShowsAndScoresWhatTheSameDragWould) {
    std::vector<std::string> dragged;
    long long drag_sounds = 0;
    {
        KeyHand drag;
        drag.SetBoard(kRowAndPosts);
        eng::Vec2 finger = drag.HoldOver(0, 0, 5);
        dragged = BoardLook();
        drag.Release(finger);
        drag.WaitForPlacement();
        ASSERT_EQ(drag.gp().scoring.Score, 10);
        drag_sounds = drag.audio.total();
    }

    for (Key place : {Key::enter, Key::space}) {
        SCOPED_TRACE(place == Key::enter ? "Enter" : "Space");
        KeyHand keys;
        keys.SetBoard(kRowAndPosts);
        const eng::Node* piece = keys.PieceIn(0);
        keys.PickTo(0, 0, 5);
        ASSERT_EQ(keys.Held(), piece);
        EXPECT_EQ(BoardLook(), dragged) << "the preview and the row's glow";
        const eng::Node* anchor = piece->get<Block>()->ObjectDetails.ColliderObject;
        EXPECT_NEAR(anchor->world_position().x, FindCell(0, 5)->block->world_position().x, 1e-4);
        EXPECT_NEAR(anchor->world_position().y, FindCell(0, 5)->block->world_position().y, 1e-4);
        EXPECT_TRUE(keys.gp().hand.UI_Key_Cursor->active_self());

        keys.Press(place);
        EXPECT_EQ(keys.PieceIn(0), nullptr);
        EXPECT_EQ(keys.Played("audio_clip_block_lay"), 1);
        keys.WaitForPlacement();
        for (int c = 0; c < 8; ++c)
            EXPECT_FALSE(FindCell(0, c)->isFilled) << "row 0 cleared, column " << c;
        EXPECT_EQ(keys.gp().scoring.Score, 10);
        EXPECT_EQ(keys.gp().scoring.TotalMoves, 1);
        EXPECT_EQ(keys.audio.total(), drag_sounds) << "the same sounds, as many";
    }
}

// A pick is the press a finger would make on the slot; where that press does nothing, so does
// the key, without a sound.
TEST(KeyPlay, APickIsRefusedWhereAPressWouldBe) {
    KeyHand hand({"square3", "single", ""});
    hand.SetBoard(
        {"..#..#..", "..#..#..", "..#..#..", "..#..#..", "..#..#..", "..#..#..", "..#..#..", ""});
    hand.gp().CheckTray();
    eng::Node* square = hand.PieceIn(0);
    ASSERT_FALSE(square->get<Block>()->able);

    hand.Press(Key::slot1);  // locked
    ExpectHome(hand, 0, square);
    for (const auto& img : square->find_child("blocksContainer")->children())
        EXPECT_EQ(img->image->color, kHalf);
    hand.Press(Key::slot3);  // empty
    EXPECT_FALSE(hand.Held());
    EXPECT_EQ(hand.audio.total(), 0);

    hand.Back();  // the pause screen covers the tray
    hand.StepSeconds(1);
    ASSERT_TRUE(Entity::IsPause);
    hand.Press(Key::slot2);
    EXPECT_FALSE(hand.Held());
    EXPECT_FALSE(hand.gp().hand.UI_Key_Cursor->active_self());
}

TEST(KeyPlay, EscapePutsThePieceBackAndOnlyTheNextEscapePauses) {
    KeyHand hand;
    const eng::Node* piece = hand.PieceIn(2);
    hand.PickTo(2, 4, 4);
    ASSERT_EQ(hand.Held(), piece);

    hand.Back();
    ExpectHome(hand, 2, piece);
    EXPECT_FALSE(Entity::IsPause);
    for (const auto& cell : BlockManager::instance->BlockList)
        EXPECT_FALSE(cell->isHint);

    hand.Back();
    EXPECT_TRUE(Entity::IsPause);
}

TEST(KeyPlay, APiecePickedByKeyGoesHomeWhenSomethingComesOverTheBoard) {
    KeyHand hand;
    const eng::Node* piece = hand.PieceIn(1);
    hand.PickTo(1, 2, 2);
    ASSERT_EQ(hand.Held(), piece);
    hand.gp().OnOpenPause();  // not through the keys' own ways out
    hand.Step();
    ExpectHome(hand, 1, piece);
}

// The held piece stays on the board however far it is walked, and where it has no room Enter
// keeps it in hand.
TEST(KeyPlay, TheHeldPieceStaysOnTheBoardAndNoRoomKeepsItInHand) {
    KeyHand hand;
    hand.SetBoard({"", "", "", "", "", "", "", "#......."});
    hand.Press(Key::slot3);  // square2: its anchor is the lower left block
    for (int i = 0; i < 10; ++i)
        hand.Press(Key::up);
    for (int i = 0; i < 10; ++i)
        hand.Press(Key::right);
    EXPECT_EQ(hand.gp().hand.KeyRow, 1);
    EXPECT_EQ(hand.gp().hand.KeyColumn, 6);

    auto cursor_tint = [&] { return hand.gp().hand.UI_Key_Cursor->first_child()->image->color; };
    EXPECT_EQ(cursor_tint(), (eng::Color{1, 1, 1, 1}));
    hand.PickTo(2, 7, 0);  // over the filled corner
    EXPECT_NE(cursor_tint(), (eng::Color{1, 1, 1, 1})) << "the cursor warns of no room";
    // The piece says so too: reddened and thin enough to show the block in its way.
    const eng::Color blocked = PieceTint(*hand.Held());
    EXPECT_LT(blocked.a, 0.8f);
    EXPECT_LT(blocked.g, 0.7f);
    const std::vector<std::string> before = BoardLook();
    hand.Press(Key::enter);
    EXPECT_TRUE(hand.Held());
    EXPECT_EQ(BoardLook(), before);
    EXPECT_EQ(hand.Played("audio_clip_block_lay"), 0);

    hand.Press(Key::right);
    EXPECT_EQ(PieceTint(*hand.Held()), (eng::Color{1, 1, 1, 1})) << "room again";
    hand.Press(Key::enter);
    EXPECT_FALSE(hand.Held());
    EXPECT_TRUE(FindCell(7, 1)->isFilled && FindCell(6, 2)->isFilled);
}

// A piece sent home from where it had no room comes back to the tray as it was.
TEST(KeyPlay, APieceSentHomeFromNoRoomLooksAsItDidInTheTray) {
    KeyHand hand;
    hand.SetBoard({"", "", "", "", "", "", "", "#......."});
    hand.PickTo(2, 7, 0);
    const eng::Node* piece = hand.Held();
    ASSERT_NE(piece, nullptr);
    ASSERT_NE(PieceTint(*piece), (eng::Color{1, 1, 1, 1}));
    hand.Back();  // Escape
    ExpectHome(hand, 2, piece);
    EXPECT_EQ(PieceTint(*piece), (eng::Color{1, 1, 1, 1}));

    // And so does one the mouse takes over from the keys.
    hand.PickTo(2, 7, 0);
    ASSERT_EQ(hand.Held(), piece);
    hand.engine.input().pointer_down({5, 5});
    hand.Step();
    hand.engine.input().pointer_up({5, 5});
    hand.Step();
    ExpectHome(hand, 2, piece);
    EXPECT_EQ(PieceTint(*piece), (eng::Color{1, 1, 1, 1}));
}

struct Screens : test::QuietLog, GameScene {
    Screens() { StepSeconds(0.2); }
    GamePlay& gp() { return *h.gamePlay; }
    eng::Node* Focused() { return engine.input().focus().focused(engine.scene()); }
    void Press(Key k) {
        engine.input().key_down(k);
        Step();
    }
    // Tabs until `target` has the focus; false if a round of every button never reached it.
    bool TabTo(const eng::Node* target) {
        const auto count = eng::ButtonFocus::pressable(engine.scene()).size();
        for (std::size_t i = 0; i <= count; ++i) {
            if (Focused() == target) return true;
            Press(Key::tab);
        }
        return Focused() == target;
    }
    std::vector<const eng::Node*> Reachable() {
        auto list = eng::ButtonFocus::pressable(engine.scene());
        return {list.begin(), list.end()};
    }
};

bool Has(const std::vector<const eng::Node*>& list, const eng::Node* n) {
    return std::find(list.begin(), list.end(), n) != list.end();
}

TEST(KeyPlay, TabAndEnterWorkTheHomeAndPauseScreensButtons) {
    Screens t;
    GamePlay& gp = t.gp();
    eng::Node* resume = gp.screens.UI_Button_replay;
    eng::Node* home = gp.screens.UI_wood_bottom_pause->find_child("btn_home");
    t.StepSeconds(2);
    auto on_home = t.Reachable();
    EXPECT_TRUE(Has(on_home, gp.screens.UI_Button_start));
    EXPECT_FALSE(Has(on_home, gp.screens.UI_Button_puase));
    EXPECT_FALSE(Has(on_home, home));

    ASSERT_TRUE(t.TabTo(gp.screens.UI_Button_start));
    // The ring frames the focused button.
    t.Step();
    ASSERT_TRUE(gp.hand.UI_Key_Focus->active_self());
    EXPECT_NEAR(gp.hand.UI_Key_Focus->world_position().x,
                gp.screens.UI_Button_start->world_position().x, 1e-3);
    EXPECT_NEAR(gp.hand.UI_Key_Focus->world_position().y,
                gp.screens.UI_Button_start->world_position().y, 1e-3);
    t.Press(Key::enter);
    EXPECT_TRUE(Entity::IsPlaying);

    t.StepSeconds(2);
    ASSERT_TRUE(t.TabTo(gp.screens.UI_Button_puase));
    t.Press(Key::enter);
    EXPECT_TRUE(Entity::IsPause);
    t.StepSeconds(1);
    auto on_pause = t.Reachable();
    EXPECT_TRUE(Has(on_pause, resume));
    EXPECT_TRUE(Has(on_pause, home));
    EXPECT_FALSE(Has(on_pause, gp.screens.UI_Button_puase)) << "under the panels now";
    EXPECT_FALSE(Has(on_pause, gp.screens.UI_Button_start));
    ASSERT_TRUE(t.TabTo(resume));
    t.Press(Key::enter);
    EXPECT_FALSE(Entity::IsPause);
}

TEST(KeyPlay, MouseAndKeyboardTakeTurnsWithTheHand) {
    KeyHand hand;
    eng::Node* first = hand.PieceIn(0);
    eng::Node* second = hand.PieceIn(1);

    // A press on another slot while a key holds a piece: that piece goes home, the finger's rises.
    hand.PickTo(0, 3, 3);
    ASSERT_EQ(hand.Held(), first);
    const eng::Vec2 finger = hand.ScreenOf(hand.Slot(1));
    hand.engine.input().pointer_down(finger);
    hand.Step();
    EXPECT_EQ(hand.Held(), second);
    EXPECT_EQ(first->parent(), &hand.Slot(0));
    EXPECT_FALSE(hand.gp().hand.UI_Key_Cursor->active_self());

    // While the finger holds it, keys leave the hand alone.
    const int row = hand.gp().hand.KeyRow;
    for (Key k : {Key::slot1, Key::up, Key::enter, Key::space})
        hand.Press(k);
    EXPECT_EQ(hand.Held(), second);
    EXPECT_EQ(hand.gp().hand.KeyRow, row);
    hand.Release(finger);
    EXPECT_FALSE(hand.Held());

    // The finger's drop is followed by a key move of the same piece.
    hand.Release(hand.HoldOver(1, 7, 7));
    hand.WaitForPlacement();
    ASSERT_TRUE(FindCell(7, 7)->isFilled);
    hand.PickTo(0, 7, 0);
    hand.Press(Key::enter);
    hand.WaitForPlacement();
    EXPECT_TRUE(FindCell(7, 0)->isFilled && FindCell(7, 2)->isFilled);

    // A tap on the pause button with a piece in hand by key: the piece goes home.
    hand.PickTo(2, 4, 4);
    ASSERT_TRUE(hand.Held());
    const eng::Vec2 pause = hand.ScreenOf(*hand.gp().screens.UI_Button_puase);
    hand.engine.input().pointer_down(pause);
    hand.engine.input().pointer_up(pause);
    hand.Step();
    EXPECT_TRUE(Entity::IsPause);
    EXPECT_FALSE(hand.Held());
    EXPECT_EQ(hand.PieceIn(2)->parent(), &hand.Slot(2));
}

}  // namespace
}  // namespace tess
