#pragma once
// The scene: owns every node, maps canvas to world to screen, answers probes, and runs the
// behaviours' lifecycle calls.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/behaviour.h"
#include "engine/node.h"

namespace eng {

class Engine;

// One node in drawing order, with what drawing needs from its ancestors.
struct DrawEntry {
    Node* node;
    Affine world;  // node local -> world
    float alpha;   // product of the canvas-group alphas above and on it
};

struct CanvasSettings {
    Vec2 reference{720, 1280};
    float match_height = 1;   // 0 matches width, 1 matches height
    float world_height = 10;  // the orthographic camera shows this many world units
};

// What a game keeps with its scene (its flags, its controllers' instances, its outside
// clients): made by the game, owned by the scene, and gone with it, after its nodes.
class SceneState {
  public:
    virtual ~SceneState() = default;

  private:
    friend class Engine;
    // As it becomes the current engine's scene's state, and as it stops being that (before it
    // goes, if it goes while current).
    virtual void enter() {}
    virtual void leave() {}
};

// A text that may show before long (a toast's), in a node `box_width` canvas units wide: a
// renderer may make it between frames, so the frame that first shows it has nothing to make.
struct ExpectedText {
    TextPart text;
    float box_width = 0;
};

class Scene {
  public:
    explicit Scene(Engine& engine);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // One level of the drawing-order walk: the children still to visit.
    struct OrderLevel {
        const std::unique_ptr<Node>* next;
        const std::unique_ptr<Node>* end;
    };

    Engine& engine() const { return *engine_; }
    Node& root() { return *root_; }  // the canvas

    Node& create(std::string name, Node* parent = nullptr);
    // A copy of the template's subtree, behaviours included, under `parent` (the template's own
    // parent when null), keeping the template's local values and active flags.
    Node& instantiate(const Node& tmpl, Node* parent = nullptr);
    void destroy(Node& node);
    void flush_destroyed();  // end of frame

    // First active node of that name, depth first in sibling order.
    Node* find(std::string_view name);

    // Canvas, world and screen.
    void set_screen_size(int width_px, int height_px);
    Vec2 screen_size() const { return screen_; }
    CanvasSettings& canvas() { return canvas_; }
    void apply_canvas();  // after changing canvas settings
    Vec2 screen_to_world(Vec2 px) const;
    Vec2 world_to_screen(Vec2 world) const;
    float world_per_canvas_unit() const;

    // Point probes.
    Node* probe_collider(Vec2 world) const;  // the topmost collider at a world point
    // The same for several points at once, in one pass over the colliders: hits[i] for
    // points[i]. Answers what probing each point in turn would, when nothing changes between.
    void probe_colliders(std::span<const Vec2> points, std::span<Node*> hits) const;
    Node* raycast_ui(Vec2 world) const;  // the topmost raycast-target image at a world point

    // Drawing order: hierarchy order, then subtrees with an enabled sorting override by order.
    void collect_draw_order(std::vector<DrawEntry>& out) const;

    // Frame phases.
    void run_starts();
    void run_updates(float dt);
    void broadcast_pause(bool paused);
    const std::vector<Behaviour*>& behaviours() const { return live_; }
    int node_count() const { return live_nodes_; }

    // The game's state for this scene; null until the game gives it one.
    SceneState* state() const { return state_.get(); }
    void set_state(std::unique_ptr<SceneState> state);
    // Every node destroyed now, as at the scene's end (the engine calls it before it lets go).
    void destroy_all();

    // Texts that may show later, for the renderer to make ahead; each is kept until the scene
    // goes.
    void expect_text(ExpectedText text) { expected_.push_back(std::move(text)); }
    const std::vector<ExpectedText>& expected_texts() const { return expected_; }

  private:
    friend class Node;
    friend class NodeRef;
    // Node handles: a node holds a slot for its life; a handle is the slot and its generation.
    std::uint32_t register_node(Node* n, std::uint32_t& gen_out);
    void unregister_node(std::uint32_t slot);
    std::uint32_t generation(std::uint32_t slot) const { return slots_[slot].gen; }

    void behaviour_added(Node& n, Behaviour& b);
    void activation_changed(Node& n, bool now_active);
    void teardown(Node& n);
    // Detached: the caller attaches the copy, so one made inside its own template is not walked.
    std::unique_ptr<Node> copy_subtree(const Node& src, Node& parent, NodeMap& map);

    Engine* engine_;
    std::unique_ptr<SceneState> state_;  // before the nodes, so it outlives them
    std::vector<NodeSlot> slots_;
    std::vector<std::uint32_t> free_slots_;
    std::unique_ptr<Node> root_;
    std::vector<NodeRef> doomed_;
    std::vector<Behaviour*> live_;
    std::vector<ExpectedText> expected_;
    int live_nodes_ = 0;
    Vec2 screen_{720, 1280};
    CanvasSettings canvas_;
    bool tearing_down_ = false;
    bool starts_pending_ = false;           // some behaviour may be enabled and not yet started
    std::vector<Behaviour*> frame_buffer_;  // run_starts' storage
    std::vector<Behaviour*> started_;       // the started behaviours, in the order of live_
    bool started_changed_ = false;          // one has gone: list them again
    std::vector<Behaviour*> fresh_starts_;  // started since started_ was brought up to date
    // Marked to start since the last run_starts, in any order, maybe twice.
    std::vector<Behaviour*> pending_starts_;
    void mark_start_pending(Behaviour& b);
    std::uint64_t behaviours_made_ = 0;              // numbers each behaviour as it joins live_
    std::vector<Node*> walk_buffer_, order_buffer_;  // activation's walk, kept for their storage
    std::vector<Behaviour*> behaviour_buffer_;
    std::vector<const Node*> copy_order_buffer_, copy_walk_buffer_;  // instantiate's, likewise
    std::vector<std::pair<Node*, Behaviour*>> made_buffer_;
    NodeMap copy_map_;

    // The nodes in drawing order, kept for probes between changes to the tree: children added,
    // removed or reordered, activation, sorting overrides, colliders. World matrices are not
    // kept here; nodes cache their own.
    std::uint64_t next_stamp() const { return ++stamps_; }
    void order_changed() { ++order_changes_; }
    void refresh_probe_order() const;
    mutable std::uint64_t stamps_ = 0;
    std::uint64_t order_changes_ = 1;
    mutable std::vector<Node*> probe_order_;
    mutable std::vector<Node*> probe_colliders_;  // the nodes in probe_order_ with a collider
    mutable std::uint64_t probe_order_at_ = 0;    // order_changes_ they were built at
    mutable std::vector<std::vector<Node*>> order_spare_;  // the rebuild's storage, per depth
    mutable std::vector<OrderLevel> order_stack_;          // the rebuild's walk
};

}  // namespace eng
