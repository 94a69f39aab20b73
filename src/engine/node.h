#pragma once
// Scene graph nodes.
//
// Contents:
//   parts    - image, text, collider, rigid body, canvas group, sorting override, button
//   NodeRef  - a generation-checked handle to a node that may be destroyed
//   Node     - name, active flag, children, rectangle transform, parts, behaviours
#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace eng {

class Scene;
class Physics;
class Node;
class Behaviour;

using SpriteId = int;  // 0 means no sprite
using FontId = int;

struct ImagePart {
    Color color{1, 1, 1, 1};
    SpriteId sprite = 0;
    bool raycast_target = true;  // may catch presses in the UI raycast
};

enum class TextAlign { left, center, right };

struct TextPart {
    std::string text;
    float font_size = 40;
    Color color{1, 1, 1, 1};
    FontId font = 0;
    TextAlign align = TextAlign::center;
};

// A box in the node's own rectangle; by default the whole rectangle.
struct BoxCollider {
    std::optional<Vec2> size;
    Vec2 offset{0, 0};
};

// Light physics: no collisions, just motion. Units are world units and degrees.
struct RigidBody {
    bool kinematic = true;
    Vec2 velocity{0, 0};
    float angular_velocity = 0;  // degrees per second
    float gravity_scale = 1;
    float mass = 1;
    float inertia = 1;
    Vec2 pending_force{0, 0};
    float pending_torque = 0;
};

// Draws the node's subtree above the normal hierarchy while enabled, ordered by `order`.
struct SortOverride {
    bool enabled = false;
    int order = 0;
};

struct ButtonPart {
    std::function<void()> on_click;
    bool interactable = true;
    bool pressed = false;  // set by input while the pointer holds it
};

// An optional part the scene's probes depend on (what sorts the drawing order, what a probe can
// hit). The scene keeps what its probes need between changes, so every access that could write
// (through a non-const node) counts as a change; reads through a const node are free.
template <class T>
class TrackedPart {
  public:
    explicit TrackedPart(std::uint64_t* changes) : changes_(changes) {}
    TrackedPart(const TrackedPart&) = delete;
    TrackedPart& operator=(const TrackedPart& o) {
        touch();
        value_ = o.value_;
        return *this;
    }
    TrackedPart& operator=(const T& v) {
        touch();
        value_ = v;
        return *this;
    }
    TrackedPart& operator=(std::nullopt_t) {
        reset();
        return *this;
    }
    template <class... Args>
    T& emplace(Args&&... args) {
        touch();
        return value_.emplace(std::forward<Args>(args)...);
    }
    void reset() {
        touch();
        value_.reset();
    }
    bool has_value() const { return value_.has_value(); }
    explicit operator bool() const { return value_.has_value(); }
    T* operator->() {
        touch();
        return &*value_;
    }
    const T* operator->() const { return &*value_; }
    T& operator*() {
        touch();
        return *value_;
    }
    const T& operator*() const { return *value_; }

  private:
    void touch() { ++*changes_; }
    std::optional<T> value_;
    std::uint64_t* changes_;
};

// One entry of the scene's node table: a node holds a slot for its life, and the slot's
// generation moves on when the node goes.
struct NodeSlot {
    Node* node = nullptr;
    std::uint32_t gen = 1;
};

// Handle to a node that may have been destroyed; get() answers nullptr then. Handles are resolved
// every frame by every tween, body and routine, so the lookup is inline.
class NodeRef {
  public:
    NodeRef() = default;
    explicit NodeRef(Node* node);
    Node* get() const {
        if (!slots_) return nullptr;
        // The table only grows, so a slot it gave out stays inside it.
        assert(index_ < slots_->size());
        const NodeSlot& s = (*slots_)[index_];
        return s.gen == gen_ ? s.node : nullptr;
    }
    explicit operator bool() const { return get() != nullptr; }
    Node* operator->() const { return get(); }
    bool operator==(const NodeRef& o) const { return index_ == o.index_ && gen_ == o.gen_; }

  private:
    const std::vector<NodeSlot>* slots_ = nullptr;  // the scene's table
    std::uint32_t index_ = 0;
    std::uint32_t gen_ = 0;
};

