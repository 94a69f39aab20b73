// The cloud save through the game's own controller and the desktop's slot files: what a save
// writes, what a load does to the best score, and the folder's conflict copies and damaged files.
// The client's worker does the file work; each round lets it finish, then runs a frame that hands
// its answer to the game.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "host/desktop/folder_saved_games.h"
#include "host/desktop/saved_games_panel.h"
#include "host/desktop/slot_file.h"
#include "host/sqlite/sqlite_prefs.h"
#include "program_run.h"
#include "sqlite/test_dir.h"

namespace tess::test {
namespace {
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using std::chrono::milliseconds;

// Both the slot's name and the stem of its file: the slot is stored in kSlot plus ".slot". kCopy
// is the same slot under a name a sync tool gives a conflicting version.
constexpr const char* kSlot = "TessarooBestScore";
constexpr const char* kCopy = "TessarooBestScore (conflicted copy).slot";
// A played time from a computer whose clock says 2100.
constexpr long long k2100 = 4'102'444'800'000;

// A whole slot file in memory, made by the same formatter the client uses. One number serves as
// both played and modified time, in milliseconds; name is the slot's name inside the file, which a
// test can set apart from the file's own name.
std::string SlotBytes(const std::string& payload, long long played, const char* name = kSlot) {
    eng::SlotFile slot{.name = name,
                       .description = "Saved game at some time",
                       .played = milliseconds(played),
                       .modified = milliseconds(played),
                       .payload = eng::to_bytes(payload)};
    const auto bytes = eng::format_slot_file(slot);
    return {bytes.begin(), bytes.end()};
}

// Each test gets its own temporary directory and a game whose saved-games client works on a folder
// inside it. That folder isn't made here: it appears when PutFile or a save first needs it, so a
// test can also check that it was never touched.
class DesktopCloudSave : public ::testing::Test, protected QuietLog {
  protected:
    fs::path Cloud() const { return dir / "cloud"; }
    GameSceneSetup SceneWith(fs::path cloud, bool first_frame = true) {
        // The client goes in before the scene is built, so the game finds it from the start. The
        // raw pointer is taken before the move because the seam owns the client from then on;
        // folder is valid only as long as that client is installed, and each new scene points it
        // at its own client. The path is captured by value since the argument ends with this call.
        return {.before_build =
                    [this, cloud](eng::Engine& e) {
                        auto c = std::make_unique<eng::FolderSavedGames>(e.main_thread(), cloud);
                        folder = c.get();
                        tess::seams().saved_games.install(std::move(c));
                    },
                .first_frame = first_frame};
    }
    // Looked up at each call rather than kept, so it still finds the right manager after a test
    // has replaced the game.
    CGoogleplayGameServiceManager& cloud() { return *CGoogleplayGameServiceManager::instance; }

    // Lets every hop of an operation through: worker, frame, worker, frame, then the toast's.
    void Settle(GameScene& g, int rounds = 8) {
        // The wait comes before the frame: a frame run while the worker is still busy would have
        // no answer to hand over, and the round would be wasted. The ASSERT leaves only this
        // helper, so a stuck worker fails the test but doesn't stop the test body.
        for (int round = 0; round < rounds; ++round) {
            ASSERT_TRUE(folder->wait_idle(std::chrono::seconds(10))) << "the worker is stuck";
            g.Step();
        }
    }
    void Settle() { Settle(*game); }
    // Creates the cloud folder if needed and replaces a file of the same name.
    void PutFile(const std::string& file, const std::string& bytes) {
        fs::create_directories(Cloud());
        ::test::write_bytes(Cloud() / file, bytes);
    }
    // Reads only the slot's own file, never a conflict copy. Empty when the bytes don't parse as a
    // slot, so callers assert on it before they look inside.
    std::optional<eng::SlotFile> StoredSlot() {
        const std::string bytes = ::test::read_bytes(Cloud() / "TessarooBestScore.slot");
        std::string error;
        return eng::parse_slot_file(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), error);
    }
    // The best lives in two places, the running game and its stored preference. Both are set so
    // that a later check of either one can't pass on a value left from before.
    void SetBest(int best) {
        game->h.gamePlay->scoring.BestScore = best;
        game->prefs().set_int("bestscore_classic", best);
    }
    bool OverlayUp() {
        return cloud().POP_saving->active_self() || cloud().POP_loading->active_self();
    }

