#include "bot/autoplay.h"

#include <array>
#include <optional>

#include "game/play/game_play.h"
#include "game/records/entity.h"
#include "game/rules/block.h"
#include "game/rules/board_rules.h"
#include "seams/ads.h"

namespace tess {

Autoplayer::Autoplayer(eng::Engine& engine, SceneHandles scene, double dt)
    : engine_(engine), scene_(scene), dt_(dt) {}

void Autoplayer::Step(int frames) {
    for (int i = 0; i < frames; ++i)
        engine_.step(dt_);
}

bool Autoplayer::GameOver() const {
    return scene_.gamePlay->gameOver.GameOverCount > game_over_seen_;
}

eng::Vec2 Autoplayer::ToScreen(eng::Vec3 world) const {
    return engine_.scene().world_to_screen(world.xy());
}

void Autoplayer::WaitUntilReady(double max_seconds) {
    GamePlay& gp = *scene_.gamePlay;
    for (double t = 0; t < max_seconds; t += dt_) {
        bool placing = gp.Placing() > 0;
        bool dealt = false;
        for (eng::Node* p : gp.TrayPieces())
            dealt = dealt || !p->destroy_pending();
        if (GameOver() ||
            (!placing && dealt && engine_.tweens().idle() && engine_.fly_offs().idle()))
            return;
        Step();
    }
}

std::optional<PlannedMove> Autoplayer::Choose() const {
    BlockManager* board = scene_.board;
    std::array<std::array<bool, 8>, 8> filled{};
    for (const auto& c : board->BlockList)
        if (c->rowId >= 0 && c->rowId < 8 && c->columnId >= 0 && c->columnId < 8)
            filled[static_cast<std::size_t>(c->rowId)][static_cast<std::size_t>(c->columnId)] =
                c->isFilled;

    std::optional<PlannedMove> best;
    eng::Node* trayNode = scene_.gamePlay->TrayContainer();
    for (int s = 0; trayNode && s < trayNode->child_count(); ++s) {
        eng::Node* piece = trayNode->child(s)->first_child();
        const Block* b = piece && !piece->destroy_pending() ? BlockOf(piece) : nullptr;
        if (!b || !b->able) continue;
        const auto& offsets = b->ObjectDetails.objectBlocksids;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                if (!ShapeFitsAt(offsets, r, c)) continue;
                auto grid = filled;
                for (const auto& o : offsets)
                    grid[static_cast<std::size_t>(r + o.rowID)]
                        [static_cast<std::size_t>(c + o.columnId)] = true;
                int lines = 0;
                for (std::size_t i = 0; i < 8; ++i) {
                    bool row = true, col = true;
                    for (std::size_t j = 0; j < 8; ++j) {
                        row = row && grid[i][j];
                        col = col && grid[j][i];
                    }
                    lines += row + col;
                }
                if (!best || lines > best->lines) best = PlannedMove{s, r, c, lines};
            }
    }
    return best;
}

std::optional<eng::Vec2> Autoplayer::DragOver(const PlannedMove& move) {
    GamePlay& gp = *scene_.gamePlay;
    eng::Node* slot = gp.TrayContainer()->child(move.slot);
    const BlockData* target = FindCell(move.row, move.column);
    if (!slot || !target || !target->block) return std::nullopt;

    eng::Vec2 press = ToScreen(slot->world_position());
    engine_.input().pointer_down(press);
    Step();
    eng::Node* piece = gp.hand.SelectedObject.get();
    const Block* b = BlockOf(piece);
    if (!b || !b->ObjectDetails.ColliderObject) {
        engine_.input().pointer_up(press);
        Step();
        return std::nullopt;
    }
    // Start the drag, then read where the anchor sits relative to the finger.
    eng::Vec2 finger = press;
    finger.y -= 2 * engine_.input().drag_threshold_px;
    engine_.input().pointer_move(finger);
    Step();
    eng::Vec2 fingerWorld = engine_.scene().screen_to_world(finger);
    eng::Vec3 anchor = b->ObjectDetails.ColliderObject->world_position();
    eng::Vec2 offset{anchor.x - fingerWorld.x, anchor.y - fingerWorld.y};
    eng::Vec3 cell = target->block->world_position();
    eng::Vec2 goal = ToScreen({cell.x - offset.x, cell.y - offset.y, 0});

    // A few drag steps toward the goal, as a hand would.
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i) {
        float t = static_cast<float>(i) / kSteps;
        engine_.input().pointer_move(
            {finger.x + (goal.x - finger.x) * t, finger.y + (goal.y - finger.y) * t});
        Step();
    }
    return goal;
}

bool Autoplayer::Hold(const PlannedMove& move) {
    return DragOver(move).has_value();
}

bool Autoplayer::Perform(const PlannedMove& move) {
    auto goal = DragOver(move);
    if (!goal) return false;
    engine_.input().pointer_up(*goal);
    Step();
    for (int guard = 0; guard < 100000 && scene_.gamePlay->Placing() > 0; ++guard)
        Step();
    return true;
}

namespace {
const eng::Node* FirstButton(const eng::Node& node) {
    if (node.button && node.active_in_hierarchy()) return &node;
    for (const auto& c : node.children())
        if (const eng::Node* b = FirstButton(*c)) return b;
    return nullptr;
}
}  // namespace

bool Autoplayer::Press(const eng::Node& node) {
    const eng::Node* button = FirstButton(node);
    if (!button) return false;
    eng::Vec2 at = ToScreen(button->world_position());
    engine_.input().pointer_down(at);
    Step();
    engine_.input().pointer_up(at);
    Step();
    return true;
}

