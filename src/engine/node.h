#pragma once
// Scene graph nodes.
//
// Contents:
//   parts    - image, text, collider, rigid body, canvas group, sorting override, button
//   NodeRef  - a generation-checked handle to a node that may be destroyed
//   Node     - name, active flag, children, rectangle transform, parts, behaviours
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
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
    // Both are cached and checked against the fields they were made from on every call, so
    // writing the fields directly is always safe.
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
    void refresh_local() const;
    void remake_local() const;  // the rare case, out of the checks' way
    // pass != 0: what was checked earlier in the same pass (a probe, during which nothing
    // changes) is not checked again. Inline: a probe mostly finds the parent checked already.
    void refresh_world(std::uint64_t pass = 0) const;
    void refresh_chain(std::uint64_t pass) const;  // refresh_world, out of line for the walk up
    void remake_world(std::uint64_t parent_stamp) const;
    // The inverse of world_, made once per world matrix; world_ must be fresh.
    const Affine& fresh_world_inverse() const;
    void remake_world_inverse() const;

    // What the cached local matrix was made from, compared bit for bit, two floats a word:
    // anchored x y, anchor x y, the parent's pivot x y and size x y, scale x y, rotation.
    mutable std::uint64_t local_key_[6] = {};
    mutable Affine local_;
    mutable Affine world_;
    // Stamps come from one scene-wide counter and are never reused, so a matching pair proves
    // nothing above or on this node has changed since the world matrix was made.
    mutable std::uint64_t local_stamp_ = 0;   // 0: no local matrix yet
    mutable std::uint64_t world_stamp_ = 0;   // names this node's current world matrix
    mutable std::uint64_t world_local_ = 0;   // local stamp the world matrix was made with
    mutable std::uint64_t world_parent_ = 0;  // parent's world stamp it was made with
    mutable std::uint64_t checked_pass_ = 0;
    mutable Affine world_inverse_;
    mutable std::uint64_t inverse_stamp_ = 0;  // world stamp world_inverse_ was made from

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

namespace node_detail {
inline std::uint32_t bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}
// Two neighbouring floats' bits at once.
inline std::uint64_t bits2(const float* first) {
    std::uint64_t v;
    std::memcpy(&v, first, sizeof v);
    return v;
}
}  // namespace node_detail

inline void Node::refresh_local() const {
    using node_detail::bits, node_detail::bits2;
    // Bit for bit, straight from the fields the anchor reference is made of rather than from
    // the reference itself: integer compares only, nothing stored and read back. Only the root
    // has no parent, for good, so its zeros never stand for a parent's pivot and size.
    const std::uint64_t* k = local_key_;
    const std::uint64_t parent_pivot = parent_ ? bits2(&parent_->pivot.x) : 0;
    const std::uint64_t parent_size = parent_ ? bits2(&parent_->size.x) : 0;
    const std::uint64_t changed = (bits2(&anchored_position.x) ^ k[0]) | (bits2(&anchor.x) ^ k[1]) |
                                  (parent_pivot ^ k[2]) | (parent_size ^ k[3]) |
                                  (bits2(&local_scale.x) ^ k[4]) | (bits(rotation) ^ k[5]);
    if (local_stamp_ != 0 && changed == 0) return;
    remake_local();
}

inline const Affine& Node::fresh_world_inverse() const {
    if (inverse_stamp_ != world_stamp_) remake_world_inverse();
    return world_inverse_;
}

inline void Node::refresh_world(std::uint64_t pass) const {
    if (pass != 0 && checked_pass_ == pass) return;
    checked_pass_ = pass;
    refresh_local();
    std::uint64_t parent_stamp = 0;
    if (parent_) {
        // Most parents were checked earlier in the pass (siblings share them): no call then.
        if (pass == 0 || parent_->checked_pass_ != pass) parent_->refresh_chain(pass);
        parent_stamp = parent_->world_stamp_;
    }
    // A local stamp is never 0, so a match also proves a world matrix was made.
    if (((world_local_ ^ local_stamp_) | (world_parent_ ^ parent_stamp)) == 0) return;
    remake_world(parent_stamp);
}

}  // namespace eng
