/*
 * Keeps the scene graph: who owns whom, sibling order, activation, and the cached local and world
 * matrices. A parent owns its children through unique_ptr, and each node holds a slot in its
 * scene, by which a NodeRef finds it. Changes of order and activation made here are reported to
 * the scene. Each remade matrix gets a new stamp, and a world matrix records the local and parent
 * stamps it was built from.
 */
#include "engine/node.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "engine/behaviour.h"
#include "engine/node_cache.h"
#include "engine/scene.h"

namespace eng {

// Records the slot and its present generation, not the node's address. A null node leaves the
// reference at its defaults.
NodeRef::NodeRef(Node* node) {
    if (!node) return;
    slots_ = &node->scene_->slots_;
    index_ = node->slot_;
    gen_ = node->scene_->generation(index_);
}

Node::Node(Scene& scene, std::string node_name)
    : name(std::move(node_name)),
      collider(&scene.order_changes_),
      sorting(&scene.order_changes_),
      scene_(&scene) {
    std::uint32_t gen = 0;
    slot_ = scene_->register_node(this, gen);
}

// Cleared by hand because members would otherwise be destroyed after this body, when the slot is
// already given up; this way children and behaviours end while the node is still registered.
Node::~Node() {
    children_.clear();
    behaviours_.clear();
    scene_->unregister_node(slot_);
}

Node* Node::child(int i) const {
    if (i < 0 || i >= child_count()) return nullptr;
    return children_[static_cast<std::size_t>(i)].get();
}

Node* Node::find_child(std::string_view child_name) const {
    for (const auto& c : children_)
        if (c->name == child_name) return c.get();
    return nullptr;
}

// Depth first, starting with this node itself, so a match deep under the first child comes before
// the second child.
Node* Node::find_descendant(std::string_view node_name) {
    if (name == node_name) return this;
    for (auto& c : children_)
        if (Node* n = c->find_descendant(node_name)) return n;
    return nullptr;
}

Node& Node::add_child(std::string child_name) {
    return scene_->create(std::move(child_name), this);
}

bool Node::is_descendant_of(const Node* ancestor) const {
    for (const Node* p = parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

int Node::sibling_index() const {
    if (!parent_) return 0;
    const auto& sib = parent_->children_;
    for (std::size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return static_cast<int>(i);
    return -1;
}

// The index is the place in the finished list. Moving A to 2 in A B C D erases it first, giving B
// C D, then inserts it to give B C A D. Values out of range are clamped to the ends.
void Node::set_sibling_index(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    int from = sibling_index();
    index = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
    if (from == index) return;
    auto mine = std::move(sib[static_cast<std::size_t>(from)]);
    sib.erase(sib.begin() + from);
    sib.insert(sib.begin() + index, std::move(mine));
    scene_->order_changed();
}

void Node::set_as_last_sibling() {
    if (parent_) set_sibling_index(parent_->child_count() - 1);
}

void Node::set_parent(Node* new_parent, bool keep_world_placement) {
    assert(new_parent && "nodes always live under the canvas");
    assert(new_parent != this && !new_parent->is_descendant_of(this));
    if (new_parent == parent_) return;
    // Read before the move, since all three depend on the old chain of parents.
    bool was_active = active_in_hierarchy();
    Affine world = world_matrix();
    float world_z = world_position().z;

    auto& old = parent_->children_;
    auto it =
        std::find_if(old.begin(), old.end(), [this](const auto& c) { return c.get() == this; });
    // Ownership is taken out before the erase, which would otherwise destroy this node.
    std::unique_ptr<Node> mine = std::move(*it);
    old.erase(it);
    parent_ = new_parent;
    new_parent->children_.push_back(std::move(mine));
    scene_->order_changed();

    if (keep_world_placement) {
        // Under a parent at x 100 with scale 2, a world x of 140 becomes a local x of (140 - 100)
        // / 2 = 20. A mirrored result shows as a negative y scale. Depth is not in the matrix, so
        // z is found by subtraction.
        Affine local = new_parent->world_matrix().inverse() * world;
        Vec2 s = local.scale();
        rotation = local.rotation_deg();
        local_scale = {s.x, s.y, local_scale.z};
        set_local_position({local.tx, local.ty, world_z - new_parent->world_position().z});
    }
    bool now_active = active_in_hierarchy();
    if (was_active != now_active) scene_->activation_changed(*this, now_active);
}

bool Node::active_in_hierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->active_) return false;
    return true;
}

// Under an inactive ancestor the flag changes but the effective state does not, so the scene hears
// of a new order and no activation.
void Node::set_active(bool active) {
    if (active_ == active) return;
    bool was = active_in_hierarchy();
    active_ = active;
    scene_->order_changed();
    bool now = active_in_hierarchy();
    if (was != now) scene_->activation_changed(*this, now);
}

void Node::destroy() {
    scene_->destroy(*this);
}

Vec3 Node::local_position() const {
    Vec2 r = anchor_reference();
    return {anchored_position.x + r.x, anchored_position.y + r.y, anchored_position.z};
}

void Node::set_local_position(Vec3 p) {
    Vec2 r = anchor_reference();
    anchored_position = {p.x - r.x, p.y - r.y, p.z};
}

// The key holds the raw bits of the matrix's inputs. The parent's pivot and size are among them
// because they move the anchor reference: resizing a parent can shift a child none of whose own
// fields changed.
void Node::Cache::remake_local(const Node& n) {
    const Node* parent = n.parent_;
    n.local_key_[0] = bits2(&n.anchored_position.x);
    n.local_key_[1] = bits2(&n.anchor.x);
    n.local_key_[2] = parent ? bits2(&parent->pivot.x) : 0;
    n.local_key_[3] = parent ? bits2(&parent->size.x) : 0;
    n.local_key_[4] = bits2(&n.local_scale.x);
    n.local_key_[5] = bits(n.rotation);
    const Vec2 r = n.anchor_reference();
    n.local_ = Affine::trs({n.anchored_position.x + r.x, n.anchored_position.y + r.y}, n.rotation,
                           {n.local_scale.x, n.local_scale.y});
    n.local_stamp_ = n.scene_->next_stamp();
}

void Node::Cache::remake_world_inverse(const Node& n) {
    n.world_inverse_ = n.world_.inverse();
    n.inverse_stamp_ = n.world_stamp_;
}

// Reads the parent's world matrix as it stands, so the parent must be brought up to date first.
// The new stamp then differs from the one this node's children recorded.
void Node::Cache::remake_world(const Node& n, std::uint64_t parent_stamp) {
    n.world_ = n.parent_ ? n.parent_->world_ * n.local_ : n.local_;
    n.world_local_ = n.local_stamp_;
    n.world_parent_ = parent_stamp;
    n.world_stamp_ = n.scene_->next_stamp();
}

void Node::Cache::refresh_chain(const Node& n, std::uint64_t pass) {
    refresh_world(n, pass);
}

Affine Node::local_matrix() const {
    Cache::refresh_local(*this);
    return local_;
}

Affine Node::world_matrix() const {
    Cache::refresh_world(*this);
    return world_;
}

Affine Node::world_inverse() const {
    Cache::refresh_world(*this);
    return Cache::fresh_world_inverse(*this);
}

// Depth simply adds up along the chain; neither scale nor rotation affects it.
Vec3 Node::world_position() const {
    Affine m = world_matrix();
    float z = 0;
    for (const Node* n = this; n; n = n->parent_)
        z += n->anchored_position.z;  // the anchor reference is flat: z is the local z
    return {m.tx, m.ty, z};
}

void Node::set_world_position(Vec3 p) {
    if (!parent_) {
        set_local_position(p);
        return;
    }
    // The parent's inverse and world z, from one check of its chain.
    Cache::refresh_world(*parent_);
    Vec2 local = Cache::fresh_world_inverse(*parent_).apply({p.x, p.y});
    float z = 0;
    for (const Node* n = parent_; n; n = n->parent_)
        z += n->anchored_position.z;
    // With ancestors at z 3 and 2, a world z of 10 is stored as a local z of 5.
    set_local_position({local.x, local.y, p.z - z});
}

bool Node::contains_world_point(Vec2 world) const {
    Affine m = world_matrix();
    // Needed because inverse() answers the identity for a zero determinant, which would test the
    // world point as if it were local.
    if (m.a * m.d - m.b * m.c == 0) return false;  // scaled to nothing
    Vec2 local = m.inverse().apply(world);
    Vec2 lo = rect_min(), hi = rect_max();
    return local.x >= lo.x && local.x <= hi.x && local.y >= lo.y && local.y <= hi.y;
}

void Node::attach(std::unique_ptr<Behaviour> b) {
    b->node_ = this;
    // Taken before the move empties b; it refers to the behaviour itself, so growth of the vector
    // does not disturb it.
    Behaviour& ref = *b;
    behaviours_.push_back(std::move(b));
    scene_->behaviour_added(*this, ref);
}

}  // namespace eng
