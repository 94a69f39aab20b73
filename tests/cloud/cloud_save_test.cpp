// The cloud save through the game's own controller and the desktop's slot files: what a save
// writes, what a load does to the best score, and the folder's conflict copies and damaged files.
// The client's worker does the file work; each round lets it finish, then runs a frame that hands
// its answer to the game.
#include <gtest/gtest.h>
#include <sys/wait.h>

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

constexpr const char* kSlot = "TessarooBestScore";

std::string SlotBytes(const std::string& payload, long long played, const char* name = kSlot) {
    eng::SlotFile slot{.name = name,
                       .description = "Saved game at some time",
                       .played = milliseconds(played),
                       .modified = milliseconds(played),
                       .payload = eng::to_bytes(payload)};
    const auto bytes = eng::format_slot_file(slot);
    return {bytes.begin(), bytes.end()};
}

class DesktopCloudSave : public ::testing::Test, protected QuietLog {
  protected:
    fs::path Cloud() const { return dir / "cloud"; }
    GameSceneSetup SceneWith(fs::path cloud, bool first_frame = true) {
        return {.before_build =
                    [this, cloud](eng::Engine& e) {
                        auto c = std::make_unique<eng::FolderSavedGames>(e.main_thread(), cloud);
                        folder = c.get();
                        tess::seams().saved_games.install(std::move(c));
                    },
                .first_frame = first_frame};
    }
    CGoogleplayGameServiceManager& cloud() { return *CGoogleplayGameServiceManager::instance; }

    // Lets every hop of an operation through: worker, frame, worker, frame, then the toast's.
    void Settle(GameScene& g, int rounds = 8) {
        for (int round = 0; round < rounds; ++round) {
            ASSERT_TRUE(folder->wait_idle(std::chrono::seconds(10))) << "the worker is stuck";
            g.Step();
        }
    }
    void Settle() { Settle(*game); }
    void PutFile(const std::string& file, const std::string& bytes) {
        fs::create_directories(Cloud());
        ::test::write_bytes(Cloud() / file, bytes);
    }
    std::optional<eng::SlotFile> StoredSlot() {
        const std::string bytes = ::test::read_bytes(Cloud() / "TessarooBestScore.slot");
        std::string error;
        return eng::parse_slot_file(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), error);
    }
    void SetBest(int best) {
        game->h.gamePlay->scoring.BestScore = best;
        game->prefs().set_int("bestscore_classic", best);
    }
    bool OverlayUp() {
        return cloud().POP_saving->active_self() || cloud().POP_loading->active_self();
    }

    ::test::TestDir dir;
    eng::FolderSavedGames* folder = nullptr;
    std::unique_ptr<GameScene> game = std::make_unique<GameScene>(SceneWith(Cloud()));
};

TEST_F(DesktopCloudSave, SavingABestOfZeroStoresTheTextZeroBehindTheSavingOverlay) {
    game->StepSeconds(0.2);
    SetBest(0);
    cloud().OpenSavedGame();
    EXPECT_TRUE(cloud().POP_saving->active_self());
    Settle();
    EXPECT_FALSE(OverlayUp());
    EXPECT_EQ(game->device().toasts, Strings{"Game data save success."});
    auto slot = StoredSlot();
    ASSERT_TRUE(slot);
    EXPECT_EQ(eng::to_text(slot->payload), "0");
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
    SetBest(900);
    cloud().OpenLoadGame();
    EXPECT_TRUE(cloud().POP_loading->active_self());
    Settle();
    EXPECT_FALSE(OverlayUp());
    EXPECT_EQ(game->h.gamePlay->scoring.BestScore, 250);
    EXPECT_EQ(game->prefs().get_int("bestscore_classic"), 250);
    EXPECT_EQ(game->device().toasts, Strings{"Game data load success."});
    game->StepSeconds(0.6);
    const eng::Node& plate = *game->h.gamePlay->screens.UI_WC_best;
    EXPECT_FLOAT_EQ(plate.anchored_position.y, 110);
    EXPECT_FLOAT_EQ(plate.local_scale.x, 0.97f);
}

