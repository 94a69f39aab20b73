// The game document: its fresh form and editing operations, the start-up look for a stored copy
// with its failure rules, hostile copies, and a game that goes on after the process ends —
// stored after each move, offered in the start button's place and put back through the real
// handlers, and given up for a new one only once the player says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bot/autoplay.h"
#include "game/layout/screen_layout.h"
#include "game/records/game_data_manager.h"
#include "game_fixture.h"

namespace tess {
namespace {

using Layout::kScreens;

// Tests that compare whole documents do it through this text, so one string comparison covers
// element order, attributes and values together.
std::string Text(const pugi::xml_document& doc) {
    return GameDataManager::DocumentText(doc);
}

// Serves as the expected text wherever a stored game must leave no trace. It is built in a
// document of its own, so it holds whatever the live manager's document has become.
std::string FreshText() {
    pugi::xml_document doc;
    GameDataManager::MakeFreshDocument(doc);
    return Text(doc);
}

// A template's name as the scene designer gives it.
std::string TemplateName(std::string_view kind) {
    // The number comes from test::Kind, so number and name always agree here. A test that wants a
    // name matching no kind, such as "Piece_99_dragon", has to write it out by hand.
    return "Piece_" + std::to_string(test::Kind(kind)) + "_" + std::string(kind);
}

// Row, column and red are taken as text rather than numbers so that a test can write forms no
// number would print as, such as "03" or "nan". Nothing is checked or escaped here.
std::string Cell(std::string_view row, std::string_view col, std::string_view r = "1") {
    return "<block row=\"" + std::string(row) + "\" col=\"" + std::string(col) + "\"><color r=\"" +
           std::string(r) + "\" g=\"1\" b=\"1\"/></block>";
}

// A stored document in the game's own form, with `body` after the seven children.
std::string Doc(std::string_view score, std::string_view mode, const std::string& body,
                const std::string& tray1 = TemplateName("square2")) {
    // Score and mode go in exactly as given, so "two" or "-5" reach the parser unchanged. Only the
    // first tray slot is filled, with square2 unless the caller names another piece; the other two
    // slots stay empty.
    return "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?><resources>"
           "<totalScore score=\"\"/><currentScore score=\"" +
           std::string(score) + "\"/><timerValue time=\"\"/><currentMode modeId=\"" +
           std::string(mode) + "\"/><suggestedObject1 objectName=\"" + tray1 +
           "\"/><suggestedObject2 objectName=\"\"/><suggestedObject3 objectName=\"\"/>" + body +
           "</resources>";
}

// --- the document and its operations -------------------------------------------------------

struct Document : test::QuietLog, test::GameScene {
    GameDataManager& doc() { return *GameDataManager::instance; }
    pugi::xml_node root() { return doc().GameDoc.child("resources"); }
    // Counts only direct children of resources, which is where block and bomb entries live.
    int Count(const char* element) {
        int n = 0;
        for ([[maybe_unused]] pugi::xml_node e : root().children(element))
            ++n;
        return n;
    }
};

TEST(GameDocument, AFreshDocumentHasTheDeclarationAndSevenChildrenWithOnlyTheScoreSet) {
    Document t;
    // The declaration is a node of its own in the tree and has to come first; the root element is
    // its next sibling, not the document's first child.
    const pugi::xml_node decl = t.doc().GameDoc.first_child();
    ASSERT_EQ(decl.type(), pugi::node_declaration);
    EXPECT_STREQ(decl.attribute("version").value(), "1.0");
    EXPECT_STREQ(decl.attribute("encoding").value(), "UTF-16");
    EXPECT_STREQ(decl.attribute("standalone").value(), "no");
    EXPECT_STREQ(decl.next_sibling().name(), "resources");
    const struct {
        const char* element;
        const char* attribute;
        const char* value;
    } seven[] = {{"totalScore", "score", ""},
                 {"currentScore", "score", "0"},
                 {"timerValue", "time", ""},
                 {"currentMode", "modeId", ""},
                 {"suggestedObject1", "objectName", ""},
                 {"suggestedObject2", "objectName", ""},
                 {"suggestedObject3", "objectName", ""}};
    // The children are walked by sibling rather than looked up by name, so a wrong order fails as
    // surely as a missing element. The check after the loop then rules out an eighth.
    pugi::xml_node child = t.root().first_child();
    for (const auto& want : seven) {
        ASSERT_TRUE(child) << want.element;
        EXPECT_STREQ(child.name(), want.element);
        EXPECT_STREQ(child.first_attribute().name(), want.attribute);
        EXPECT_FALSE(child.first_attribute().next_attribute()) << "one attribute";
        EXPECT_STREQ(child.first_attribute().value(), want.value) << want.element;
        child = child.next_sibling();
    }
    EXPECT_FALSE(child);
}

TEST(GameDocument, BlockAndBombEntriesAreOnePerCellAndMatchedByPlainDecimalText) {
    Document t;
    GameDataManager& doc = t.doc();
    // Both calls name cell (3, 5). The second must hand back the node the first one made and
    // overwrite its colour, so the text holds 1, 0.5, 1 and nothing of 0.5, 1, 0.25.
    const pugi::xml_node first = doc.createBlockElement(3, 5, {0.5f, 1, 0.25f, 1});
    const pugi::xml_node again = doc.createBlockElement(3, 5, {1, 0.5f, 1, 1});
    EXPECT_EQ(first, again);
    EXPECT_EQ(t.Count("block"), 1);
    EXPECT_EQ(
        Text(doc.GameDoc).find("<block row=\"3\" col=\"5\"><color r=\"1\" g=\"0.5\" b=\"1\"/>") !=
            std::string::npos,
        true)
        << Text(doc.GameDoc);
    EXPECT_STREQ(t.root().last_child().previous_sibling().name(), "suggestedObject3")
        << "entries follow the seven";

    // A bomb entry is keyed by its cell just as a block is; calling again for the same cell only
    // sets a new counter.
    doc.createBombElement(2, 2, 9);
    const std::string withBomb = Text(doc.GameDoc);
    doc.createBombElement(2, 2, 4);
    EXPECT_EQ(t.Count("bomb"), 1);
    std::string expected = withBomb;
    // The 10 is the length of number="9". The replacement is equally long, and the rest of the
    // text must match character for character, so a moved or rewritten node would show.
    expected.replace(expected.find("number=\"9\""), 10, "number=\"4\"");
    EXPECT_EQ(Text(doc.GameDoc), expected) << "only the counter changes";

    const std::string before = Text(doc.GameDoc);
    doc.removeBombNode(5, 5);
    EXPECT_EQ(Text(doc.GameDoc), before) << "no bomb there: nothing changes";
    doc.removeBombNode(2, 2);
    EXPECT_EQ(t.Count("bomb"), 0);

    // A stored "03" is no row 3: a new entry is made beside it.
    t.root().append_child("block").append_attribute("row") = "03";
    // Three blocks are expected: (3, 5) from above, the handwritten "03", 1 and the new "3", 1.
    // Matching by number instead of text would find the handwritten one and leave only two.
    t.root().last_child().append_attribute("col") = "1";
    doc.createBlockElement(3, 1, {1, 1, 1, 1});
    EXPECT_EQ(t.Count("block"), 3);
}

// Colour texts are remembered between cells; more colours than are kept, met twice in a
// different order, must each still print as their own shortest text.
TEST(GameDocument, EveryCellColourPrintsAsItsOwnShortestText) {
    Document t;
    GameDataManager& doc = t.doc();
    auto shortest = [](float v) {
        char buf[32];
        // With no precision given, to_chars writes the shortest text that reads back as the same
        // float. It adds no terminating zero, so the string is cut at the returned end.
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, end);
    };
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 40; ++i) {
            // The first round runs 0 to 39 and the second 39 down to 0, so colours come back in
            // another order than they were first met. Each k always yields the same colour and the
            // same cell, for example k = 39 gives row 4, column 7.
            const int k = round == 0 ? i : 39 - i;
            // Red and green differ for every k, while blue takes just seven values and so repeats.
            // That mixes texts met once in a round with texts met many times.
            const eng::Color c{k / 40.0f, 1.0f / static_cast<float>(k + 3), 0.1f * (k % 7), 1};
            const pugi::xml_node color = doc.createBlockElement(k / 8, k % 8, c).child("color");
            EXPECT_EQ(color.attribute("r").value(), shortest(c.r)) << k;
            EXPECT_EQ(color.attribute("g").value(), shortest(c.g)) << k;
            EXPECT_EQ(color.attribute("b").value(), shortest(c.b)) << k;
        }
    // The second round rewrote the entries of the first, so 80 calls leave 40 blocks.
    EXPECT_EQ(t.Count("block"), 40);
}