    ::test::TestDir dir;
    // Must stay declared before game: building the game sets this pointer, and if its nullptr
    // initialiser ran afterwards it would wipe it. dir comes first for a like reason, as Cloud()
    // uses it, and it is destroyed last, after the game has gone.
    eng::FolderSavedGames* folder = nullptr;
    std::unique_ptr<GameScene> game = std::make_unique<GameScene>(SceneWith(Cloud()));
};

TEST_F(DesktopCloudSave, SavingABestOfZeroStoresTheTextZeroBehindTheSavingOverlay) {
    // Runs past the home screen's set-up at 0.1 s, which writes the local best, so that set-up
    // can't fall in the middle of the save.
    game->StepSeconds(0.2);
    SetBest(0);
    cloud().OpenSavedGame();
    // Checked before any frame runs: the overlay must be up as soon as the call returns, not when
    // the worker answers.
    EXPECT_TRUE(cloud().POP_saving->active_self());
    Settle();
    EXPECT_FALSE(OverlayUp());
    EXPECT_EQ(game->device().toasts, Strings{"Game data save success."});
    auto slot = StoredSlot();
    ASSERT_TRUE(slot);
    EXPECT_EQ(eng::to_text(slot->payload), "0");
    // rfind from position 0 can match only at the start, so this is a prefix test; the time that
    // follows is left unchecked.
    EXPECT_EQ(slot->description.rfind("Saved game at ", 0), 0u);

    // A later save has the longer played time, whatever the time of day.
    const milliseconds first = slot->played;
    SetBest(1234);
    cloud().OpenSavedGame();
    Settle();
    slot = StoredSlot();
    ASSERT_TRUE(slot);
    EXPECT_EQ(eng::to_text(slot->payload), "1234");
    EXPECT_GE(slot->played, first);
}

TEST_F(DesktopCloudSave, LoadingALowerScoreReplacesTheBestAndBringsThePlateHome) {
    PutFile("TessarooBestScore.slot", SlotBytes("250", 1000));
    game->StepSeconds(0.2);
    // 900 is above the stored 250, and the load still puts 250 in place. With a single version in
    // the folder there is no conflict, and the loaded score wins even when it is lower.
    SetBest(900);
    cloud().OpenLoadGame();
    EXPECT_TRUE(cloud().POP_loading->active_self());
    Settle();
    EXPECT_FALSE(OverlayUp());
    EXPECT_EQ(game->h.gamePlay->scoring.BestScore, 250);
    EXPECT_EQ(game->prefs().get_int("bestscore_classic"), 250);
    EXPECT_EQ(game->device().toasts, Strings{"Game data load success."});
    // Gives the plate time to finish its move before its resting position and scale are compared.
    game->StepSeconds(0.6);
    const eng::Node& plate = *game->h.gamePlay->screens.UI_WC_best;
    EXPECT_FLOAT_EQ(plate.anchored_position.y, 110);
    EXPECT_FLOAT_EQ(plate.local_scale.x, 0.97f);
}

TEST_F(DesktopCloudSave, SignedOutSavingStartsSignInAndOpensAtOnceAndAFailedOpenSaysSo) {
    game->StepSeconds(0.2);
    // No user name means signed out, and the sign-in that the save starts will fail too. The
    // counter is read first because only its increase matters, and it must have grown by the time
    // OpenSavedGame returns.
    game->services().user_name.clear();
    game->services().sign_in_succeeds = false;
    const int signIns = game->services().sign_ins;
    SetBest(77);
    cloud().OpenSavedGame();
    EXPECT_EQ(game->services().sign_ins, signIns + 1);
    Settle();
    // The folder needs no account: the save lands.
    EXPECT_EQ(game->device().toasts, Strings{"Game data save success."});
    ASSERT_TRUE(StoredSlot());

    // A cloud folder that cannot be opened (a file stands where it should be).
    ::test::write_bytes(dir / "blocked", "x");
    // The old game goes first. Assigning straight away would build the new scene while the old one
    // still stood, and the two share the manager's static instance. The new scene also starts with
    // an empty toast list, which is why one toast is expected below.
    game.reset();
    game = std::make_unique<GameScene>(SceneWith(dir / "blocked"));
    game->StepSeconds(0.2);
    cloud().OpenSavedGame();
    Settle();
    EXPECT_EQ(game->device().toasts, Strings{"Save data loading fail."});
    EXPECT_FALSE(OverlayUp());
}

TEST_F(DesktopCloudSave, AStartLoadOfANeverWrittenSlotShowsNone) {
    game.reset();
    // Built without its first frame, so StartLoad can be set before any frame has run.
    game = std::make_unique<GameScene>(SceneWith(Cloud(), false));
    game->h.gamePlay->scoring.BestScore = 900;
    cloud().StartLoad = true;
    // The open and the read, both before the home screen's set-up at 0.1 s writes the local best
    // over the label (why the scene leaves StartLoad off).
    Settle(*game, 4);
    // The label says NONE while the best stays at 900: an empty slot is not a score of 0, and it
    // raises no toast at a load the player didn't ask for.
    EXPECT_EQ(game->h.gamePlay->scoring.UI_GameSave_Score->text->text, "NONE");
    EXPECT_EQ(game->h.gamePlay->scoring.BestScore, 900);
    EXPECT_FALSE(cloud().StartLoad);
    EXPECT_TRUE(game->device().toasts.empty());
    EXPECT_FALSE(fs::exists(Cloud() / "TessarooBestScore.slot")) << "reading writes nothing";
}

TEST_F(DesktopCloudSave, OfflineSavingAndLoadingShowOnlyTheToast) {
    game->StepSeconds(0.2);
    game->device().reachability = eng::Reachability::not_reachable;
    // Both calls are turned away before an overlay shows, and each leaves its own toast, hence two
    // of the same text.
    cloud().OpenSavedGame();
    EXPECT_FALSE(OverlayUp());
    cloud().OpenLoadGame();
    EXPECT_FALSE(OverlayUp());
    Settle();
    EXPECT_EQ(game->device().toasts,
              (Strings{"Unconnected to the network.", "Unconnected to the network."}));
    EXPECT_FALSE(fs::exists(Cloud())) << "the folder was never touched";
}

TEST_F(DesktopCloudSave, OfThreeVersionsTheLongestPlayedTimeWins) {
    // The slot's own file and two styles of conflict copy. All three hold the same slot name
    // inside, so they count as versions of one slot.
    const std::string files[] = {"TessarooBestScore.slot",
                                 "TessarooBestScore (conflicted copy 2026-12-24).slot",
                                 "TessarooBestScore.sync-conflict-20261224-101010-ABCDEFG.slot"};
    // The newest in each place in turn, so no file name is favoured.
    for (int newest = 0; newest < 3; ++newest) {
        SCOPED_TRACE(files[newest]);
        fs::remove_all(Cloud());
        // The chosen file gets 700 with 3,000,000 ms, the others 300 + i with about 1,000,000 ms.
        // With newest = 1, the files hold 300, 700 and 302, and only the middle one may win.
        for (int i = 0; i < 3; ++i)
            PutFile(files[i], i == newest ? SlotBytes("700", 3'000'000)
                                          : SlotBytes(std::to_string(300 + i), 1'000'000 + i));
        // Neither another slot nor a write in progress is a version.
        PutFile("TessarooBestScore-2.slot", SlotBytes("999", 9'000'000, "TessarooBestScore-2"));
        // This and the file before it have the longest played times of all, so counting either one
        // as a version would load 998 or 999 instead of 700.
        PutFile(".TessarooBestScore.slot.tmp-1a2b", SlotBytes("998", 9'000'000));
        game->device().toasts.clear();
        // Below every stored score, so the rule that a conflict never lowers the best can't hide
        // which version won.
        SetBest(100);
        cloud().OpenLoadGame();
        Settle();
        EXPECT_EQ(game->h.gamePlay->scoring.BestScore, 700);
        EXPECT_EQ(game->device().toasts, Strings{"Game data load success."});
    }
}

TEST_F(DesktopCloudSave, AConflictNeverLowersAHigherBestAndACopyFromAWrongClockRanksLast) {
    struct Case {
        const char* what;
        long long own_played, copy_played;
        const char *own, *copy;
        // local is the best before the load and loaded the best after it.
        int local, loaded;
    };
    // The winner is picked by played time, not by score, and only then compared with the local
    // best. In the last case the copy's 2000 beats 1000, so its 100 is chosen over the own file's
    // 300, and 100 is taken because it is above 50. In the second the same 100 wins but the local
    // 500 stays.
    const Case cases[] = {
        {"a copy from 2100 loses to the own file", 1000, k2100, "353", "12", 0, 353},
        {"an old copy with the longer time wins but lowers nothing", 1000, 2000, "300", "100", 500,
         500},
        {"a higher winner is taken", 1000, 2000, "300", "100", 50, 100},
    };
    game->StepSeconds(0.2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are written afresh for each case, so nothing an earlier load did to the
        // folder carries over.
        PutFile("TessarooBestScore.slot", SlotBytes(c.own, c.own_played));
        PutFile(kCopy, SlotBytes(c.copy, c.copy_played));
        SetBest(c.local);
        game->device().toasts.clear();
        cloud().OpenLoadGame();
        Settle();
        EXPECT_EQ(game->h.gamePlay->scoring.BestScore, c.loaded);
        EXPECT_EQ(game->prefs().get_int("bestscore_classic"), c.loaded);
        EXPECT_EQ(game->device().toasts, Strings{"Game data load success."});
    }
    // Left by the first case, the only one with a clock from 2100.
    EXPECT_TRUE(quiet_log.has_warning("more than a day ahead of this computer's clock"));
}

TEST_F(DesktopCloudSave, ASaveCountsOnFromTheSlotItReplacesNeverFromAWrongClock) {
    struct Case {
        const char* what;
        long long slot_played;  // 0: no slot
        const char* local;      // this installation's last save
        long long written;
    };
    // The time written is one more than the larger of the slot's and this installation's last one,
    // counting only usable values. Slot 5000 with local 9000 gives 9001. The text "many" is no
    // number, and 9223372036854775807 is the largest signed 64-bit value, to which one can't be
    // added, so both fall back to the slot and give 5001.
    const Case cases[] = {
        {"a first save", 0, "", 1},
        {"on from the slot", 5000, "", 5001},
        {"on from this installation's last save", 5000, "9000", 9001},
        {"a slot from 2100 is not carried over", k2100, "9000", 9001},
        {"a stored count that is none", 5000, "many", 5001},
        {"a stored count past any clock", 5000, "9223372036854775807", 5001},
    };
    game->StepSeconds(0.2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty folder for each case: the slot that the case before saved would otherwise count
        // as the one being replaced.
        fs::remove_all(Cloud());
        if (c.slot_played) PutFile("TessarooBestScore.slot", SlotBytes("40", c.slot_played));
        game->prefs().set_string("CloudSavePlayed", c.local);
        SetBest(353);
        cloud().OpenSavedGame();
        Settle();
        auto slot = StoredSlot();
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->played, milliseconds(c.written));
        EXPECT_EQ(eng::to_text(slot->payload), "353");
    }
    // Two saves in a row: the second is the newer version.
    cloud().OpenSavedGame();
    Settle();
    // The last case left 5001 in the slot, so the next save must write 5002.
    EXPECT_EQ(StoredSlot()->played, milliseconds(5002));
}

