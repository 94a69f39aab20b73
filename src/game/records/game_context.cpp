/*
 * Creates a scene's context and, as scenes change, moves controller pointers between the context
 * and the statics SceneInstance reads.
 */
#include "game/records/game_context.h"

namespace tess {

GameContext& GameContext::Attach(eng::Scene& scene, std::unique_ptr<eng::Seams> seams) {
    assert(!scene.state() && "a scene's game is attached once, before it is used");
    auto context = std::make_unique<GameContext>(std::move(seams));
    // Taken before the move, which empties the unique_ptr.
    GameContext& made = *context;
    scene.set_state(std::move(context));
    return made;
}

GameContext& GameContext::MakeFor(eng::Scene& scene) {
    return Attach(scene, std::make_unique<eng::Seams>(scene.engine().main_thread()));
}

namespace {
// Each controller type's pointer, in the order the types were numbered.
struct InstanceTable {
    std::array<void**, GameContext::kInstanceSlots> pointers{};
    std::size_t count = 0;
};
// A function-local static, so the table exists whichever source file's static initialiser
// registers first.
InstanceTable& Instances() {
    static InstanceTable table;
    return table;
}
}  // namespace

// The returned index addresses both this table and each context's instances_.
std::size_t GameContext::RegisterInstance(void** current) {
    InstanceTable& t = Instances();
    assert(t.count < kInstanceSlots && "more controller types than instance slots");
    t.pointers[t.count] = current;
    return t.count++;
}

void GameContext::enter() {
    const InstanceTable& t = Instances();
    for (std::size_t i = 0; i < t.count; ++i)
        *t.pointers[i] = instances_[i];
}

void GameContext::leave() {
    const InstanceTable& t = Instances();
    for (std::size_t i = 0; i < t.count; ++i) {
        // Saved before it is cleared; the cleared pointer keeps the next scene from seeing this
        // one's controllers.
        instances_[i] = *t.pointers[i];
        *t.pointers[i] = nullptr;
    }
}

}  // namespace tess