// A recorded move writes its cells as createBlockElement would: one entry per cell, in first-seen
// order, a cell met again taking the later colour, off-board cells matched by their text too.
TEST(GameDocument, ARecordedMoveHasOneEntryPerCellWithItsLastColour) {
    Document t;
    GameRecord state;
    state.score = 10;
    const eng::Color a{0.5f, 1, 1, 1}, b{1, 0.25f, 1, 1}, c{1, 1, 0.75f, 1};
    // Seven entries name four cells. (0, 0) is a then b and ends with green 0.25; (3, 5) and (9,
    // 1) are a then c and end with blue 0.75; (7, 7) appears once. Row 9 is off the board, yet its
    // two entries must still merge into one.
    state.cells = {{0, 0, a}, {3, 5, a}, {0, 0, b}, {9, 1, a}, {9, 1, c}, {7, 7, b}, {3, 5, c}};
    t.doc().RecordMove(state, "move=1");
    // Listed in the order the cells first appear, which is not sorted order: (9, 1) comes before
    // (7, 7).
    const struct {
        const char *row, *col, *g, *b;
    } want[] = {{"0", "0", "0.25", "1"},
                {"3", "5", "1", "0.75"},
                {"9", "1", "1", "0.75"},
                {"7", "7", "0.25", "1"}};
    std::size_t i = 0;
    for (pugi::xml_node e : t.root().children("block")) {
        // Stops before reading past the table if there are too many blocks; the count after the
        // loop catches too few.
        ASSERT_LT(i, std::size(want));
        EXPECT_STREQ(e.attribute("row").value(), want[i].row) << i;
        EXPECT_STREQ(e.attribute("col").value(), want[i].col) << i;
        EXPECT_STREQ(e.child("color").attribute("g").value(), want[i].g) << i;
        EXPECT_STREQ(e.child("color").attribute("b").value(), want[i].b) << i;
        ++i;
    }
    EXPECT_EQ(i, std::size(want));
}