TEST_F(DesktopCloudSave, AnOpenReadsTheNewestCopiesOnlyAndRefusesAFileLargerThanASlot) {
    // Copy i is i minutes old and has the played time 1000 + i: the longest played times are
    // on the oldest copies, which an open passes over.
    const auto now = fs::file_time_type::clock::now();
    auto put = [&](const std::string& file, const std::string& bytes, int minutes_old) {
        // The order matters: writing the file sets its time to the present, so the age has to be
        // set afterwards.
        PutFile(file, bytes);
        fs::last_write_time(Cloud() / file, now - std::chrono::minutes(minutes_old));
    };
    // Copy i holds the score 100 + i. None of them is the slot's own file, which arrives later in
    // the test.
    for (int i = 0; i < 70; ++i)
        put("TessarooBestScore (" + std::to_string(i) + ").slot",
            SlotBytes(std::to_string(100 + i), 1000 + i), i);
    game->StepSeconds(0.2);
    auto load = [&] {
        // A best of 0 lies below every stored score, so what the load returns is the score of the
        // version that won.
        SetBest(0);
        game->device().toasts.clear();
        cloud().OpenLoadGame();
        Settle();
        EXPECT_EQ(game->device().toasts, Strings{"Game data load success."});
        return game->h.gamePlay->scoring.BestScore;
    };
    // An open reads 64 files. Of 70 copies it takes i = 0 to 63 and passes over the 6 oldest; the
    // longest played time among those read is 1063, on copy 63, which holds 163.
    EXPECT_EQ(load(), 163);
    EXPECT_TRUE(quiet_log.has_warning("6 of 70 slot files"));

    // The slot's own file is read however old it is (in the place of the oldest copy read), unless
    // it is larger than any slot could be.
    put("TessarooBestScore.slot", SlotBytes("555", 5000), 100);
    // The own file is 100 minutes old, older than every copy, but is read all the same, and its
    // 5000 beats them all.
    EXPECT_EQ(load(), 555);
    put("TessarooBestScore.slot", SlotBytes(std::string(70 * 1024, '7'), 9000), 100);
    // The oversized file still uses up one of the 64 places, leaving copies 0 to 62, so the winner
    // is copy 62 with 162. Its played time of 9000 would have won had it been read.
    EXPECT_EQ(load(), 162);
    EXPECT_TRUE(quiet_log.has_warning("larger than any slot"));
}