bool Autoplayer::AtEndScreen() const {
    return Entity::IsGameEnd && !Entity::IsPlaying && !Entity::IsSelectingReward &&
           !scene_.gamePlay->CountingUpScore() && !scene_.gamePlay->GameOverRunning();
}

bool Autoplayer::StartGame() {
    GamePlay& gp = *scene_.gamePlay;
    // The start button answers once its screen is in: it has turned back to upright.
    if (!StepUntil([&] { return gp.screens.UI_Button_start->rotation == 0 && !Entity::IsPlaying; },
                   10))
        return false;
    // While a game waits to go on, the new game's pill stands in for the start button and asks
    // first; the bot gives the waiting game up.
    const bool waits = gp.screens.GameWaits();
    if (!Press(waits ? *gp.screens.UI_Button_new_game : *gp.screens.UI_Button_start)) return false;
    if (Entity::IsNewGamePop) {
        eng::Node& pop = *gp.popups.UI_pop_newgame;
        StepUntil([&] { return pop.find_child("in_layer")->local_scale.x >= 1; }, 2);
        Step();
        const eng::Node* yes = pop.find_descendant("btn_newgame_yes");
        if (!yes || !Press(*yes)) return false;
        StepUntil([&] { return !pop.active_self(); }, 2);
    }
    if (Entity::IsRateUs) {
        // The popup stands in for the start; its "later" starts the game when it has closed.
        StepUntil(
            [&] { return gp.popups.UI_pop_rateus->find_child("in_layer")->local_scale.x >= 1; }, 2);
        Step();
        const eng::Node* later = gp.popups.UI_pop_rateus->find_descendant("btn_later");
        if (later) Press(*later);
        if (Entity::IsRateUs) gp.CloseRateUsPop();
    }
    return StepUntil([&] { return Entity::IsPlaying; }, 2);
}

bool Autoplayer::TakeContinue(bool& pressed) {
    GamePlay& gp = *scene_.gamePlay;
    // Only the recording client lets the bot act as the player on an ad that shows; with any
    // other it presses only while the game has no ad to show.
    auto* ads = dynamic_cast<eng::RecordingAdClient*>(&seams().ads());
    using Format = eng::RecordingAdClient::Format;
    const auto loaded = [&] { return gp.gameOver.RewardedAdLoaded(); };
    const auto showing = [&] {
        auto live = ads ? ads->live(Format::rewarded) : std::nullopt;
        return live && live->showing;
    };
    const auto offered = [&] {
        return Entity::IsSelectingReward && gp.gameOver.UI_GameOver_Btn->active_in_hierarchy();
    };
    // Not loaded: the press says so and asks for one while the countdown goes on; the next press,
    // once one has loaded, shows it. An offer that runs out meanwhile has ended the game.
    for (int attempt = 0; attempt < 3 && !showing(); ++attempt) {
        if (!offered() || (!ads && loaded())) return false;
        Press(*gp.gameOver.UI_GameOver_Btn);
        pressed = true;
        if (StepUntil(showing, 1)) break;
        StepUntil([&] { return loaded() || !offered(); }, 8);
    }
    if (!showing()) return false;
    // Watched to the end: the reward is earned, then the player closes the ad.
    ads->earn_reward();
    Step();
    ads->close(Format::rewarded);
    Step();
    // The exchange closes the popup and deals pieces that fit.
    return StepUntil([&] { return !Entity::IsSelectingReward && !gp.ExchangingTray(); }, 5);
}

GameResult Autoplayer::PlayGame(int max_moves) {
    GamePlay& gp = *scene_.gamePlay;
    game_over_seen_ = gp.gameOver.GameOverCount;
    GameResult result;
    // A game already under way (a test's own start) is played as it is.
    if (!Entity::IsPlaying && !StartGame()) return result;
    WaitUntilReady();
    while (result.moves < max_moves) {
        if (GameOver()) {
            // An offer shows 1.3 s in; without one the sequence goes on to the end screen.
            StepUntil(
                [&] {
                    return !Entity::IsSelectingReward ||
                           gp.gameOver.UI_GameOver_All_Btn->active_in_hierarchy();
                },
                5);
            if (Entity::IsSelectingReward &&
                gp.gameOver.UI_GameOver_All_Btn->active_in_hierarchy()) {
                StepUntil([&] { return gp.gameOver.UI_GameOver_Title->local_scale.x >= 1; }, 1);
                bool pressed = false;
                if (accept_continue && TakeContinue(pressed)) {
                    ++result.continues;
                    game_over_seen_ = gp.gameOver.GameOverCount;
                    WaitUntilReady();
                    continue;
                }
                // Having asked for the continue, the bot never declines it: with no ad to show the
                // offer runs out by itself (a countdown that stood still would leave the game
                // here).
                const auto stands = [&] {
                    return Entity::IsSelectingReward &&
                           gp.gameOver.UI_GameOver_All_Btn->active_in_hierarchy();
                };
                if (pressed)
                    StepUntil([&] { return !stands(); }, 8);
                else if (stands())
                    Press(*gp.gameOver.UI_GameOver_All_Btn);  // "No thanks"
            }
            break;
        }
        auto move = Choose();
        if (!move) {
            // Nothing fits: the out-of-moves test has started the game over.
            StepUntil([&] { return GameOver(); }, 1);
            if (!GameOver()) break;
            continue;
        }
        int before = gp.scoring.TotalMoves;
        if (!Perform(*move)) break;
        if (gp.scoring.TotalMoves == before) break;  // the drop did not land; stop rather than spin
        ++result.moves;
        result.lines += move->lines;
        WaitUntilReady();
    }
    // Let the end screen count the score up and store it (a game stopped by max_moves goes on).
    if (GameOver()) StepUntil([&] { return AtEndScreen(); }, 600);
    result.score = gp.scoring.Score;
    return result;
}

}  // namespace tess