TEST(GameDocument, ASecondOwnerTakesItsWholeObjectAway) {
    Document t;
    GameDataManager* first = GameDataManager::instance;
    // The duplicate sits on a node that also has a child, so the test shows that the whole object
    // goes and not merely the second component.
    eng::Node& extra = t.engine.scene().create("SecondDocument");
    extra.add_child("part");
    extra.add<GameDataManager>();
    // A NodeRef reports null once its node is gone. It is taken before the step because the plain
    // reference must not be used after the node is destroyed.
    const eng::NodeRef ref = extra.ref();
    t.Step();
    EXPECT_FALSE(ref.get());
    EXPECT_EQ(GameDataManager::instance, first);
}

// --- the start-up check --------------------------------------------------------------------

struct Restart : test::QuietLog, test::GameScene {
    // `alsoStored` puts more in the store before the scene is built.
    explicit Restart(std::optional<std::string> stored, std::string lastMove = "move=1",
                     std::function<void(eng::PrefStore&)> alsoStored = {})
        : GameScene(Seeded(std::move(stored), std::move(lastMove), std::move(alsoStored))) {
        StepSeconds(0.3);  // the check runs 0.2 s after start
    }
    // Static because it runs while the base class is still being constructed, before any member of
    // Restart exists. The stored values have to be in place before the scene is built, as the
    // check reads them soon after start.
    static test::GameSceneSetup Seeded(std::optional<std::string> stored, std::string lastMove,
                                       std::function<void(eng::PrefStore&)> alsoStored) {
        test::GameSceneSetup setup;
        // Captured by value, since the function's parameters are gone by the time the setup calls
        // this.
        setup.before_build = [stored, lastMove, alsoStored](eng::Engine&) {
            if (alsoStored) alsoStored(tess::seams().prefs());
            // Without a stored game neither key is written, which makes a first launch; lastMove
            // is then ignored.
            if (!stored) return;
            tess::seams().prefs().set_string(PrefKeys::GameData, *stored);
            tess::seams().prefs().set_string(PrefKeys::lastMoveData, lastMove);
        };
        return setup;
    }
    GameDataManager& doc() { return *GameDataManager::instance; }
    GamePlay& gp() { return *h.gamePlay; }
    // Asks for activity through the whole hierarchy, so a control that is on but sits under a
    // hidden parent does not count as offered.
    bool Offered() { return gp().screens.UI_Button_resume->active_in_hierarchy(); }
    eng::LogCapture log;  // made before the scene: sees the check's lines
};

