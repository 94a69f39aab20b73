/*
 * Builds the scene by running a fixed list of builders over one shared SceneBuild, then points
 * controller fields at nodes looked up by name. Order in that list matters beyond drawing:
 * AddControllers uses the clips LoadSounds registered, and the GamePlay node and piece templates
 * made before it. Binding comes last, when both nodes and controllers exist.
 */
#include "scene/scene_designer.h"

#include <string>

#include "board/block.h"
#include "scene/screen_builders.h"
#include "scene/sound_synth.h"
#include "screens/game_play.h"
#include "screens/sounds.h"
#include "services/global.h"

namespace tess {

namespace {

// Sounds: the samples are made by our own synthesiser; headless runs keep just the names.
void LoadSounds(SceneBuild& build) {
    eng::Audio& audio = build.engine.audio();
    if (build.options.synthesize_sounds) {
        for (auto& clip : synthesize_sounds())
            audio.add(clip.name, std::move(clip.clip));
    }
    // Registers by name alone each clip the synthesiser did not supply, so every entry of Sounds()
    // can be found later. The check keeps a clip that already has samples from being added again.
    for (const SoundDef& sound : Sounds())
        if (!audio.find(sound.clip)) audio.add(sound.clip);
}

constexpr NodeDef kControllerNodes[] = {
    {.name = "BlockTrayManager"},
    {.name = "Global"},
};

void AddControllers(SceneBuild& build) {
    eng::SpriteRegistry& sprites = build.engine.sprites();
    eng::Audio& audio = build.engine.audio();

    GamePlay& gp = build.node("GamePlay").add<GamePlay>();
    build.controllers.gamePlay = &gp;
    gp.upcomingBlockFillMode = build.options.fill_mode;
    for (int i = 0; i < 5; ++i) {
        gp.Sp_Text.push_back(sprites.id("Sp_Text_" + std::to_string(i)));
        gp.Sp_Num.push_back(sprites.id("Sp_Num_" + std::to_string(i)));
    }
    gp.BlockImage1 = sprites.id("BlockImage1");
    gp.BlockImage2 = sprites.id("BlockImage2");
    gp.blockImage = gp.BlockImage1;
    // The dereference relies on LoadSounds having added every clip in Sounds().
    for (const SoundDef& sound : Sounds())
        gp.*(sound.member) = *audio.find(sound.clip);

    BuildNodes(build, kControllerNodes);
    BlockTrayManager& gen = build.node("BlockTrayManager").add<BlockTrayManager>();
    build.controllers.tray = &gen;
    // The list holds raw pointers while the Templates node keeps ownership, so its children must
    // outlive the tray manager's use of them.
    for (const auto& piece : build.node("Templates").children())
        gen.blockList.push_back(piece.get());
    gen.blockTransitionTime = 0.35f;
    // Has to follow the sound loop, which fills gp's clip members.
    gen.audio_clip_block_appear = gp.audio_clip_block_appear;  // the generator's own source

    build.controllers.global = &build.node("Global").add<Global>();
}

// In drawing order.
constexpr void (*kBuilders[])(SceneBuild&) = {
    LoadSounds,    BuildGameScreen,     BuildTopBar,    BuildBoardAndTray,       BuildEffects,
    BuildEndPlate, BuildPieceTemplates, AddControllers, BuildServiceControllers, BuildIntro,
};

// A name may appear twice: the tray container goes to both GamePlay and BlockTrayManager. Renaming
// a node means changing its string here too, or BuildScene ends in DesignError.
constexpr NodeBinding kNodeBindings[] = {
    {"Canvas", &GamePlay::CanvasObj},
    {"sampleBlock", &GamePlay::sampleBlock},
    {"sampleEffect", &GamePlay::sampleEffect},
    {"UI_Count_Effect", &GamePlay::UI_Count_Effect},
    {"txtScore", &GamePlay::txtScore},
    {"txtBestScore", &GamePlay::txtBestScore},
    {"txtScore_Main_Layer", &GamePlay::txtScore_Main_Layer},
    {"txtBestScore_Main_Layer", &GamePlay::txtBestScore_Main_Layer},
    {"UI_GameSave_Score", &GamePlay::UI_GameSave_Score},
    {"NextBlocks-Container", &GamePlay::UI_TrayBLock},
    {"NextBlocks-Container", &BlockTrayManager::blockContainer},
};

}  // namespace

std::span<const NodeBinding> NodeBindings() {
    return kNodeBindings;
}

// Built on the first call and kept for the process, so the returned reference stays valid.
const std::vector<const char*>& SoundClipNames() {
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
    auto missing = BindNodes(build.nodes, kNodeBindings, build.controllers);
    if (!missing.empty()) DesignError("a controller's scene reference has no object");
    // Copies the handles out of the local build; they are plain pointers and own nothing.
    return build.controllers;
}

}  // namespace tess
