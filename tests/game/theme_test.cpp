// Colour themes: the board's and the pieces' handlers, the one colour table, and the pause
// screen's switch played through, with the game's own colouring going on under either wood.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/play/themes.h"
#include "game_fixture.h"

namespace tess {
namespace {

using test::DealtTray;
using test::GameScene;

// The two theme colours are the test's own, far apart from each other and from kClear and kFilled,
// so an equality check cannot take one for another. kClear has zero alpha, and kFilled is plain
// white.
constexpr eng::Color kDark{0.2f, 0.1f, 0.05f, 1};
constexpr eng::Color kLight{0.9f, 0.8f, 0.6f, 1};
constexpr eng::Color kClear{0, 0, 0, 0};
constexpr eng::Color kFilled{1, 1, 1, 1};

// Returns a reference to the live image's colour, so a test can plant a colour through it as well
// as read one. The lookup takes no scene, so a scene must be standing, and the cell must have its
// block and image.
eng::Color& ColorAt(int r, int c) {
    return FindCell(r, c)->block->image->color;
}

// What the board handler leaves on a cell, first for the dark theme and then for the light.
TEST(ThemeBoard, EmptyCellsOfEitherThemeFollowAndEveryOtherColourStays) {
    // One cell's history: its colour before either event, then after the dark event, then after
    // the light one. The light event acts on what the dark one left, so the two results are read
    // in that order.
    struct Case {
        const char* what;
        std::vector<eng::Color> themes;
        eng::Color before, after_dark, after_light;
    };
    // The pair brackets a tolerance of 1e-5 on the red channel: an offset of 0.9e-5 still counts
    // as the theme's colour, 1.1e-5 does not. Floats near 0.2 lie about 1.5e-8 apart, so both
    // offsets survive the addition.
    const eng::Color near_dark{kDark.r + 0.9e-5f, kDark.g, kDark.b, kDark.a};
    const eng::Color off_dark{kDark.r + 1.1e-5f, kDark.g, kDark.b, kDark.a};
    // A cell starting at kLight goes to kDark and back to kLight, so either theme's colour marks a
    // cell as empty, whichever event comes. kClear follows a theme just when the table holds it:
    // with kClear as entry 0 the dark event leaves it alone and the light event turns it to
    // kLight.
    const Case cases[] = {
        {"the dark empty colour", {kDark, kLight}, kDark, kDark, kLight},
        {"the light empty colour", {kDark, kLight}, kLight, kDark, kLight},
        {"within the colour tolerance", {kDark, kLight}, near_dark, kDark, kLight},
        {"just outside it", {kDark, kLight}, off_dark, off_dark, off_dark},
        {"a filled cell", {kDark, kLight}, kFilled, kFilled, kFilled},
        {"as the grid build leaves it", {kDark, kLight}, kClear, kClear, kClear},
        {"as the grid build leaves it, when that is a theme's colour",
         {kClear, kLight},
         kClear,
         kClear,
         kLight},
        {"only the first two entries count", {kDark, kLight, kFilled}, kFilled, kFilled, kFilled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the scene, so it is destroyed after it and still covers what the scene
        // logs while it is torn down.
        test::QuietLog quiet;
        GameScene t;
        BlockManager& board = *t.h.board;
        // The table is swapped after the scene is built, so the handler has to read it at the
        // event, not keep a copy from the start.
        board.ThemeColors = c.themes;
        ColorAt(2, 3) = c.before;
        board.OnThemeChangedEvent(true);
        EXPECT_EQ(board.blockColor, c.themes[0]);
        EXPECT_EQ(ColorAt(2, 3), c.after_dark);
        board.OnThemeChangedEvent(false);
        EXPECT_EQ(board.blockColor, c.themes[1]);
        EXPECT_EQ(ColorAt(2, 3), c.after_light);
    }
}

// The handler needs both entries even though one event uses a single one: with just kDark in the
// table, the dark event is refused as well.
TEST(ThemeBoard, FewerThanTwoThemeColoursChangeNothingAndSaySo) {
    GameScene t;
    BlockManager& board = *t.h.board;
    for (const auto& themes : {std::vector<eng::Color>{}, std::vector<eng::Color>{kDark}}) {
        board.ThemeColors = themes;
        // Both colours are planted again in each round. blockColor starts at kLight, which neither
        // table holds, so a handler that took entry 0 regardless would show here.
        board.blockColor = kLight;
        ColorAt(0, 0) = kDark;
        // A capture for each round, so the warning for the empty table cannot pass for the
        // one-entry table's.
        eng::LogCapture log;
        board.OnThemeChangedEvent(true);
        EXPECT_TRUE(log.has_warning("ThemeColors"));
        EXPECT_EQ(board.blockColor, kLight);
        EXPECT_EQ(ColorAt(0, 0), kDark);
    }
}

TEST(ThemePiece, EveryBlockAndTheShapeTakeTheThemesColour) {
    DealtTray t({"square2", "single", ""});
    for (int s : {0, 1}) {
        eng::Node& piece = *t.PieceIn(s);
        Block& b = *BlockOf(&piece);
        // The piece's own rows hold the same colour for both themes, as the table test below
        // checks, so they could not show which row was used. Two distinct colours can.
        b.DarkColorData = {BlockColorName::BROWN, kDark};
        b.LightColorData = {BlockColorName::YELLOW, kLight};
        // Dark first, then light on the same piece: the second event has to replace the first
        // one's colour.
        for (const auto& [dark, colour] : {std::pair{true, kDark}, {false, kLight}}) {
            SCOPED_TRACE(piece.name + (dark ? " dark" : " light"));
            b.ThemeManager_OnThemeChangedEvent(dark);
            EXPECT_EQ(b.ObjectDetails.blockColor, colour);
            const eng::Node& images = *piece.first_child();
            // One image for each id of the shape. Without the count, the loop below would pass on
            // a piece that had no images.
            ASSERT_EQ(images.child_count(), b.ObjectDetails.objectBlocksids.size());
            for (const auto& img : images.children())
                EXPECT_EQ(img->image->color, colour);
        }
    }
}

TEST(ThemeTable, TheFirstTableWinsAndThePiecesTakeTheirRowsFromIt) {
    GameScene t;
    GameBlockColors* first = GameBlockColors::instance;
    ASSERT_NE(first, nullptr);
    // The table is added to a scene that already has one. The instance must hold at once, before
    // any frame runs, while the extra node is gone after the next step.
    eng::Node& late = t.engine.scene().create("LateTable");
    late.add<GameBlockColors>();
    EXPECT_EQ(GameBlockColors::instance, first);
    t.Step();
    EXPECT_EQ(t.engine.scene().find("LateTable"), nullptr) << "the second table removes itself";
    EXPECT_EQ(GameBlockColors::instance, first);

    // Rows stand in the order of the colour names, so a name's number is also its row's index: row
    // 3 carries the name whose value is 3.
    for (const auto* rows : {&first->DarkThemeBlockColorData, &first->LightThemeBlockColorData}) {
        ASSERT_EQ(rows->size(), 7u) << "a row for every colour name";
        for (std::size_t i = 0; i < rows->size(); ++i)
            EXPECT_EQ(static_cast<int>((*rows)[i].blockColorName), static_cast<int>(i));
    }
    // Checked on the templates, since dealt pieces are made from them.
    for (eng::Node* tmpl : t.h.tray->blockList) {
        const Block& b = *BlockOf(tmpl);
        SCOPED_TRACE(tmpl->name);
        EXPECT_EQ(b.DarkColorData.blockColorName, b.thisBlockColorName);
        EXPECT_EQ(b.LightColorData.blockColorName, b.thisBlockColorName);
        // A dealt piece comes in its template's colour: each theme's must be that very colour.
        EXPECT_EQ(b.DarkColorData.color, b.ObjectDetails.blockColor);
        EXPECT_EQ(b.LightColorData.color, b.ObjectDetails.blockColor);
    }
    // Stops the test before the two entries below are indexed in a table that is too short.
    ASSERT_GE(t.h.board->ThemeColors.size(), 2u);
    // A clear empties a cell to the game controller's colour: both themes' empty colour.
    EXPECT_EQ(t.h.board->ThemeColors[0], t.h.gamePlay->cells.blockColor);
    EXPECT_EQ(t.h.board->ThemeColors[1], t.h.gamePlay->cells.blockColor);
}

// A scene with one free piece, one locked piece and a row about to clear, with helpers that work
// the pause screen by pointer. Columns 2 and 5 are filled from row 1 down, and any three
// neighbouring columns include one of them, so the 3 x 3 square stays locked even after the top
// row clears.
struct Switch : DealtTray {
    explicit Switch(const test::GameSceneSetup& setup = {})
        : DealtTray({"single", "square3", "domino-h"}, setup) {
        // No 3 x 3 room anywhere, and one gap left in the top row.
        SetBoard({"#######.", "..#..#..", "..#..#..", "..#..#..", "..#..#..", "..#..#..",
                  "..#..#..", "..#..#.."});
        // The pieces were dealt before this board was set, so the lock state has to be worked out
        // again from it.
        gp().CheckTray();
    }
    // Press and release fall in separate steps, so the game sees both edges of the tap in
    // different frames.
    void Tap(const eng::Node& n) {
        const eng::Vec2 at = ScreenOf(n);
        engine.input().pointer_down(at);
        Step();
        engine.input().pointer_up(at);
        Step();
    }
    eng::Node& Face(std::string_view name) {
        return *gp().screens.UI_wood_bottom_pause->find_child(name);
    }
    // From the playing screen: pause, press a face of the switch, resume.
    void SwitchWith(std::string_view face) {
        Tap(*gp().screens.UI_Button_puase);
        StepSeconds(1.0);
        // A failed ASSERT here returns from this helper alone; the calling test goes on.
        ASSERT_TRUE(Face(face).active_self()) << face;
        // Both counters are read after the pause button's tap, so the differences below belong to
        // the face alone.
        const int writes = prefs().writes();
        const long long sounds = audio.total();
        Tap(Face(face));
        EXPECT_EQ(prefs().writes(), writes) << "the theme is not stored";
        EXPECT_EQ(audio.total(), sounds + 1) << "a click, like every button";
        Tap(*gp().screens.UI_Button_replay);
        StepSeconds(1.0);
    }
    // Asks the registry which sprite is really shown for each wood name and counts those replaced
    // by their "_dark" partner. A count between none and all fails the test and returns false.
    bool ShowsDarkWood() {
        eng::SpriteRegistry& sprites = engine.sprites();
        int dark = 0;
        for (std::string_view name : DarkWoodSprites())
            dark += sprites.shown(sprites.id(name)) == sprites.id(std::string(name) + "_dark");
        const int all = static_cast<int>(DarkWoodSprites().size());
        EXPECT_TRUE(dark == 0 || dark == all) << "one wood, not a mix";
        return dark == all;
    }
    // Every block of every tray piece in the theme's colour, at half alpha when locked.
    void ExpectTrayIn(bool dark) {
        // Whether a piece is locked is read from the piece itself, so this checks that colour and
        // lock agree, not which pieces are locked. A row of alpha 1 is expected at 0.5 on a locked
        // piece. Empty slots are passed over, which lets it run after a piece has been placed.
        for (int s = 0; s < 3; ++s) {
            eng::Node* piece = PieceIn(s);
            if (!piece) continue;
            const Block& b = *BlockOf(piece);
            eng::Color want = (dark ? b.DarkColorData : b.LightColorData).color;
            if (!b.able) want.a *= 0.5f;
            for (const auto& img : piece->first_child()->children())
                EXPECT_EQ(img->image->color, want) << test::KindNameOf(piece);
        }
    }
};

TEST(ThemeSwitch, DarkAndBackThroughThePauseScreenWithPlayGoingOnBetween) {
    Switch t;
    ASSERT_FALSE(BlockOf(t.PieceIn(1))->able) << "the square is locked";
    EXPECT_FALSE(t.ShowsDarkWood()) << "every launch starts light";

    t.SwitchWith("btn_theme_dark");
    EXPECT_TRUE(t.ShowsDarkWood());
    // The visible face is the wood a press would change to, not the one in use.
    EXPECT_TRUE(t.Face("btn_theme_light").active_self());
    EXPECT_FALSE(t.Face("btn_theme_dark").active_self());
    EXPECT_EQ(t.h.board->blockColor, t.h.board->ThemeColors[0]);
    t.ExpectTrayIn(true);
    EXPECT_FALSE(BlockOf(t.PieceIn(1))->able);
    // The top left cell is filled and keeps its white; the bottom right one is empty and follows
    // the theme.
    EXPECT_EQ(ColorAt(0, 0), kFilled);
    EXPECT_EQ(ColorAt(7, 7), t.h.board->ThemeColors[0]);

    // The single completes the top row: its cells empty to the dark theme's colour, and the tray
    // check recolours what is left in it.
    t.Release(t.HoldOver(0, 0, 7));
    // The clear and the tray check come with the placement, so the colours are read after it has
    // finished.
    t.WaitForPlacement();
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(ColorAt(0, c), t.h.board->ThemeColors[0]) << "column " << c;
    t.ExpectTrayIn(true);
    EXPECT_TRUE(t.ShowsDarkWood());

    t.SwitchWith("btn_theme_light");
    EXPECT_FALSE(t.ShowsDarkWood());
    EXPECT_TRUE(t.Face("btn_theme_dark").active_self());
    EXPECT_FALSE(t.Face("btn_theme_light").active_self());
    EXPECT_EQ(t.h.board->blockColor, t.h.board->ThemeColors[1]);
    t.ExpectTrayIn(false);
}

// The wood pressed is the player's, kept in the profile: the next launch starts in it, with the
// switch showing the other face.
TEST(ThemeSwitch, TheWoodChosenIsKeptInTheProfileAndTheNextStartComesUpInIt) {
    // Lives outside the block so that the stored value outlasts the first scene, which is gone
    // before the next launch is built.
    std::string kept;
    {
        Switch t;
        EXPECT_EQ(seams().profile().setting(kThemeSetting), "");
        t.SwitchWith("btn_theme_dark");
        kept = seams().profile().setting(kThemeSetting);
        EXPECT_EQ(kept, kDarkWoodSetting);
    }
    struct Case {
        std::string stored;
        bool dark;
        bool warns;
    };
    // The first case feeds back exactly what the switch stored. An empty string stands for a
    // profile with nothing set, which starts light in silence; an unknown wood also starts light,
    // but with a warning.
    for (const Case& c : {Case{kept, true, false}, Case{"light", false, false},
                          Case{"", false, false}, Case{"mahogany", false, true}}) {
        SCOPED_TRACE("stored '" + c.stored + "'");
        // A new launch: a new scene over a profile that holds what the last one kept.
        Switch t({.before_build = [&](eng::Engine&) {
            // Runs before the scene is built, so the choice is in the profile by the time the
            // scene starts. Setting it later would test a change, not a launch.
            if (!c.stored.empty()) seams().profile().set_setting(kThemeSetting, c.stored);
        }});
        EXPECT_EQ(t.ShowsDarkWood(), c.dark);
        EXPECT_EQ(t.Face("btn_theme_light").active_self(), c.dark);
        EXPECT_EQ(t.Face("btn_theme_dark").active_self(), !c.dark);
        t.ExpectTrayIn(c.dark);
        // Checked in each case, so a known or absent setting must also stay free of this warning.
        EXPECT_EQ(t.quiet_log.has_warning("stored wood 'mahogany'"), c.warns);
    }
}

}  // namespace
}  // namespace tess