class Node {
  public:
    std::string name;

    // Rectangle transform. The node's origin sits at its pivot; children are placed relative to
    // their anchor point inside this node's rectangle.
    Vec2 anchor{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 size{100, 100};
    Vec3 anchored_position{0, 0, 0};
    float rotation = 0;  // degrees about z
    Vec3 local_scale{1, 1, 1};

    std::optional<ImagePart> image;
    std::optional<TextPart> text;
    TrackedPart<BoxCollider> collider;
    std::optional<RigidBody> body;
    std::optional<float> group_alpha;  // canvas group
    TrackedPart<SortOverride> sorting;
    std::optional<ButtonPart> button;

    Node(Scene& scene, std::string node_name);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Scene& scene() const { return *scene_; }
    NodeRef ref() { return NodeRef(this); }

    // Hierarchy
    Node* parent() const { return parent_; }
    int child_count() const { return static_cast<int>(children_.size()); }
    Node* child(int i) const;
    Node* first_child() const { return child(0); }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    Node* find_child(std::string_view child_name) const;  // direct children, first match
    Node* find_descendant(std::string_view node_name);    // depth first, self included
    Node& add_child(std::string child_name);
    void set_parent(Node* new_parent, bool keep_world_placement = true);
    int sibling_index() const;
    void set_sibling_index(int index);
    void set_as_last_sibling();
    bool is_descendant_of(const Node* ancestor) const;

    // Activation
    bool active_self() const { return active_; }
    bool active_in_hierarchy() const;
    void set_active(bool active);

    // Destruction happens at the end of the frame; until then the node stays in the tree.
    void destroy();
    bool destroy_pending() const { return destroy_pending_; }

    // Transform helpers
    Vec2 anchor_reference() const;  // where the anchor point lies in the parent's local space
    Vec3 local_position() const;
    void set_local_position(Vec3 p);
    // Cached, and checked against the fields they were made from on every call, so writing the
    // fields directly is always safe.
    Affine local_matrix() const;
    Affine world_matrix() const;
    Affine world_inverse() const;  // world to local, cached with the world matrix
    Vec3 world_position() const;
    void set_world_position(Vec3 p);
    Vec2 rect_min() const { return {-pivot.x * size.x, -pivot.y * size.y}; }
    Vec2 rect_max() const { return {(1 - pivot.x) * size.x, (1 - pivot.y) * size.y}; }
    bool contains_world_point(Vec2 world) const;

    // Behaviours
    template <class T, class... Args>
    T& add(Args&&... args) {
        auto b = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *b;
        attach(std::move(b));
        return ref;
    }
    template <class T>
    T* get() const {
        for (const auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.get())) return t;
        return nullptr;
    }
    template <class T>
    T* get_in_children() {
        if (auto* t = get<T>()) return t;
        for (auto& c : children_)
            if (auto* t = c->get_in_children<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }

  private:
    friend class Scene;
    friend class NodeRef;
    friend class Physics;
    void attach(std::unique_ptr<Behaviour> b);
    void propagate_enable(bool now_active);

    // The matrix cache: node_cache.h, for the engine's own files, keeps these and says what each
    // holds. They stay here so that its checks, which run on every probe, are inline.
    struct Cache;
    mutable std::uint64_t local_key_[6] = {};
    mutable Affine local_;
    mutable Affine world_;
    mutable std::uint64_t local_stamp_ = 0;
    mutable std::uint64_t world_stamp_ = 0;
    mutable std::uint64_t world_local_ = 0;
    mutable std::uint64_t world_parent_ = 0;
    mutable std::uint64_t checked_pass_ = 0;
    mutable Affine world_inverse_;
    mutable std::uint64_t inverse_stamp_ = 0;

    Scene* scene_;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Behaviour>> behaviours_;
    bool active_ = true;
    bool destroy_pending_ = false;
    std::uint32_t slot_ = 0;
};

inline Vec2 Node::anchor_reference() const {
    if (!parent_) return {0, 0};
    return {(anchor.x - parent_->pivot.x) * parent_->size.x,
            (anchor.y - parent_->pivot.y) * parent_->size.y};
}

}  // namespace eng
