/*
 * Builds the whole scene by running one ordered list of builders over a shared SceneBuild, then
 * ties the result together by name. The builders leave their nodes, sounds and controller pointers
 * in the engine and in the SceneBuild, where later builders look them up, so the order of the list
 * carries dependencies as well as drawing order. Once all have run, two tables bind nodes to
 * controller members and buttons to GamePlay's handlers, and an entry that finds no object is
 * reported through DesignError. The process-wide instances are not cleared here: ResetProcessState
 * has to run before a scene is built.
 */
#include "game/build/scene_designer.h"

#include <string>

#include "game/audio/sound_synth.h"
#include "game/build/screen_builders.h"
#include "game/play/game_play.h"
#include "game/play/sounds.h"
#include "game/records/game_data_manager.h"
#include "game/rules/block.h"
#include "game/services/global.h"

namespace tess {

namespace {

// Sounds: the samples are made by our own synthesiser; headless runs keep just the names.
void LoadSounds(SceneBuild& build) {
    eng::Audio& audio = build.engine.audio();
    if (build.options.synthesize_sounds) {
        for (auto& clip : synthesize_sounds(Sounds()))
            audio.add(clip.name, std::move(clip.clip));
    }
    // Registers by name whatever the synthesiser did not supply, leaving clips that already have
    // samples alone. After this pass each clip in Sounds() has been added, which AddControllers
    // relies on when it dereferences find's result unchecked.
    for (const SoundDef& sound : Sounds())
        if (!audio.find(sound.clip)) audio.add(sound.clip);
}

// GamePlay has no row here: AddControllers looks its node up before building these, so an earlier
// builder must have made it.
constexpr NodeDef kControllerNodes[] = {
    {.name = "BlockTrayManager"},
    {.name = "GameDataManager"},
    {.name = "Global"},
};

// Runs after LoadSounds and BuildPieceTemplates, whose clips and template nodes it reads, and
// before the binding in BuildScene, which needs the controller pointers stored here.
void AddControllers(SceneBuild& build) {
    eng::SpriteRegistry& sprites = build.engine.sprites();
    eng::Audio& audio = build.engine.audio();

    GamePlay& gp = build.node("GamePlay").add<GamePlay>();
    build.controllers.gamePlay = &gp;
    gp.upcomingBlockFillMode = build.options.fill_mode;
    // The index in each list is the number in the sprite's name: entry 3 of Sp_Num is "Sp_Num_3".
    // Pushing in any other order would break that match.
    for (int i = 0; i < 5; ++i) {
        gp.cells.Sp_Text.push_back(sprites.id("Sp_Text_" + std::to_string(i)));
        gp.cells.Sp_Num.push_back(sprites.id("Sp_Num_" + std::to_string(i)));
    }
    gp.hand.BlockImage1 = sprites.id("BlockImage1");
    gp.hand.BlockImage2 = sprites.id("BlockImage2");
    // Copies the hand's first image, so it has to follow the assignment of BlockImage1.
    gp.cells.blockImage = gp.hand.BlockImage1;
    gp.trayPlay.LockMark = sprites.id("mark_locked");
    // Each sound row names its own field through a pointer to member, so a new row in Sounds() is
    // picked up here without another line.
    for (const SoundDef& sound : Sounds())
        gp.sounds.*(sound.member) = *audio.find(sound.clip);

    BuildNodes(build, kControllerNodes);
    BlockTrayManager& gen = build.node("BlockTrayManager").add<BlockTrayManager>();
    build.controllers.tray = &gen;
    // BuildPieceTemplates makes the templates in table order, so blockList[k] is the template of
    // kind k. The list holds plain pointers to nodes that "Templates" owns, and they stay valid
    // only as long as those nodes do.
    for (const auto& piece : build.node("Templates").children())
        gen.blockList.push_back(piece.get());
    gen.blockTransitionTime = 0.35f;
    // Taken from gp.sounds, so the loop that fills those fields must come first.
    gen.audio_clip_block_appear = gp.sounds.audio_clip_block_appear;  // the generator's own source

    GameDataManager& doc = build.node("GameDataManager").add<GameDataManager>();
    // Same order as blockList, so an index means the same kind in both. The names carry the index
    // and the table's name, as in "Piece_0_" followed by the name of kind 0; renaming or
    // reordering kinds changes these strings too.
    for (const eng::Node* piece : gen.blockList)
        doc.pieceKinds.push_back(piece->name);

    build.controllers.global = &build.node("Global").add<Global>();
}

// In drawing order. The top bar follows the clear's effects, so the copies and the praise fly
// under the score while it counts up.
constexpr void (*kBuilders[])(SceneBuild&) = {
    LoadSounds,       BuildGameScreen,     BuildBoardAndTray, BuildEffects,
    BuildTopBar,      BuildHomeScreen,     BuildPauseScreen,  BuildContinuePop,
    BuildRateUsPop,   BuildQuitPop,        BuildNewGamePop,   BuildGameSavePop,
    BuildStatsPop,    BuildCloudOverlays,  BuildCrossPosters, BuildCrossPop,
    BuildThemeColors, BuildPieceTemplates, AddControllers,    BuildServiceControllers,
    BuildKeyMarks,    BuildIntro,
};

// One node may serve several controllers: "NextBlocks-Container" has two rows, one for TrayPlay
// and one for BlockTrayManager. The reverse does not hold, since a name shared by two objects
// binds nothing.
constexpr NodeBinding kNodeBindings[] = {
    {"Canvas", &GamePlay::CanvasObj},
    {"sampleBlock", &BoardCells::sampleBlock},
    {"sampleEffect", &BoardCells::sampleEffect},
    {"UI_Count_Effect", &BoardCells::UI_Count_Effect},
    {"txtScore", &Scoring::txtScore},
    {"txtBestScore", &Scoring::txtBestScore},
    {"txtScore_Main_Layer", &Scoring::txtScore_Main_Layer},
    {"txtBestScore_Main_Layer", &Scoring::txtBestScore_Main_Layer},
    {"UI_GameSave_Score", &Scoring::UI_GameSave_Score},
    {"NextBlocks-Container", &TrayPlay::UI_TrayBLock},
    {"NextBlocks-Container", &BlockTrayManager::blockContainer},
    {"UI_wood_top", &ScreenFlow::UI_wood_top},
    {"UI_wood_bottom", &ScreenFlow::UI_wood_bottom},
    {"UI_wood_center", &ScreenFlow::UI_wood_center},
    {"UI_wood_puzzle", &ScreenFlow::UI_wood_puzzle},
    {"UI_WC_best", &ScreenFlow::UI_WC_best},
    {"UI_WC_score", &ScreenFlow::UI_WC_score},
    {"UI_WT_best", &ScreenFlow::UI_WT_best},
    {"UI_WT_score", &ScreenFlow::UI_WT_score},
    {"UI_WT_puase", &ScreenFlow::UI_WT_puase},
    {"UI_Button_start", &ScreenFlow::UI_Button_start},
    {"UI_Button_resume", &ScreenFlow::UI_Button_resume},
    {"UI_Button_new_game", &ScreenFlow::UI_Button_new_game},
    {"UI_Button_replay", &ScreenFlow::UI_Button_replay},
    {"UI_Button_puase", &ScreenFlow::UI_Button_puase},
    {"UI_wood_top_pause", &ScreenFlow::UI_wood_top_pause},
    {"UI_wood_bottom_pause", &ScreenFlow::UI_wood_bottom_pause},
    {"UI_pop_rateus", &Popups::UI_pop_rateus},
    {"UI_pop_quit", &Popups::UI_pop_quit},
    {"UI_pop_newgame", &Popups::UI_pop_newgame},
    {"UI_pop_gamesave", &Popups::UI_pop_gamesave},
    {"UI_pop_stats", &Popups::UI_pop_stats},
    {"UI_GameOver_Title", &GameOver::UI_GameOver_Title},
    {"UI_GameOver_Btn", &GameOver::UI_GameOver_Btn},
    {"UI_GameOver_All_Btn", &GameOver::UI_GameOver_All_Btn},
    {"UI_GameOver_Counter", &GameOver::UI_GameOver_Counter},
    {"UI_Best_Effect", &GameOver::UI_Best_Effect},
    {"UI_Cross_Driftstone", &Popups::UI_Cross_Driftstone},
    {"UI_Cross_Quillmere", &Popups::UI_Cross_Quillmere},
    {"UI_pop_cross", &Popups::UI_pop_cross},
    {"UI_Key_Cursor", &Hand::UI_Key_Cursor},
    {"UI_Key_Focus", &Hand::UI_Key_Focus},
};

// Several buttons may share a handler, as start and new game do with OnStartButton. The promotion
// popup's two buttons are absent because BuildCrossPop gives them their click actions itself.
constexpr ButtonBinding kButtonBindings[] = {
    // Home
    {"UI_Button_start", &GamePlay::OnStartButton},
    {"UI_Button_resume", &GamePlay::OnResumeButton},
    {"UI_Button_new_game", &GamePlay::OnStartButton},
    {"btn_leaderboard", &GamePlay::OnShowBorad},
    {"btn_achievements", &GamePlay::OnShowAchievement},
    {"btn_heart", &GamePlay::OnFavor},
    {"btn_share", &GamePlay::OnShare},
    {"btn_cloud", &GamePlay::OpenGameSavePop},
    {"btn_stats", &GamePlay::OpenStatsPop},
    {"btn_terms", &GamePlay::OnProvision},
    // Playing and pause
    {"UI_Button_puase", &GamePlay::OnOpenPause},
    {"btn_home", &GamePlay::OnHomeActive},
    {"UI_Button_replay", &GamePlay::OnClosePause},
    {"btn_sound_on", &GamePlay::OnSoundOn},
    {"btn_sound_off", &GamePlay::OnSoundOff},
    {"btn_theme_dark", &GamePlay::OnThemeDark},
    {"btn_theme_light", &GamePlay::OnThemeLight},
    // Continue offer
    {"UI_GameOver_Btn", &GamePlay::OnMoreChance},
    {"btn_no_thanks", &GamePlay::OnGameOver},
    // Popups
    {"btn_rate", &GamePlay::OnRateUs},
    {"btn_later", &GamePlay::CloseRateUsPop},
    {"btn_yes", &GamePlay::OnQuitGameYes},
    {"btn_no", &GamePlay::OnQuitGameNo},
    {"btn_newgame_yes", &GamePlay::OnNewGameYes},
    {"btn_newgame_no", &GamePlay::OnNewGameNo},
    {"btn_save", &GamePlay::OnGameSave},
    {"btn_load", &GamePlay::OnGameLoad},
    {"btn_slots", &GamePlay::OnGameSaveUI},
    {"btn_close_gamesave", &GamePlay::CloseGameSavePop},
    {"btn_close_stats", &GamePlay::CloseStatsPop},
    {"btn_cross_go_driftstone", &GamePlay::OnCrossGoDriftstone},
    {"btn_close_driftstone", &GamePlay::OnCrossClose},
    {"btn_cross_go_quillmere", &GamePlay::OnCrossGoQuillmere},
    {"btn_close_quillmere", &GamePlay::OnCrossClose},
};

}  // namespace

// The span views a constant table with static storage, so callers may keep it.
std::span<const NodeBinding> NodeBindings() {
    return kNodeBindings;
}

std::span<const ButtonBinding> ButtonBindings() {
    return kButtonBindings;
}

const std::vector<const char*>& SoundClipNames() {
    // Filled on the first call and kept, so the returned reference stays good; later calls do not
    // read Sounds() again.
    static const std::vector<const char*> names = [] {
        std::vector<const char*> all;
        for (const SoundDef& sound : Sounds())
            all.push_back(sound.clip);
        return all;
    }();
    return names;
}

SceneHandles BuildScene(eng::Engine& engine, const SceneOptions& options) {
    SceneBuild build{.engine = engine, .options = options};
    build.nodes.add(engine.scene().root());
    for (auto* builder : kBuilders)
        builder(build);
    // Binding waits for the last builder: the rows name objects from many screens, and the
    // controllers that receive them exist only once AddControllers has run.
    auto missing = BindNodes(build.nodes, kNodeBindings, build.controllers);
    if (!missing.empty()) DesignError("a controller's scene reference has no object");
    // Dereferences gamePlay without a check, which holds because AddControllers set it.
    auto loose = BindButtons(build.nodes, kButtonBindings, *build.controllers.gamePlay);
    if (!loose.empty()) DesignError("a button's handler has no object to press");
    return build.controllers;
}

}  // namespace tess