TEST(GameDocument, TheStartUpCheckTakesOverAGameInProgressAndFollowsItsFailureRules) {
    // What becomes of the two stored keys. A readable game with nothing to resume (score 0 or
    // less, or no block) is removed without a warning; one that cannot be read stays in the store
    // and is warned about; a game taken over stays as well.
    enum Keys { absent, kept };
    // Modes 7 and -1 lie outside the known ones and both come up as timer rather than being
    // refused. In the last row the score and the block are read before modeId fails, so
    // PlayFromLastStatus is already true although no session is found and the mode stays classic.
    const struct {
        const char* what;
        std::optional<std::string> stored;
        bool found;           // ActivingLastSession, and the resume control
        bool fromLastStatus;  // PlayFromLastStatus
        GameMode mode;
        Keys keys;
        bool warned;
    } cases[] = {
        {"no key", std::nullopt, false, false, GameMode::classic, absent, false},
        {"score 0", Doc("0", "2", Cell("1", "1")), false, false, GameMode::classic, absent, false},
        {"no block", Doc("40", "2", ""), false, false, GameMode::classic, absent, false},
        {"negative score", Doc("-5", "2", Cell("1", "1")), false, false, GameMode::classic, absent,
         false},
        {"mode 2", Doc("40", "2", Cell("1", "1")), true, true, GameMode::bomb, kept, false},
        {"mode 7", Doc("40", "7", Cell("1", "1")), true, true, GameMode::timer, kept, false},
        {"mode -1", Doc("40", "-1", Cell("1", "1")), true, true, GameMode::timer, kept, false},
        {"not well-formed", "<resources><currentScore score=\"5\">", false, false,
         GameMode::classic, kept, true},
        {"no currentScore", "<resources>" + Cell("1", "1") + "</resources>", false, false,
         GameMode::classic, kept, true},
        {"modeId no integer", Doc("40", "two", Cell("1", "1")), false, true, GameMode::classic,
         kept, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restart t(c.stored);
        EXPECT_EQ(t.doc().ActivingLastSession, c.found);
        EXPECT_EQ(t.Offered(), c.found);
        EXPECT_EQ(t.doc().PlayFromLastStatus, c.fromLastStatus);
        EXPECT_EQ(GamePlay::GamePlayMode, c.mode);
        // The test for a stored value covers the first row, where nothing was written and so no
        // key can be there.
        EXPECT_EQ(t.prefs().has(PrefKeys::GameData), c.stored && c.keys == kept);
        EXPECT_EQ(t.prefs().has(PrefKeys::lastMoveData), c.stored && c.keys == kept);
        EXPECT_EQ(t.log.has_warning("GameDataManager"), c.warned);
        if (c.found) {
            EXPECT_EQ(t.doc().lastMoveData, "move=1");
            // After a takeover the text kept as the current move is the same as what the live
            // document prints.
            EXPECT_EQ(t.doc().currentMoveData, Text(t.doc().GameDoc));
        } else {
            EXPECT_EQ(t.doc().lastMoveData, "");
        }
        // A dropped game must also leave the live document fresh. For the unreadable ones, whose
        // keys are kept, this loop makes no claim about the document.
        if (c.stored && c.keys == absent) {
            EXPECT_EQ(Text(t.doc().GameDoc), FreshText());
        }
    }
}

TEST(GameDocument, AHostileStoredGameIsIgnoredWholeAndLogged) {
    std::string many;
    // One more than the 64 cells of an 8 by 8 board. The row wraps, so the last entry, i = 64, is
    // (0, 0) again and every coordinate stays within the board.
    for (int i = 0; i < 65; ++i)
        many += Cell(std::to_string(i / 8 % 8), std::to_string(i % 8));
    // Each case is well-formed XML with a positive score and a known mode, and spoils one thing.
    // An 8 by 8 board has 16 lines, hence 17 as the first impossible count; the overlong text is
    // an acceptable game followed by spaces that push it past kMaxStoredText.
    const struct {
        const char* what;
        std::string stored;
    } cases[] = {
        {"a row off the board", Doc("40", "2", Cell("8", "1"))},
        {"a negative column", Doc("40", "2", Cell("1", "-1"))},
        {"a row with a leading zero", Doc("40", "2", Cell("03", "1"))},
        {"a cell without a row",
         Doc("40", "2", "<block col=\"1\"><color r=\"1\" g=\"1\" b=\"1\"/></block>")},
        {"an unknown piece kind", Doc("40", "2", Cell("1", "1"), "Piece_99_dragon")},
        {"an absurd score", Doc("1000000000", "2", Cell("1", "1"))},
        {"65 cells", Doc("40", "2", many)},
        {"a cell named twice", Doc("40", "2", Cell("1", "1") + Cell("1", "1"))},
        {"a colour that is no number", Doc("40", "2", Cell("1", "1", "nan"))},
        {"a colour past 1", Doc("40", "2", Cell("1", "1", "2"))},
        {"a deal count past any game",
         Doc("40", "2", "<generatorTurn turn=\"99999999\"/>" + Cell("1", "1"))},
        {"more lines at once than a board has",
         Doc("40", "2", "<mostLinesAtOnce lines=\"17\"/>" + Cell("1", "1"))},
        {"a game name no game is given",
         Doc("40", "2", "<game id=\"no such name!\"/>" + Cell("1", "1"))},
        {"a bomb off the board",
         Doc("40", "2", Cell("1", "1") + "<bomb row=\"9\" col=\"0\" number=\"3\"/>")},
        {"far too long", Doc("40", "2", Cell("1", "1") + std::string(kMaxStoredText, ' '))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restart t(c.stored);
        EXPECT_TRUE(t.log.has_warning("GameDataManager"));
        EXPECT_FALSE(t.doc().ActivingLastSession);
        EXPECT_FALSE(t.doc().PlayFromLastStatus);
        EXPECT_FALSE(t.Offered());
        EXPECT_EQ(GamePlay::GamePlayMode, GameMode::classic) << "nothing of it is applied";
        EXPECT_EQ(Text(t.doc().GameDoc), FreshText());
        EXPECT_EQ(t.prefs().get_string(PrefKeys::GameData), c.stored) << "nor is it lost";
        // The game starts as it would without it.
        t.gp().OnStartButton();
        // The ignored text survives the launch but not the start of a new game, which clears the
        // key; the three tray pieces show that the deal went ahead normally.
        t.StepSeconds(2);
        EXPECT_EQ(t.gp().TrayPieces().size(), 3u);
        EXPECT_FALSE(t.prefs().has(PrefKeys::GameData));
    }
}

// A stop between counting a finished game and removing its document leaves both; the game is
// over, so the document goes. A game not counted keeps its name when it is taken up again, so
// its end counts it under that name.
TEST(GameDocument, AStoredGameThatIsCountedAlreadyIsDroppedAndAnotherKeepsItsName) {
    // The id is what ties the stored document to an entry in the profile; the same "gabc-1" is
    // used for the counted game below.
    const std::string stored = Doc("40", "0", "<game id=\"gabc-1\"/>" + Cell("1", "1"));
    for (const bool counted : {true, false}) {
        SCOPED_TRACE(counted ? "counted" : "not counted");
        Restart t(stored, "move=1", [counted](eng::PrefStore&) {
            // Added before the scene is built, so the profile already knows the game when the
            // start-up check looks at the document.
            if (counted) tess::seams().profile().add_game({.mode = "classic", .id = "gabc-1"});
        });
        EXPECT_EQ(t.Offered(), !counted);
        EXPECT_EQ(t.prefs().has(PrefKeys::GameData), !counted);
        EXPECT_EQ(t.log.contains("counted already"), counted);
        // A counted game was dropped, so there is no resume control to press and the rest applies
        // only to the other case.
        if (counted) continue;
        t.gp().OnResumeButton();
        t.StepSeconds(1);
        EXPECT_EQ(t.gp().scoring.GameId, "gabc-1");
        EXPECT_EQ(t.gp().CurrentGame().id, "gabc-1");
    }
}

// --- a game that goes on -------------------------------------------------------------------

// Plays `moves` moves of a new game through the real handlers.
void Play(test::GameScene& game, Autoplayer& bot, int moves) {
    // Lets the start-up check, which runs at 0.2 s, finish before the start button is pressed.
    game.StepSeconds(0.3);
    ASSERT_TRUE(bot.StartGame());
    bot.WaitUntilReady();
    for (int i = 0; i < moves; ++i) {
        // An empty choice fails the test here. A fatal failure leaves only this helper, and the
        // caller carries on with its next line.
        auto move = bot.Choose();
        ASSERT_TRUE(move && bot.Perform(*move));
        bot.WaitUntilReady();
    }
}

TEST(GameDocument, AGameStoredAfterItsMovesComesBackWholeInANewProcess) {
    // These outlive the inner block and are all that passes from the first process to the second;
    // the first scene is destroyed at the end of that block.
    std::string stored, lastMove;
    GameRecord before;
    {
        test::QuietLog quiet;
        test::GameScene first;
        Autoplayer bot(first.engine, first.h);
        Play(first, bot, 7);
        // Lines carried into the statistics come back too.
        first.h.gamePlay->scoring.LinesCleared = 5;
        // Both counts are set by hand, so the move has to be recorded again for the stored
        // document to hold them. The snapshot is taken after that, and reading the document back
        // must give an equal record.
        first.h.gamePlay->scoring.MostLinesAtOnce = 2;
        GameDataManager::instance->RecordMove(first.h.gamePlay->CurrentGame(), "move=7 piece=0");
        before = first.h.gamePlay->CurrentGame();
        stored = first.prefs().get_string(PrefKeys::GameData);
        lastMove = first.prefs().get_string(PrefKeys::lastMoveData);
        ASSERT_EQ(GameDataManager::instance->ReadGame(), before) << "stored as it stands";
        // rfind with position 0 finds a match only at the very start, so this tests the prefix.
        EXPECT_EQ(lastMove.rfind("move=7 piece=", 0), 0u) << lastMove;
        // A score of 0 would make the next start drop the game, and everything below would then
        // fail for the wrong reason.
        ASSERT_GT(before.score, 0);
        Entity::continue_flag = false;  // a process value: it does not carry over
    }
    Restart t(stored, lastMove);
    GamePlay& gp = t.gp();
    ASSERT_TRUE(t.Offered());
    EXPECT_TRUE(gp.screens.UI_Button_new_game->active_in_hierarchy());
    EXPECT_EQ(t.doc().lastMoveData, lastMove);

    Autoplayer bot(t.engine, t.h);
    ASSERT_TRUE(bot.Press(*gp.screens.UI_Button_resume));
    t.StepSeconds(2.0);
    EXPECT_TRUE(Entity::IsPlaying);
    EXPECT_TRUE(Entity::continue_flag);
    EXPECT_EQ(gp.CurrentGame(), before) << "board, colours, tray by slot, score, mode, deals";
    EXPECT_EQ(gp.scoring.txtScore->text->text, std::to_string(before.score));
    // The able flag is not part of the comparison above; it is worked out again from the restored
    // board, so each piece's flag must agree with a direct test of whether its shape fits.
    for (eng::Node* piece : gp.TrayPieces())
        EXPECT_EQ(BlockOf(piece)->able,
                  ShapeFitsAnywhere(BlockOf(piece)->ObjectDetails.objectBlocksids))
            << "the tray check ran";
    // The playing screen came in as from the start button.
    EXPECT_FLOAT_EQ(gp.screens.UI_wood_top->anchored_position.y, kScreens.wood_top.playing.y);
    // The positions checked here, the start button turned to 90 and the pause button as last
    // sibling are the end state of the start animation. Resuming has to reach it too, although it
    // enters by another handler.
    EXPECT_FLOAT_EQ(gp.screens.UI_wood_center->anchored_position.x, kScreens.wood_center.playing.x);
    EXPECT_FLOAT_EQ(gp.screens.UI_WT_best->anchored_position.y, kScreens.WT_best.playing.y);
    EXPECT_FLOAT_EQ(gp.screens.UI_Button_start->rotation, 90);
    EXPECT_EQ(gp.screens.UI_Button_puase->sibling_index(),
              gp.screens.UI_Button_puase->parent()->child_count() - 1);

    // And play goes on from there.
    auto move = bot.Choose();
    ASSERT_TRUE(move && bot.Perform(*move));
    bot.WaitUntilReady();
    // The move count continues from the stored one instead of starting over, and the new move is
    // stored in its turn.
    EXPECT_EQ(gp.scoring.TotalMoves, before.moves + 1);
    EXPECT_EQ(GameDataManager::instance->ReadGame(), gp.CurrentGame());
}

TEST(GameDocument, AMoveThatEmptiesTheBoardLeavesTheMoveBeforeItStored) {
    std::string before;
    {
        test::DealtTray t({"single", "single", "square2"});
        // Columns 0 to 5 of the top row are filled. The first single goes to column 6 and is
        // stored; the second goes to column 7, completes the row and leaves the board empty.
        t.SetBoard({"######.."});
        t.Release(t.HoldOver(0, 0, 6));
        t.WaitForPlacement();
        before = t.prefs().get_string(PrefKeys::GameData);
        ASSERT_NE(before.find("<block row=\"0\" col=\"6\">"), std::string::npos) << before;
        t.Release(t.HoldOver(1, 0, 7));
        t.WaitForPlacement();
        ASSERT_FALSE(FindCell(0, 0)->isFilled) << "the row cleared";
        // The score shows that the second move was really played and counted, so the unchanged
        // text below is not due to a drop that failed.
        ASSERT_GT(t.gp().scoring.Score, 0);
        EXPECT_EQ(t.prefs().get_string(PrefKeys::GameData), before)
            << "a document without a cell would be dropped at the next start";
    }
    Restart again(before);
    EXPECT_TRUE(again.Offered());
}

// A relaunch with a finished game's scores stored and a game of 40 waiting.
struct Relaunch : Restart {
    Relaunch()
        : Restart(Doc("40", "0", Cell("1", "1")), "move=1",
                  [](eng::PrefStore& prefs) {
                      // The finished game's 1240 and the best score of 1860 both differ from the
                      // waiting 40, so a plate showing the wrong number is recognised at once.
                      prefs.set_int(PrefKeys::latest, 1240);
                      prefs.set_int(PrefKeys::bestscore(GameMode::classic), 1860);
                  }),
          bot(engine, h) {
        StepSeconds(1);  // the plates and the resume disc have come in
    }
    eng::Node& pop() { return *gp().popups.UI_pop_newgame; }
    eng::Node& PopButton(std::string_view name) { return *pop().find_descendant(name); }
    // One key and one step, so that focus has moved before the next key arrives.
    void Key(eng::Key k) {
        engine.input().key_down(k);
        Step();
    }
    Autoplayer bot;
};

TEST(GameDocument, ARelaunchedGameWaitsInTheStartButtonsPlaceWithItsScoreOnThePlate) {
    Relaunch t;
    ScreenFlow& screens = t.gp().screens;
    EXPECT_EQ(t.gp().scoring.txtScore_Main_Layer->text->text, "40") << "not the finished 1240";
    // At its home position and fully opaque: the plate has come in although no game has just
    // ended.
    EXPECT_FLOAT_EQ(screens.UI_WC_score->anchored_position.y, kScreens.WC_score.home.y);
    EXPECT_EQ(screens.UI_WC_score->group_alpha, 1);
    EXPECT_EQ(t.gp().scoring.txtBestScore_Main_Layer->text->text, "1860");
    // The big control resumes: the resume disc fills the start button's socket, the start
    // button is gone, and the pill under it is the new game's.
    EXPECT_TRUE(screens.UI_Button_resume->active_in_hierarchy());
    EXPECT_FALSE(screens.UI_Button_start->active_in_hierarchy());
    EXPECT_TRUE(screens.UI_Button_new_game->active_in_hierarchy());
    EXPECT_EQ(screens.UI_Button_resume->anchored_position,
              screens.UI_Button_start->anchored_position);
    EXPECT_EQ(screens.UI_Button_resume->size, screens.UI_Button_start->size);
    // The resume disc must cover more than twice the area of the new game pill, which keeps it the
    // main control.
    EXPECT_GT(screens.UI_Button_resume->size.x * screens.UI_Button_resume->size.y,
              2 * screens.UI_Button_new_game->size.x * screens.UI_Button_new_game->size.y);
    // Equal position and size do not prove that a tap arrives, as another node could lie on top.
    // This asks the scene which node receives a press at the disc's centre.
    EXPECT_EQ(
        eng::press_receiver(t.engine.scene(), screens.UI_Button_resume->world_position().xy()),
        screens.UI_Button_resume)
        << "a tap on the socket resumes";
}

TEST(GameDocument, TheNewGamePillAsksAndOnlyAYesGivesTheWaitingGameUp) {
    // Each way a player answers, by touch, by keys or by the back key.
    struct Way {
        const char* what;
        bool startsAfresh;
        std::function<void(Relaunch&)> answer;
    };
    // The keys reach Yes first and No second, so one Tab and Enter gives the game up while two
    // Tabs keep it. The focus is asserted before Enter so that a changed order fails there and not
    // in a confusing result later.
    const Way ways[] = {
        {"No pressed", false, [](Relaunch& t) { t.bot.Press(t.PopButton("btn_newgame_no")); }},
        {"the back key", false, [](Relaunch& t) { t.engine.input().back_key(), t.Step(); }},
        {"Tab, Tab, Enter", false,
         [](Relaunch& t) {
             t.Key(eng::Key::tab);
             t.Key(eng::Key::tab);
             ASSERT_EQ(t.engine.input().focus().focused(t.engine.scene()),
                       &t.PopButton("btn_newgame_no"));
             t.Key(eng::Key::enter);
         }},
        {"Yes pressed", true, [](Relaunch& t) { t.bot.Press(t.PopButton("btn_newgame_yes")); }},
        {"Tab, Enter", true,
         [](Relaunch& t) {
             t.Key(eng::Key::tab);
             ASSERT_EQ(t.engine.input().focus().focused(t.engine.scene()),
                       &t.PopButton("btn_newgame_yes"))
                 << "the popup's buttons are the only ones the keys reach";
             t.Key(eng::Key::enter);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        Relaunch t;
        GamePlay& gp = t.gp();
        const std::string stored = t.prefs().get_string(PrefKeys::GameData);
        ASSERT_TRUE(t.bot.Press(*gp.screens.UI_Button_new_game));
        // Time for the popup to open before it is answered.
        t.StepSeconds(0.7);
        EXPECT_TRUE(Entity::IsNewGamePop);
        EXPECT_TRUE(t.pop().active_self());
        EXPECT_FALSE(Entity::IsPlaying) << "nothing starts before the answer";
        EXPECT_EQ(t.prefs().get_string(PrefKeys::GameData), stored);

        way.answer(t);
        t.StepSeconds(2.5);
        EXPECT_FALSE(Entity::IsNewGamePop);
        EXPECT_FALSE(t.pop().active_self());
        if (way.startsAfresh) {
            EXPECT_TRUE(Entity::IsPlaying);
            EXPECT_EQ(gp.scoring.Score, 0);
            EXPECT_FALSE(FindCell(1, 1)->isFilled);
            EXPECT_FALSE(t.prefs().has(PrefKeys::GameData));
            EXPECT_FALSE(t.prefs().has(PrefKeys::lastMoveData));
            // Both the stored keys and the live document must let go of the game; if the document
            // kept it, the disc could be offered again.
            EXPECT_FALSE(t.doc().CanResume());
            EXPECT_TRUE(gp.screens.UI_Button_start->active_self()) << "turned away as it starts";
            EXPECT_FALSE(gp.screens.UI_Button_resume->active_self());
        } else {
            EXPECT_FALSE(Entity::IsPlaying);
            EXPECT_EQ(t.prefs().get_string(PrefKeys::GameData), stored);
            EXPECT_TRUE(t.doc().CanResume());
            EXPECT_TRUE(t.Offered());
            EXPECT_EQ(gp.scoring.txtScore_Main_Layer->text->text, "40");
            // And the game kept goes on from the resume disc.
            ASSERT_TRUE(t.bot.Press(*gp.screens.UI_Button_resume));
            t.StepSeconds(2);
            EXPECT_TRUE(Entity::IsPlaying);
            // The score and the filled cell (1, 1) are those of the stored document, so asking and
            // declining changed nothing in it.
            EXPECT_EQ(gp.scoring.Score, 40);
            EXPECT_TRUE(FindCell(1, 1)->isFilled);
        }
    }
}

TEST(GameDocument, AYesStillLetsTheRateUsOfferStandInForTheStart) {
    Relaunch t;
    GamePlay& gp = t.gp();
    // These two values are set by hand to bring up the rate-us offer, which then comes between the
    // Yes and the start.
    Entity::IsGameEnd = true;
    Entity::BestScoreCount = 2;
    ASSERT_TRUE(t.bot.Press(*gp.screens.UI_Button_new_game));
    t.StepSeconds(0.7);
    ASSERT_TRUE(t.bot.Press(t.PopButton("btn_newgame_yes")));
    t.StepSeconds(0.5);
    EXPECT_TRUE(Entity::IsRateUs);
    EXPECT_FALSE(Entity::IsPlaying);
    // Closing the offer carries on with the start that was held back; the player is not asked
    // about the waiting game a second time.
    gp.CloseRateUsPop();
    t.StepSeconds(0.5);
    EXPECT_TRUE(Entity::IsPlaying);
    EXPECT_FALSE(t.prefs().has(PrefKeys::GameData));
}

TEST(GameDocument, AGameLeftForHomeWaitsInTheStartButtonsPlaceUntilItEnds) {
    test::QuietLog quiet;
    test::GameScene t;
    GamePlay& gp = *t.h.gamePlay;
    Autoplayer bot(t.engine, t.h);
    Play(t, bot, 4);
    // An unlikely value of its own, so that the plate below can be told apart from the waiting
    // game's score.
    gp.scoring.LatestScore = 999;  // a game finished before this one
    const GameRecord before = gp.CurrentGame();
    gp.OnOpenPause();
    t.StepSeconds(1);
    // Home is reached through the pause popup, as a player would get there, with a second for it
    // to open first.
    gp.OnHomeActive();
    t.StepSeconds(3);
    EXPECT_TRUE(gp.screens.UI_Button_resume->active_in_hierarchy());
    EXPECT_FALSE(t.prefs().has(PrefKeys::latest)) << "its score is not counted up or kept";
    // The plate shows the score that waits, not the finished game's.
    EXPECT_EQ(gp.scoring.txtScore_Main_Layer->text->text, std::to_string(before.score));
    EXPECT_FLOAT_EQ(gp.screens.UI_WC_score->anchored_position.y, kScreens.WC_score.home.y);

    // Minimising stores it again, as it stands.
    t.prefs().delete_key(PrefKeys::GameData);
    t.engine.input().application_pause(true);
    t.Step();
    EXPECT_EQ(t.prefs().get_string(PrefKeys::GameData), Text(GameDataManager::instance->GameDoc));

    ASSERT_TRUE(bot.Press(*gp.screens.UI_Button_resume));
    t.StepSeconds(2);
    EXPECT_TRUE(Entity::IsPlaying);
    // Leaving, minimising and resuming must not alter the board, tray, score or count of moves.
    EXPECT_EQ(gp.CurrentGame(), before);

    // Played out, the game is final: nothing is left to resume.
    bot.PlayGame();
    EXPECT_FALSE(t.prefs().has(PrefKeys::GameData));
    EXPECT_FALSE(gp.screens.UI_Button_resume->active_self());
}

TEST(GameDocument, TheGeneratorComesBackWithTheLevelBandsItsDealsBroughtIn) {
    test::QuietLog quiet;
    test::GameScene game;
    BlockTrayManager& gen = *game.h.tray;
    // Leveling is called once for each turn in order, as the bands build up from turn to turn.
    for (int turn = 1; turn <= 45; ++turn)
        gen.Leveling(turn);
    struct Bands {
        int amount;
        std::vector<bool> flags;
        std::vector<int> pool;
        bool operator==(const Bands&) const = default;
    };
    auto bands = [&gen] {
        // A sorted copy is compared, so the pool must hold the same values equally often but may
        // hold them in another order. The generator's own pool is left as it is.
        std::vector<int> pool = gen.ProbabilityPool;
        std::sort(pool.begin(), pool.end());
        return Bands{gen.block0_Amount, {gen.level2, gen.level3, gen.level4}, pool};
    };
    const Bands dealt = bands();
    // Clears what the 45 turns brought in, so that the match below has to come from ResumeGame and
    // not from values left standing.
    gen.ResetGame();
    gen.ResumeGame(45, {});
    EXPECT_EQ(gen.Current_Turn, 45);
    EXPECT_TRUE(bands() == dealt);
}

}  // namespace
}  // namespace tess