TEST_F(DesktopCloudSave, ATornOrEditedSlotIsALoadFailureAndASaveMendsIt) {
    const std::string good = SlotBytes("250", 1000);
    std::string edited = good;
    // 250 becomes 950, which is above the local 900. If the edit went unnoticed, the best would
    // change and the checks below would fail.
    edited[edited.find("250")] = '9';  // the same length, another score
    // Cut in the middle, cut after 20 bytes, edited at full length, and a bare score with nothing
    // of the slot format around it.
    const std::string damaged[] = {good.substr(0, good.size() / 2), good.substr(0, 20), edited,
                                   "250"};
    game->StepSeconds(0.2);
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes);
        PutFile("TessarooBestScore.slot", bytes);
        game->device().toasts.clear();
        SetBest(900);
        cloud().OpenLoadGame();
        Settle();
        // A failed load must leave both the running best and the stored one as they were, and must
        // still take its overlay down.
        EXPECT_EQ(game->h.gamePlay->scoring.BestScore, 900);
        EXPECT_EQ(game->prefs().get_int("bestscore_classic"), 900);
        EXPECT_EQ(game->device().toasts, Strings{"Game data load failure."});
        EXPECT_FALSE(OverlayUp());
    }
    game->device().toasts.clear();
    // The last damaged file is still in the folder, so this save has to open a slot it can't read
    // and write over it.
    cloud().OpenSavedGame();
    Settle();
    EXPECT_EQ(game->device().toasts, Strings{"Game data save success."});
    auto slot = StoredSlot();
    ASSERT_TRUE(slot);
    EXPECT_EQ(eng::to_text(slot->payload), "900");
}