TEST_F(DesktopCloudSave, SignedOutSavingStartsSignInAndOpensAtOnceAndAFailedOpenSaysSo) {
    game->StepSeconds(0.2);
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
    game = std::make_unique<GameScene>(SceneWith(Cloud(), false));
    game->h.gamePlay->scoring.BestScore = 900;
    cloud().StartLoad = true;
    // The open and the read, both before the home screen's set-up at 0.1 s writes the local best
    // over the label (why the scene leaves StartLoad off).
    Settle(*game, 4);
    EXPECT_EQ(game->h.gamePlay->scoring.UI_GameSave_Score->text->text, "NONE");
    EXPECT_EQ(game->h.gamePlay->scoring.BestScore, 900);
    EXPECT_FALSE(cloud().StartLoad);
    EXPECT_TRUE(game->device().toasts.empty());
    EXPECT_FALSE(fs::exists(Cloud() / "TessarooBestScore.slot")) << "reading writes nothing";
}

TEST_F(DesktopCloudSave, OfflineSavingAndLoadingShowOnlyTheToast) {
    game->StepSeconds(0.2);
    game->device().reachability = eng::Reachability::not_reachable;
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
    const std::string files[] = {"TessarooBestScore.slot",
                                 "TessarooBestScore (conflicted copy 2026-12-24).slot",
                                 "TessarooBestScore.sync-conflict-20261224-101010-ABCDEFG.slot"};
    // The newest in each place in turn, so no file name is favoured.
    for (int newest = 0; newest < 3; ++newest) {
        SCOPED_TRACE(files[newest]);
        fs::remove_all(Cloud());
        for (int i = 0; i < 3; ++i)
            PutFile(files[i], i == newest ? SlotBytes("700", 3'000'000)
                                          : SlotBytes(std::to_string(300 + i), 1'000'000 + i));
        // Neither another slot nor a write in progress is a version.
        PutFile("TessarooBestScore-2.slot", SlotBytes("999", 9'000'000, "TessarooBestScore-2"));
        PutFile(".TessarooBestScore.slot.tmp-1a2b", SlotBytes("998", 9'000'000));
        game->device().toasts.clear();
        SetBest(900);
        cloud().OpenLoadGame();
        Settle();
        EXPECT_EQ(game->h.gamePlay->scoring.BestScore, 700);
        EXPECT_EQ(game->device().toasts, Strings{"Game data load success."});
    }
}

TEST_F(DesktopCloudSave, ATornOrEditedSlotIsALoadFailureAndASaveMendsIt) {
    const std::string good = SlotBytes("250", 1000);
    std::string edited = good;
    edited[edited.find("250")] = '9';  // the same length, another score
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
        EXPECT_EQ(game->h.gamePlay->scoring.BestScore, 900);
        EXPECT_EQ(game->prefs().get_int("bestscore_classic"), 900);
        EXPECT_EQ(game->device().toasts, Strings{"Game data load failure."});
        EXPECT_FALSE(OverlayUp());
    }
    game->device().toasts.clear();
    cloud().OpenSavedGame();
    Settle();
    EXPECT_EQ(game->device().toasts, Strings{"Game data save success."});
    auto slot = StoredSlot();
    ASSERT_TRUE(slot);
    EXPECT_EQ(eng::to_text(slot->payload), "900");
}

TEST_F(DesktopCloudSave, TheSelectScreenListsTheFolderNewestFirstAndDeletesEveryVersion) {
    for (int i = 0; i < 7; ++i)
        PutFile("slot" + std::to_string(i) + ".slot",
                SlotBytes("1", 1000 + i, ("slot" + std::to_string(i)).c_str()));
    PutFile("slot3 (conflicted copy).slot", SlotBytes("2", 5000, "slot3"));
    std::vector<eng::SavedGameMetadata> shown;
    eng::SelectUiOptions asked;
    folder->select_screen = [&](const eng::SelectUiOptions& o,
                                std::vector<eng::SavedGameMetadata> slots,
                                eng::SavedGamesClient::Selected) {
        asked = o;
        shown = std::move(slots);
    };
    cloud().ShowSelectUI();
    Settle();
    EXPECT_EQ(asked.title, "Select saved game");
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].filename, "slot3");
    EXPECT_EQ(shown[0].total_time_played, milliseconds(5000));
    EXPECT_EQ(shown[1].filename, "slot6");

    folder->delete_saved_game(shown[0]);
    ASSERT_TRUE(folder->wait_idle(std::chrono::seconds(10)));
    EXPECT_FALSE(fs::exists(Cloud() / "slot3.slot"));
    EXPECT_FALSE(fs::exists(Cloud() / "slot3 (conflicted copy).slot"));
    EXPECT_TRUE(fs::exists(Cloud() / "slot2.slot"));
}

