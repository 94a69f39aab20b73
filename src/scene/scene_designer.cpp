#include "scene/scene_designer.h"

#include <string>

#include "board/block.h"
#include "platform/log.h"
#include "scene/piece_table.h"
#include "scene/service_controllers.h"
#include "scene/sound_synth.h"
#include "screens/effects.h"
#include "screens/game_play.h"
#include "services/global.h"

namespace tess {

namespace {

eng::Node& Image(eng::Node& parent, std::string name, eng::SpriteId sprite, eng::Vec2 size,
                 eng::Vec2 pos, eng::Color color = {1, 1, 1, 1}, bool raycast = false) {
    eng::Node& n = parent.add_child(std::move(name));
    n.size = size;
    n.anchored_position = {pos.x, pos.y, 0};
    n.image = eng::ImagePart{color, sprite, raycast};
    return n;
}

eng::Node& Label(eng::Node& parent, std::string name, std::string text, float font_size,
                 eng::Vec2 size, eng::Vec2 pos, eng::Color color, eng::FontId font = 0) {
    eng::Node& n = parent.add_child(std::move(name));
    n.size = size;
    n.anchored_position = {pos.x, pos.y, 0};
    n.text = eng::TextPart{std::move(text), font_size, color, font, eng::TextAlign::center};
    return n;
}

eng::Node& Zone(eng::Node& parent, std::string name, eng::Vec2 size, eng::Vec2 pos) {
    eng::Node& n = parent.add_child(std::move(name));
    n.size = size;
    n.anchored_position = {pos.x, pos.y, 0};
    n.collider = eng::BoxCollider{};
    return n;
}

// One piece template: root (Block, sorting layer) > blocksContainer > one image per block.
eng::Node& BuildPiece(eng::Engine& engine, eng::Node& holder, int kind, const PieceKind& def) {
    const int rows = static_cast<int>(def.rows.size());
    int cols = 0;
    for (auto r : def.rows)
        cols = std::max(cols, static_cast<int>(r.size()));
    const float P = Layout::kPiecePitch;

    eng::Node& root =
        holder.add_child("Piece_" + std::to_string(kind) + "_" + std::string(def.name));
    root.size = {cols * P, rows * P};
    root.sorting = eng::SortOverride{false, 10};
    eng::Node& container = root.add_child("blocksContainer");
    container.size = root.size;
    container.local_scale = {Layout::kTrayContainerScale, Layout::kTrayContainerScale, 1};

    eng::SpriteId sprite = engine.sprites().id("piece_" + std::to_string(def.tone));
    std::vector<BlockShapeDetails> offsets;
    eng::Node* anchor = nullptr;
    int anchorRow = 0, anchorCol = 0, index = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < static_cast<int>(def.rows[static_cast<std::size_t>(r)].size()); ++c) {
            if (def.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] != '#') continue;
            eng::Vec2 pos{(c - (cols - 1) / 2.0f) * P, -(r - (rows - 1) / 2.0f) * P};
            eng::Node& img = Image(container, "b" + std::to_string(index++), sprite, {P, P}, pos);
            if (!anchor) {
                anchor = &img;
                anchorRow = r;
                anchorCol = c;
            }
            offsets.push_back({r - anchorRow, c - anchorCol});
        }

    Block& block = root.add<Block>();
    block.ObjectDetails = BlockShape(kind, static_cast<int>(offsets.size()), rows, cols, offsets,
                                     anchor, {1, 1, 1, 1});
    block.blockProbability = def.weight;
    block.thisBlockColorName = static_cast<BlockColorName>(def.tone % 6);
    return root;
}

}  // namespace

const std::vector<const char*>& SoundClipNames() {
    static const std::vector<const char*> names = {
        "audio_clip_button",
        "audio_clip_block_appear",
        "audio_clip_block_lay",
        "audio_clip_block_remove1",
        "audio_clip_block_remove_effect1",
        "audio_clip_block_remove_effect2",
        "audio_clip_block_remove_effect3",
        "audio_clip_block_remove_effect4",
        "audio_clip_block_remove_effect5",
        "audio_clip_score",
        "audio_clip_game_over",
        "audio_clip_new_record",
        "audio_clip_new_mark1",
        "audio_clip_new_mark2",
        "audio_clip_popup_small",
        "audio_clip_wood1",
        "audio_clip_wood2",
        "audio_clip_leather",
    };
    return names;
}