TEST_F(DesktopCloudSave, TheSelectScreenListsTheFolderNewestFirstAndDeletesEveryVersion) {
    // Seven slots, slot6 with the longest played time of them, 1006. The copy of slot3 added next
    // has 5000, which moves slot3 to the top.
    for (int i = 0; i < 7; ++i)
        PutFile("slot" + std::to_string(i) + ".slot",
                SlotBytes("1", 1000 + i, ("slot" + std::to_string(i)).c_str()));
    PutFile("slot3 (conflicted copy).slot", SlotBytes("2", 5000, "slot3"));
    std::vector<eng::SavedGameMetadata> shown;
    eng::SelectUiOptions asked;
    // Stands in for the real panel: it records what the game asked for and was given, and never
    // answers, so the game is left with the list open.
    folder->select_screen = [&](const eng::SelectUiOptions& o,
                                std::vector<eng::SavedGameMetadata> slots,
                                eng::SavedGamesClient::Selected) {
        asked = o;
        shown = std::move(slots);
    };
    cloud().ShowSelectUI();
    Settle();
    EXPECT_EQ(asked.title, "Select saved game");
    // Seven slots exist but five are handed over. slot3 and its copy make one entry, shown with
    // the copy's longer time.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].filename, "slot3");
    EXPECT_EQ(shown[0].total_time_played, milliseconds(5000));
    EXPECT_EQ(shown[1].filename, "slot6");

    folder->delete_saved_game(shown[0]);
    // The wait is enough without a frame, since the checks that follow look only at files, and
    // those are the worker's job.
    ASSERT_TRUE(folder->wait_idle(std::chrono::seconds(10)));
    EXPECT_FALSE(fs::exists(Cloud() / "slot3.slot"));
    EXPECT_FALSE(fs::exists(Cloud() / "slot3 (conflicted copy).slot"));
    // A neighbour with a similar name must survive the delete.
    EXPECT_TRUE(fs::exists(Cloud() / "slot2.slot"));
}