TEST_F(DesktopCloudSave, TheSlotsPanelShowsDescriptionsDeletesAndCloses) {
    PutFile("TessarooBestScore.slot", SlotBytes("250", 2000));
    PutFile("Other.slot", SlotBytes("5", 1000, "Other"));
    std::vector<eng::SelectUiStatus> answers;
    folder->select_screen = [&](const eng::SelectUiOptions& o,
                                std::vector<eng::SavedGameMetadata> slots,
                                eng::SavedGamesClient::Selected done) {
        eng::SavedGamesPanel::show(
            game->engine, *game->engine.scene().find("Canvas"),
            {.panel_sprite = "pop_panel", .row_sprite = "plate", .close_sprite = "btn_close"}, o,
            std::move(slots),
            [&answers, done](eng::SelectUiStatus st, eng::SavedGameMetadata m) {
                answers.push_back(st);
                if (done) done(st, m);
            },
            [this](const eng::SavedGameMetadata& m) { folder->delete_saved_game(m); });
    };
    auto tap = [&](const eng::Node& n) {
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
    ASSERT_EQ(rows->children().size(), 2u) << "the two slots and no entry for a new one";
    EXPECT_EQ(rows->child(0)->find_child("description")->text->text, "Saved game at some time");

    tap(*rows->child(0)->find_child("delete"));
    ASSERT_TRUE(folder->wait_idle(std::chrono::seconds(10)));
    EXPECT_FALSE(fs::exists(Cloud() / "TessarooBestScore.slot"));
    EXPECT_TRUE(fs::exists(Cloud() / "Other.slot"));
    EXPECT_EQ(rows->children().size(), 1u);
    EXPECT_TRUE(answers.empty()) << "deleting keeps the list up";

    tap(*panel->find_child("panel")->find_child("close"));
    EXPECT_EQ(eng::saved_games_panel(game->engine.scene()), nullptr);
    EXPECT_EQ(answers, std::vector{eng::SelectUiStatus::user_closed_ui});

    // The back key closes the list too, and only the list: the game does not also see it.
    cloud().ShowSelectUI();
    Settle();
    ASSERT_TRUE(eng::saved_games_panel(game->engine.scene()));
    game->engine.input().back_key();
    game->Step();
    EXPECT_EQ(eng::saved_games_panel(game->engine.scene()), nullptr);
    EXPECT_FALSE(Entity::IsQuitPop) << "the home screen's back rule did not run";
    EXPECT_EQ(answers.size(), 2u);
    game->engine.input().back_key();
    game->Step();
    EXPECT_TRUE(Entity::IsQuitPop) << "the next press is the game's again";
}

// The program itself, twice: a save from one data folder arrives in another through the cloud
// folder they share.
using ::test::ProgramRun;

ProgramRun Tessaroo(const std::string& args) {
    return ::test::RunCommand(::test::TessarooPath() + " " + args + " 2>&1");
}

TEST(CloudSaveProgram, ABestSavedOnOneComputerLoadsOnAnother) {
    ::test::TestDir dir;
    const fs::path here = dir / "here", there = dir / "there", shared = dir / "synced";
    fs::create_directories(here);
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
    EXPECT_EQ(eng::SqlitePrefStore::open(there / "prefs.db")->get_int("bestscore_classic"), 4321)
        << "kept in the other data folder";
}

}  // namespace
}  // namespace tess::test
