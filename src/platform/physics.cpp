/*
 * Moves registered bodies in world space. set_dynamic puts a node on the list, impulses change its
 * velocity at once, and torques gather on the body until the next step uses and clears them.
 * Kinematic bodies take neither, and step drops them from the list.
 */
#include "platform/physics.h"

#include <algorithm>

namespace eng {

void Physics::set_dynamic(Node& n) {
    if (!n.body) n.body.emplace();
    n.body->kinematic = false;
    NodeRef r = n.ref();
    // Listed once only; a duplicate would be moved twice per step.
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

void Physics::step(double dt_d) {
    float dt = static_cast<float>(dt_d);
    std::erase_if(bodies_, [](const NodeRef& r) {
        Node* n = r.get();
        return !n || !n->body || n->body->kinematic;
    });
    for (const NodeRef& r : bodies_) {
        Node* n = r.get();
        // Skipped but still listed, so its pending force and torque wait until it is active.
        if (!n->active_in_hierarchy()) continue;
        RigidBody& b = *n->body;
        float m = b.mass > 0 ? b.mass : 1;
        float inertia = b.inertia > 0 ? b.inertia : 1;
        // Velocity is updated before position, so this step's move already includes the new
        // gravity and force.
        b.velocity = b.velocity + gravity * (b.gravity_scale * dt) + b.pending_force * (dt / m);
        b.angular_velocity += rad_to_deg(b.pending_torque * kForceStep / inertia);
        b.pending_force = {0, 0};
        b.pending_torque = 0;
        Vec3 p = n->world_position();
        n->set_world_position({p.x + b.velocity.x * dt, p.y + b.velocity.y * dt, p.z});
        n->rotation += b.angular_velocity * dt;
    }
}

int Physics::moving_count() const {
    int count = 0;
    for (const NodeRef& r : bodies_)
        if (Node* n = r.get(); n && n->body && !n->body->kinematic) ++count;
    return count;
}

}  // namespace eng