TEST_F(DesktopCloudSave, TheSlotsPanelShowsDescriptionsDeletesAndCloses) {
    PutFile("TessarooBestScore.slot", SlotBytes("250", 2000));
    PutFile("Other.slot", SlotBytes("5", 1000, "Other"));
    std::vector<eng::SelectUiStatus> answers;
    // Puts the real panel on the game's own canvas, with the game's callback wrapped so that the
    // test sees each answer before the game gets it. Deleting has a callback of its own and goes
    // straight to the client.
    folder->select_screen = [&](const eng::SelectUiOptions& o,
                                std::vector<eng::SavedGameMetadata> slots,
                                eng::SavedGamesClient::Selected done) {
        eng::SavedGamesPanel::show(
            game->engine, *game->engine.scene().find("Canvas"),
            {.panel_sprite = "pop_panel", .row_sprite = "plate", .close_sprite = "btn_close"}, o,
            std::move(slots),
            [&answers, done](eng::SelectUiStatus st, eng::SavedGameMetadata m) {
                // Recorded before it is passed on; done may be empty, so it is tested first.
                answers.push_back(st);
                if (done) done(st, m);
            },
            [this](const eng::SavedGameMetadata& m) { folder->delete_saved_game(m); });
    };
    auto tap = [&](const eng::Node& n) {
        // The position is taken once, so press and release land on the same point even if the node
        // moves in between. Each half gets its own frame so that the game sees a press and then a
        // release.
        const eng::Vec2 at = game->ScreenOf(n);
        game->engine.input().pointer_down(at);
        game->Step();
        game->engine.input().pointer_up(at);
        game->Step();
    };
    game->StepSeconds(0.2);
    cloud().ShowSelectUI();
    Settle();
    eng::Node* panel = eng::saved_games_panel(game->engine.scene());
    ASSERT_TRUE(panel);
    eng::Node* rows = panel->find_child("panel")->find_child("rows");
    // TessarooBestScore comes first, as its played time of 2000 is longer than the 1000 of Other.
    // The delete tap below relies on that order.
    ASSERT_EQ(rows->children().size(), 2u) << "the two slots and no entry for a new one";
    EXPECT_EQ(rows->child(0)->find_child("description")->text->text, "Saved game at some time");

    tap(*rows->child(0)->find_child("delete"));
    ASSERT_TRUE(folder->wait_idle(std::chrono::seconds(10)));
    EXPECT_FALSE(fs::exists(Cloud() / "TessarooBestScore.slot"));
    EXPECT_TRUE(fs::exists(Cloud() / "Other.slot"));
    // The same rows node is read again: a delete takes out the row and leaves the list itself
    // standing.
    EXPECT_EQ(rows->children().size(), 1u);
    EXPECT_TRUE(answers.empty()) << "deleting keeps the list up";

    tap(*panel->find_child("panel")->find_child("close"));
    EXPECT_EQ(eng::saved_games_panel(game->engine.scene()), nullptr);
    EXPECT_EQ(answers, std::vector{eng::SelectUiStatus::user_closed_ui});

    // The back key closes the list too, and only the list: the game does not also see it.
    cloud().ShowSelectUI();
    Settle();
    ASSERT_TRUE(eng::saved_games_panel(game->engine.scene()));
    // One press must be used up by the list. Were it passed on as well, the game's quit pop-up
    // would open behind it.
    game->engine.input().back_key();
    game->Step();
    EXPECT_EQ(eng::saved_games_panel(game->engine.scene()), nullptr);
    EXPECT_FALSE(Entity::IsQuitPop) << "the home screen's back rule did not run";
    // The close button gave the first answer and the back key the second, so both ways of closing
    // tell the game.
    EXPECT_EQ(answers.size(), 2u);
    game->engine.input().back_key();
    game->Step();
    EXPECT_TRUE(Entity::IsQuitPop) << "the next press is the game's again";
}

