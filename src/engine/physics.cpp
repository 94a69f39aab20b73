#include "engine/physics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/node_cache.h"

namespace eng {

void Physics::set_dynamic(Node& n) {
    if (!n.body) n.body.emplace();
    n.body->kinematic = false;
    NodeRef r = n.ref();
    if (std::find(bodies_.begin(), bodies_.end(), r) == bodies_.end()) bodies_.push_back(r);
}

void Physics::add_impulse(Node& n, Vec2 impulse) {
    if (!n.body || n.body->kinematic) return;
    float m = n.body->mass > 0 ? n.body->mass : 1;
    n.body->velocity = n.body->velocity + impulse * (1 / m);
}

void Physics::add_torque(Node& n, float torque) {
    if (!n.body || n.body->kinematic) return;
    n.body->pending_torque += torque;
}

void Physics::fill_frame(ParentFrame& f, const Node* parent) {
    f.parent = parent;
    // One walk up for the activity and the z; the z values are kept only where a body's z
    // needs them.
    bool active = true, flat = true;
    float z = 0;
    for (const Node* a = parent; a; a = a->parent()) {
        active = active && a->active_self();
        const float az = a->anchored_position.z;  // the local z: anchors are flat
        z += az;
        flat = flat && std::bit_cast<std::uint32_t>(az) == 0;
    }
    f.active = active;
    f.z = z;
    f.flat = flat;
    f.zs.clear();
    if (!flat)
        for (const Node* a = parent; a; a = a->parent())
            f.zs.push_back(a->anchored_position.z);
    f.world = parent->world_matrix();
    f.to_local = Node::Cache::fresh_world_inverse(*parent);
    f.pivot = parent->pivot;
    f.size = parent->size;
}

bool Physics::moves_in_step(const Node* parent) {
    for (const Node* a = parent; a; a = a->parent())
        if (a->body && !a->body->kinematic) return true;
    return false;
}

void Physics::step(double dt_d) {
    float dt = static_cast<float>(dt_d);
    // Parents no body moves keep one frame for the whole step; kept between steps for their
    // allocations only.
    frames_.start_step();
    // Bodies that are gone or no longer dynamic leave the list in the same pass that moves the
    // rest (moving one body never changes another's).
    std::size_t kept = 0;
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        Node* n = bodies_[i].get();
        if (!n || !n->body || n->body->kinematic) continue;
        if (kept != i) bodies_[kept] = bodies_[i];
        ++kept;
        const ParentFrame* f = frames_.frame_of(n->parent());
        if (!(f ? f->active && n->active_self() : n->active_self())) continue;
        RigidBody& b = *n->body;
        float m = b.mass > 0 ? b.mass : 1;
        // Divisions skipped only where they cannot change a bit: x / 1 is x, and a torque of
        // zero adds a zero of its own sign, which changes nothing but a velocity of -0.
        const float dt_per_mass = m == 1.0f ? dt : dt / m;
        b.velocity = b.velocity + gravity * (b.gravity_scale * dt) + b.pending_force * dt_per_mass;
        if (b.pending_torque != 0 || std::signbit(b.angular_velocity)) {
            float inertia = b.inertia > 0 ? b.inertia : 1;
            b.angular_velocity += rad_to_deg(b.pending_torque * kForceStep / inertia);
        }
        b.pending_force = {0, 0};
        b.pending_torque = 0;
        move_in_world(*n, f, b.velocity, b.angular_velocity, dt);
    }
    bodies_.resize(kept);
}

const Physics::ParentFrame* Physics::FrameCache::look_up(const Node* parent) {
    if (!parent) return nullptr;
    auto end = frames_.begin() + static_cast<std::ptrdiff_t>(used_);
    auto it = std::find_if(frames_.begin(), end,
                           [parent](const ParentFrame& x) { return x.parent == parent; });
    if (it == end) {
        if (moves_in_step(parent)) {
            fill_frame(fresh_, parent);
            return &fresh_;
        }
        if (used_ == frames_.size()) frames_.emplace_back();
        fill_frame(frames_[used_], parent);
        it = frames_.begin() + static_cast<std::ptrdiff_t>(used_++);
    }
    last_parent_ = parent;
    last_ = &*it;
    return last_;
}

float Physics::off_flat_z(const ParentFrame& f, float z) {
    for (float az : f.zs)
        z += az;
    return z - f.z;
}

int Physics::moving_count() const {
    int count = 0;
    for (const NodeRef& r : bodies_)
        if (Node* n = r.get(); n && n->body && !n->body->kinematic) ++count;
    return count;
}

}  // namespace eng