SceneHandles BuildScene(eng::Engine& engine, const SceneOptions& options) {
    eng::Scene& scene = engine.scene();
    eng::SpriteRegistry& sprites = engine.sprites();
    eng::Audio& audio = engine.audio();
    eng::Node& canvas = scene.root();
    SceneHandles h;

    // Sounds: the samples are made by our own synthesiser; headless runs keep just the names.
    if (options.synthesize_sounds) {
        for (auto& clip : synthesize_sounds())
            audio.add(clip.name, std::move(clip.clip));
    }
    for (const char* name : SoundClipNames())
        if (!audio.find(name)) audio.add(name);

    Image(canvas, "Background", sprites.id("background"), {720, 1560}, {0, 0});

    // The game controller and its screen.
    eng::Node& gameRoot = canvas.add_child("GamePlay");
    gameRoot.size = {720, 1280};
    // Transparent, so presses anywhere on the game screen reach the controller.
    gameRoot.image = eng::ImagePart{{1, 1, 1, 0}, 0, true};

    eng::Node& boardNode = Image(gameRoot, "Board", sprites.id("board"),
                                 {Layout::kBoardSize, Layout::kBoardSize}, Layout::kBoardCentre);
    const eng::SpriteId cellSprite = sprites.id("BlockImage1");
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            eng::Vec2 pos{(c - 3.5f) * Layout::kCellPitch, (3.5f - r) * Layout::kCellPitch};
            eng::Node& cell =
                Image(boardNode, "Block_" + std::to_string(r) + "_" + std::to_string(c), cellSprite,
                      {Layout::kCellPitch, Layout::kCellPitch}, pos, {0, 0, 0, 0});
            cell.collider = eng::BoxCollider{};
        }
    BlockManager& board = boardNode.add<BlockManager>();
    h.board = &board;

    eng::Node& content = gameRoot.add_child("GamePlay-Content");
    content.size = {720, 1280};

    // Top bar: score and best score plates.
    eng::SpriteId plate = sprites.id("plate");
    const eng::Color cream{1.0f, 0.95f, 0.84f, 1};
    const eng::Color caption{0.98f, 0.86f, 0.62f, 1};
    eng::Node& wtScore = Image(content, "UI_WT_score", plate, {210, 96}, {-170, Layout::kTopBarY});
    Label(wtScore, "caption", "SCORE", 20, {200, 24}, {0, 26}, caption);
    eng::Node& txtScore = Label(wtScore, "txtScore", "0", 44, {200, 56}, {0, -10}, cream);
    eng::Node& wtBest = Image(content, "UI_WT_best", plate, {210, 96}, {170, Layout::kTopBarY});
    Label(wtBest, "caption", "BEST", 20, {200, 24}, {0, 26}, caption);
    eng::Node& txtBest = Label(wtBest, "txtBestScore", "0", 44, {200, 56}, {0, -10}, cream);

    // The tray: a shelf that stays, and the container of three slots that slides.
    Image(content, "TrayShelf", sprites.id("tray_panel"), {720, 240}, {0, Layout::kTrayY});
    eng::Node& tray = content.add_child("NextBlocks-Container");
    tray.size = {720, 240};
    tray.anchored_position = {0, Layout::kTrayY, 0};
    for (int s = 0; s < 3; ++s) {
        // The slot catches the press; the piece's own images never do.
        Image(tray, "objcontainer_" + std::to_string(s), 0, {Layout::kSlotSpacing, 240},
              {(s - 1) * Layout::kSlotSpacing, 0}, {1, 1, 1, 0}, true);
    }

    // Dragging the finger into these sends the piece home.
    Zone(content, "DragCancel_Top", {720, 240}, {0, 540});
    Zone(content, "DragCancel_Bottom", {720, 220}, {0, -560});

    // Effects draw above the board and the tray.
    eng::Node& effects = content.add_child("EffectLayer");
    effects.size = {Layout::kBoardSize, Layout::kBoardSize};
    effects.anchored_position = {Layout::kBoardCentre.x, Layout::kBoardCentre.y, 0};
    eng::Node& sampleBlock =
        Image(effects, "sampleBlock", cellSprite, {Layout::kCellPitch, Layout::kCellPitch}, {0, 0});
    sampleBlock.body =
        eng::RigidBody{.kinematic = true, .gravity_scale = 3.0f, .mass = 1, .inertia = 0.5f};
    sampleBlock.set_active(false);  // templates wait hidden; their effect runs on each copy
    sampleBlock.add<DestroyBlock>();
    eng::Node& sampleEffect = Image(effects, "sampleEffect", 0, {480, 140}, {0, 100});
    sampleEffect.body =
        eng::RigidBody{.kinematic = true, .gravity_scale = 1.6f, .mass = 1, .inertia = 0.6f};
    sampleEffect.set_active(false);
    sampleEffect.add<DestoryText>();
    eng::Node& countEffect = Image(effects, "UI_Count_Effect", 0, {220, 140}, {0, -10});
    countEffect.set_active(false);

    // The end-of-game plate over the board, with the labels the end-screen count-up fills.
    // (The home and end screens' own panels come later; until then this plate stands in.)
    eng::Node& mainLayer = Image(content, "MainLayer", plate, {460, 230}, Layout::kBoardCentre);
    Label(mainLayer, "caption", "GAME OVER", 34, {440, 44}, {0, 72}, caption);
    eng::Node& txtScoreMain =
        Label(mainLayer, "txtScore_Main_Layer", "0", 72, {440, 84}, {0, 8}, cream);
    Label(mainLayer, "bestCaption", "BEST", 24, {120, 30}, {-50, -66}, caption);
    eng::Node& txtBestMain =
        Label(mainLayer, "txtBestScore_Main_Layer", "0", 30, {160, 36}, {40, -66}, cream);
    eng::Node& saveScore = Label(mainLayer, "UI_GameSave_Score", "0", 40, {300, 60}, {0, 0}, cream);
    saveScore.set_active(false);  // the cloud-save popup's label; the popup comes later
    mainLayer.set_active(false);

    // Piece templates, kept out of sight.
    eng::Node& templates = canvas.add_child("Templates");
    templates.set_active(false);
    std::vector<eng::Node*> blockList;
    const auto& kinds = PieceKinds();
    for (std::size_t k = 0; k < kinds.size(); ++k)
        blockList.push_back(&BuildPiece(engine, templates, static_cast<int>(k), kinds[k]));

    // Controllers.
    GamePlay& gp = gameRoot.add<GamePlay>();
    h.gamePlay = &gp;
    gp.upcomingBlockFillMode = options.fill_mode;
    gp.CanvasObj = &canvas;
    gp.sampleBlock = &sampleBlock;
    gp.sampleEffect = &sampleEffect;
    for (int i = 0; i < 5; ++i) {
        gp.Sp_Text.push_back(sprites.id("Sp_Text_" + std::to_string(i)));
        gp.Sp_Num.push_back(sprites.id("Sp_Num_" + std::to_string(i)));
    }
    gp.UI_Count_Effect = &countEffect;
    gp.txtScore = &txtScore;
    gp.txtBestScore = &txtBest;
    gp.txtScore_Main_Layer = &txtScoreMain;
    gp.txtBestScore_Main_Layer = &txtBestMain;
    gp.UI_GameSave_Score = &saveScore;
    gp.UI_GameOver_Plate = &mainLayer;
    gp.UI_TrayBLock = &tray;
    gp.BlockImage1 = cellSprite;
    gp.BlockImage2 = sprites.id("BlockImage2");
    gp.blockImage = cellSprite;
    auto clip = [&audio](const char* name) { return *audio.find(name); };
    gp.audio_clip_button = clip("audio_clip_button");
    gp.audio_clip_block_appear = clip("audio_clip_block_appear");
    gp.audio_clip_block_lay = clip("audio_clip_block_lay");
    gp.audio_clip_block_remove1 = clip("audio_clip_block_remove1");
    gp.audio_clip_block_remove_effect1 = clip("audio_clip_block_remove_effect1");
    gp.audio_clip_block_remove_effect2 = clip("audio_clip_block_remove_effect2");
    gp.audio_clip_block_remove_effect3 = clip("audio_clip_block_remove_effect3");
    gp.audio_clip_block_remove_effect4 = clip("audio_clip_block_remove_effect4");
    gp.audio_clip_block_remove_effect5 = clip("audio_clip_block_remove_effect5");
    gp.audio_clip_score = clip("audio_clip_score");
    gp.audio_clip_game_over = clip("audio_clip_game_over");
    gp.audio_clip_new_record = clip("audio_clip_new_record");
    gp.audio_clip_new_mark1 = clip("audio_clip_new_mark1");
    gp.audio_clip_new_mark2 = clip("audio_clip_new_mark2");
    gp.audio_clip_popup_small = clip("audio_clip_popup_small");
    gp.audio_clip_wood1 = clip("audio_clip_wood1");
    gp.audio_clip_wood2 = clip("audio_clip_wood2");
    gp.audio_clip_leather = clip("audio_clip_leather");

    eng::Node& trayNode = canvas.add_child("BlockTrayManager");
    BlockTrayManager& gen = trayNode.add<BlockTrayManager>();
    h.tray = &gen;
    gen.blockContainer = &tray;
    gen.blockList = blockList;
    gen.blockTransitionTime = 0.35f;
    gen.audio_clip_block_appear = clip("audio_clip_block_appear");

    eng::Node& globalNode = canvas.add_child("Global");
    h.global = &globalNode.add<Global>();
    BuildServiceControllers(canvas, gp);

    if (options.intro) {
        eng::Node& intro =
            Image(canvas, "Intro", sprites.id("intro_bg"), {720, 1560}, {0, 0}, {1, 1, 1, 1}, true);
        intro.group_alpha = 1;
        Image(intro, "logo", sprites.id("title_logo"), {600, 220}, {0, 160});
        Image(intro, "bar_bg", sprites.id("intro_bar_bg"), {420, 36}, {0, -260});
        eng::Node& bar = Image(intro, "bar", sprites.id("intro_bar"), {408, 24}, {-204, -260});
        bar.pivot = {0, 0.5f};  // fills from its left edge
        bar.local_scale = {0, 1, 1};
        intro.add<Intro>();
    }
    return h;
}

}  // namespace tess