// The program itself, twice: a save from one data folder arrives in another through the cloud
// folder they share.
using ::test::ProgramRun;

// The arguments go to a shell as they are, so callers put quotes round paths. stderr is joined in,
// which lets a failed check print everything the program said.
ProgramRun Tessaroo(const std::string& args) {
    return ::test::RunCommand(::test::TessarooPath() + " " + args + " 2>&1");
}

TEST(CloudSaveProgram, ABestSavedOnOneComputerLoadsOnAnother) {
    ::test::TestDir dir;
    // Only here is created, since the preferences are written into it before the first run. The
    // program has to make the other two itself.
    const fs::path here = dir / "here", there = dir / "there", shared = dir / "synced";
    fs::create_directories(here);
    // The store is a temporary that closes at the end of this statement, so the test no longer has
    // the database open when the program starts.
    eng::SqlitePrefStore::open(here / "prefs.db")->set_int("bestscore_classic", 4321);

    const std::string common = " --cloud-dir '" + shared.string() + "'";
    ProgramRun save =
        Tessaroo("--headless --data-dir '" + here.string() + "'" + common + " --cloud-save");
    EXPECT_EQ(save.exit_code, 0) << save.out;
    EXPECT_NE(save.out.find("cloud=save toast=\"Game data save success.\" best=4321"),
              std::string::npos)
        << save.out;

    ProgramRun load =
        Tessaroo("--headless --data-dir '" + there.string() + "'" + common + " --cloud-load");
    EXPECT_EQ(load.exit_code, 0) << load.out;
    EXPECT_NE(load.out.find("cloud=load toast=\"Game data load success.\" best=4321"),
              std::string::npos)
        << load.out;
    // The printed line shows what the program had in memory; opening the database after it has
    // ended shows that the score was also stored.
    EXPECT_EQ(eng::SqlitePrefStore::open(there / "prefs.db")->get_int("bestscore_classic"), 4321)
        << "kept in the other data folder";
}

// A copy from a computer whose clock says 2100, holding a low best, beside saves of the real
// program: each saved best loads back, on this computer and on a new one.
TEST(CloudSaveProgram, ACopyFromAFarFutureClockNeverLowersTheBest) {
    ::test::TestDir dir;
    const fs::path here = dir / "here", shared = dir / "synced";
    fs::create_directories(here);
    fs::create_directories(shared);
    ::test::write_bytes(shared / kCopy, SlotBytes("12", k2100));
    const std::string common = " --cloud-dir '" + shared.string() + "'";
    // 361 comes after 770 on purpose: a save lower than the one before must still replace it and
    // load back, so taking the highest score ever saved would fail here.
    for (int best : {353, 770, 361}) {
        SCOPED_TRACE(best);
        eng::SqlitePrefStore::open(here / "prefs.db")->set_int("bestscore_classic", best);
        ProgramRun save =
            Tessaroo("--headless --data-dir '" + here.string() + "'" + common + " --cloud-save");
        EXPECT_EQ(save.exit_code, 0) << save.out;
        // A new folder name for each best, so the second load starts with no best of its own and
        // shows what the cloud folder alone gives.
        const std::string there = (dir / ("there-" + std::to_string(best))).string();
        for (const std::string& data : {here.string(), there}) {
            ProgramRun load =
                Tessaroo("--headless --data-dir '" + data + "'" + common + " --cloud-load");
            EXPECT_EQ(load.exit_code, 0) << load.out;
            EXPECT_NE(load.out.find("cloud=load toast=\"Game data load success.\" best=" +
                                    std::to_string(best)),
                      std::string::npos)
                << data << "\n"
                << load.out;
        }
    }
    EXPECT_TRUE(fs::exists(shared / kCopy)) << "another computer's copy is left alone";
}

