#pragma once
// Scene objects from tables. A builder (one per screen or popup) lists its objects as rows of
// NodeDef, in drawing order, parents before children; `BuildNodes` makes them. Controllers and the
// game controller's parts get their scene references by name through one table of NodeBinding
// rows, and buttons their handlers through one table of ButtonBinding rows, both checked when the
// scene is built.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/engine.h"
#include "game/build/scene_designer.h"
#include "game/text/texts.h"

namespace tess {

struct ImageDef {
    std::string_view sprite{};  // by name; empty: none (a plain colour, or an invisible catch area)
    eng::Color color{1, 1, 1, 1};
    bool raycast = false;  // catches presses
};

struct TextDef {
    std::string_view text{};
    float size = 40;
    eng::Color color{1, 1, 1, 1};
    eng::FontId font = 0;    // 0: the face for the text (the Korean one for Hangul)
    std::optional<T> key{};  // the table's text in the scene's language, in place of `text`
};

struct NodeDef {
    std::string_view name{};
    std::string_view parent{};  // an object built before this one; empty: the canvas
    eng::Vec2 size{100, 100};
    eng::Vec2 at{0, 0};  // anchored position
    eng::Vec2 pivot{0.5f, 0.5f};
    float rotation = 0;  // degrees
    eng::Vec3 scale{1, 1, 1};
    std::optional<ImageDef> image{};
    std::optional<TextDef> text{};
    bool collider = false;
    std::optional<eng::RigidBody> body{};
    std::optional<float> group_alpha{};
    bool active = true;
};

// Every object the designer built, by name. A name given to two objects (the plates' captions)
// is neither a parent nor a binding.
class NodeIndex {
  public:
    void add(eng::Node& node);
    eng::Node* find(std::string_view name) const;  // null when missing or given twice

  private:
    std::map<std::string, eng::Node*, std::less<>> nodes_;  // null: given twice
};

// What the builders share while the scene is made.
struct SceneBuild {
    eng::Engine& engine;
    const SceneOptions& options;
    SceneHandles controllers{};
    NodeIndex nodes{};

    // An object an earlier builder made (the canvas, after a design error).
    eng::Node& node(std::string_view name);
};

// A mistake in the scene's own tables: logged, and fatal where asserts are on.
void DesignError(const std::string& message);

// One object under the row's parent, found by name.
eng::Node& BuildNode(SceneBuild& build, const NodeDef& def);
void BuildNodes(SceneBuild& build, std::span<const NodeDef> defs);
// The same for the rows of one of several alike objects (a popup): rows without a parent go
// under `under`, the others under objects of their own table, looked up among those it built.
void BuildNodesUnder(SceneBuild& build, eng::Node& under, std::span<const NodeDef> defs);
// A row repeated by a loop (cells, slots, a piece's blocks): the parent and name are the loop's.
eng::Node& BuildNodeUnder(SceneBuild& build, eng::Node& parent, const NodeDef& def,
                          std::string name);

class BoardCells;
class GameOver;
class Hand;
class Popups;
class Scoring;
class ScreenFlow;
class TrayPlay;

// A controller's scene reference, set to the object of that name: a member of the tray's
// generator, of the game controller, or of one of the game controller's parts.
struct NodeBinding {
    std::string_view node;
    std::variant<eng::Node * GamePlay::*, eng::Node * BlockTrayManager::*, eng::Node * Hand::*,
                 eng::Node * Scoring::*, eng::Node * BoardCells::*, eng::Node * ScreenFlow::*,
                 eng::Node * Popups::*, eng::Node * GameOver::*, eng::Node * TrayPlay::*>
        member;
};

// The member a binding sets, in these controllers.
eng::Node*& BoundMember(const SceneHandles& controllers, const NodeBinding& binding);

// Sets every member; returns the names that no single object answers (each one logged).
std::vector<std::string_view> BindNodes(const NodeIndex& nodes,
                                        std::span<const NodeBinding> bindings,
                                        const SceneHandles& controllers);

// A button: the object of that name calls the game controller's handler when it is clicked.
struct ButtonBinding {
    std::string_view node;
    void (GamePlay::*handler)();
};

// Makes each named object a button that calls its handler (nothing once the controller is gone).
// Returns the names that no single object answers, or whose object has no image that catches
// presses (each one logged).
std::vector<std::string_view> BindButtons(const NodeIndex& nodes,
                                          std::span<const ButtonBinding> bindings,
                                          GamePlay& controller);

}  // namespace tess
