#include "game/records/game_context.h"

namespace tess {

GameContext& GameContext::Attach(eng::Scene& scene, std::unique_ptr<eng::Seams> seams) {
    assert(!scene.state() && "a scene's game is attached once, before it is used");
    auto context = std::make_unique<GameContext>(std::move(seams));
    GameContext& made = *context;
    scene.set_state(std::move(context));
    return made;
}

GameContext& GameContext::MakeFor(eng::Scene& scene) {
    return Attach(scene, std::make_unique<eng::Seams>(scene.engine().main_thread()));
}

std::size_t NextInstanceSlot() {
    static std::size_t next = 0;
    return next++;
}

}  // namespace tess