// Saves killed half-way left their temporaries in the synced folder; the next save of the real
// program removes those, and nothing else.
TEST(CloudSaveProgram, ASaveRemovesTheTemporariesOfKilledSavesAndNothingElse) {
    ::test::TestDir dir;
    const fs::path data = dir / "data", shared = dir / "synced";
    fs::create_directories(shared);
    // A process that has ended, as a killed save's has.
    const ProgramRun shell = ::test::RunCommand("sh -c 'echo $$'");
    const std::string gone = shell.out.substr(0, shell.out.find('\n'));
    ASSERT_FALSE(gone.empty());
    // This test's own id belongs to a process that is sure to be running throughout the program's
    // save.
    const std::string alive = std::to_string(getpid());
    const auto now = fs::file_time_type::clock::now();
    // Writes the torn start of a slot file, as a killed save would leave it, then sets its age;
    // without one the file counts as new.
    auto plant = [&](const std::string& name, std::chrono::minutes age = {}) {
        ::test::write_bytes(shared / name, "tessaroo-slot 1\nname TessarooBe");
        fs::last_write_time(shared / name, now - age);
    };
    std::vector<std::string> stale;
    // Temporaries are named by a dot, the slot's file name, ".tmp-", a process id and a number.
    // These are brand new, so the ended process alone must be reason enough to remove them. The
    // one for the slot Other shows that the clean-up isn't limited to the slot being saved.
    for (int kill = 0; kill < 20; ++kill)
        stale.push_back(".TessarooBestScore.slot.tmp-" + gone + "-" + std::to_string(1000 + kill));
    stale.push_back(".Other.slot.tmp-" + gone + "-1");
    for (const std::string& name : stale)
        plant(name);
    // Older than any save takes, whoever has the process id now.
    stale.push_back(".TessarooBestScore.slot.tmp-" + alive + "-2");
    // Here the process is alive, so age is the only reason for removal.
    plant(stale.back(), std::chrono::minutes(60));
    // A save another running copy is making now, and files that are not the game's.
    const std::vector<std::string> kept = {".TessarooBestScore.slot.tmp-" + alive + "-3",
                                           "notes.txt",
                                           "TessarooBestScore.slot.tmp-" + gone + "-4",
                                           ".TessarooBestScore.slot.tmp-draft",
                                           ".sync-state.tmp-" + gone + "-5",
                                           ".TessarooBestScore.slot.bak"};
    // All are made an hour old, so a clean-up that went by age alone would delete them. Each of
    // the last five misses some part of the temporaries' name: the leading dot, the process id,
    // ".slot" or ".tmp-".
    for (const std::string& name : kept)
        plant(name, std::chrono::minutes(60));
    // Planted again as new: it belongs to a running process, and an hour's age would put it among
    // those to be removed.
    plant(kept.front());
    // The name fits a stale temporary exactly, but it is a directory, and only files may be
    // removed.
    fs::create_directories(shared / (".TessarooBestScore.slot.tmp-" + gone + "-6"));

    ProgramRun save = Tessaroo("--headless --data-dir '" + data.string() + "' --cloud-dir '" +
                               shared.string() + "' --cloud-save");
    EXPECT_EQ(save.exit_code, 0) << save.out;
    for (const std::string& name : stale)
        EXPECT_FALSE(fs::exists(shared / name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(shared / name)) << name;
    EXPECT_TRUE(fs::is_directory(shared / (".TessarooBestScore.slot.tmp-" + gone + "-6")));
    // The clean-up must not come at the cost of the save itself.
    EXPECT_TRUE(fs::exists(shared / "TessarooBestScore.slot"));
}

}  // namespace
}  // namespace tess::test
