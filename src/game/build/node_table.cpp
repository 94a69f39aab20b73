/*
 * Turns NodeDef rows into scene nodes, then ties those nodes to controllers and handlers by name.
 * Every node made here is entered in the build's NodeIndex, which later rows search for their
 * parent and which the two binding passes read. Parents therefore have to be built before their
 * children, and binding has to follow both the building and the setting of the controller handles.
 * A bad name met while building is a DesignError, whereas binding logs it, collects it and carries
 * on with the remaining rows.
 */
#include "game/build/node_table.h"

#include <cassert>

#include "engine/log.h"
#include "game/play/game_play.h"
#include "game/rules/block_tray_manager.h"

namespace tess {

void NodeIndex::add(eng::Node& node) {
    // An existing entry is left in place by try_emplace, so a repeated name is nulled instead of
    // pointing at either node. Two objects called "new", for instance, make find("new") return
    // null, and a third leaves it null.
    auto [it, fresh] = nodes_.try_emplace(node.name, &node);
    if (!fresh) it->second = nullptr;
}

eng::Node* NodeIndex::find(std::string_view name) const {
    auto it = nodes_.find(name);
    return it == nodes_.end() ? nullptr : it->second;
}

void DesignError(const std::string& message) {
    eng::log_warning("scene designer: " + message);
    // A negated string literal is false, so this fails whenever asserts are compiled in; otherwise
    // the function returns and callers need a fallback.
    assert(!"the scene's tables are inconsistent; see the log");
}

eng::Node& SceneBuild::node(std::string_view name) {
    if (eng::Node* n = nodes.find(name)) return *n;
    DesignError("no single object \"" + std::string(name) + "\"");
    return engine.scene().root();
}

eng::Node& BuildNodeUnder(SceneBuild& build, eng::Node& parent, const NodeDef& def,
                          std::string name) {
    // Only the arguments decide the parent and name here; def.parent and def.name are not read.
    eng::Node& n = parent.add_child(std::move(name));
    n.size = def.size;
    n.anchored_position = {def.at.x, def.at.y, 0};
    n.pivot = def.pivot;
    n.rotation = def.rotation;
    n.local_scale = def.scale;
    if (def.image) {
        eng::SpriteId sprite = build.engine.sprites().id(def.image->sprite);
        n.image = eng::ImagePart{def.image->color, sprite, def.image->raycast};
    }
    if (def.text) {
        std::string text = def.text->key ? Text(*def.text->key) : std::string(def.text->text);
        // Chosen from the resolved text, and before that string is moved into the part below.
        const eng::FontId font = def.text->font ? def.text->font : FontFor(text);
        n.text = eng::TextPart{std::move(text), def.text->size, def.text->color, font,
                               eng::TextAlign::center};
    }
    if (def.collider) n.collider = eng::BoxCollider{};
    n.body = def.body;
    n.group_alpha = def.group_alpha;
    n.set_active(def.active);
    // Inactive nodes are indexed as well, so hidden objects can still be bound.
    build.nodes.add(n);
    return n;
}

eng::Node& BuildNode(SceneBuild& build, const NodeDef& def) {
    eng::Node& parent = def.parent.empty() ? build.engine.scene().root() : build.node(def.parent);
    return BuildNodeUnder(build, parent, def, std::string(def.name));
}

void BuildNodes(SceneBuild& build, std::span<const NodeDef> defs) {
    for (const NodeDef& def : defs)
        BuildNode(build, def);
}

void BuildNodesUnder(SceneBuild& build, eng::Node& under, std::span<const NodeDef> defs) {
    // Kept apart from the shared index, where names repeated by alike popups resolve to null. The
    // keys are views into the rows' names.
    std::map<std::string_view, eng::Node*> made;
    for (const NodeDef& def : defs) {
        eng::Node* parent = &under;
        if (!def.parent.empty()) {
            auto it = made.find(def.parent);
            if (it == made.end()) {
                DesignError("\"" + std::string(def.parent) + "\" is not built before \"" +
                            std::string(def.name) + "\" under \"" + under.name + "\"");
                // The skipped row never enters the map, so rows naming it as parent are reported
                // and skipped too.
                continue;
            }
            parent = it->second;
        }
        made[def.name] = &BuildNodeUnder(build, *parent, def, std::string(def.name));
    }
}

namespace {
// Who holds a member of each kind: a controller, or a part of the game controller.
GamePlay& Holder(const SceneHandles& c, eng::Node* GamePlay::*) {
    // The unnamed argument's type alone picks the overload; the handle must already be set.
    return *c.gamePlay;
}
BlockTrayManager& Holder(const SceneHandles& c, eng::Node* BlockTrayManager::*) {
    return *c.tray;
}
Hand& Holder(const SceneHandles& c, eng::Node* Hand::*) {
    return c.gamePlay->hand;
}
Scoring& Holder(const SceneHandles& c, eng::Node* Scoring::*) {
    return c.gamePlay->scoring;
}
BoardCells& Holder(const SceneHandles& c, eng::Node* BoardCells::*) {
    return c.gamePlay->cells;
}
ScreenFlow& Holder(const SceneHandles& c, eng::Node* ScreenFlow::*) {
    return c.gamePlay->screens;
}
Popups& Holder(const SceneHandles& c, eng::Node* Popups::*) {
    return c.gamePlay->popups;
}
GameOver& Holder(const SceneHandles& c, eng::Node* GameOver::*) {
    return c.gamePlay->gameOver;
}
TrayPlay& Holder(const SceneHandles& c, eng::Node* TrayPlay::*) {
    return c.gamePlay->trayPlay;
}
}  // namespace

eng::Node*& BoundMember(const SceneHandles& controllers, const NodeBinding& binding) {
    // The explicit reference return type lets callers assign to the member itself, not to a copy
    // of the pointer. Each member kind in the variant needs its own Holder overload.
    return std::visit(
        [&](auto member) -> eng::Node*& { return Holder(controllers, member).*member; },
        binding.member);
}

std::vector<std::string_view> BindNodes(const NodeIndex& nodes,
                                        std::span<const NodeBinding> bindings,
                                        const SceneHandles& controllers) {
    std::vector<std::string_view> missing;
    for (const NodeBinding& b : bindings) {
        eng::Node* node = nodes.find(b.node);
        if (!node) {
            eng::log_warning("scene designer: no single object \"" + std::string(b.node) +
                             "\" for a controller's reference");
            missing.push_back(b.node);
            // The member keeps the value it had.
            continue;
        }
        BoundMember(controllers, b) = node;
    }
    return missing;
}

std::vector<std::string_view> BindButtons(const NodeIndex& nodes,
                                          std::span<const ButtonBinding> bindings,
                                          GamePlay& controller) {
    std::vector<std::string_view> missing;
    for (const ButtonBinding& b : bindings) {
        eng::Node* node = nodes.find(b.node);
        if (!node || !node->image || !node->image->raycast_target) {
            eng::log_warning("scene designer: no single object \"" + std::string(b.node) +
                             (node ? "\" that catches presses" : "\"") + " for a button");
            missing.push_back(b.node);
            continue;
        }
        // The handler is copied into the closure because the click comes long after the loop's row
        // reference has ended.
        node->button = eng::ButtonPart{
            .on_click = controller.guard([&controller, h = b.handler] { (controller.*h)(); })};
    }
    return missing;
}

}  // namespace tess
