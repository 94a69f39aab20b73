/*
 * Runs the thrown nodes from parallel arrays, where one index is one record. launch copies the
 * body's state into a new record; from then on the record is the source, and step writes the
 * results back to the body. Each step takes a record through its shrink, its fade and then its
 * motion, marks those that are finished, and lets compact remove them after the loop, so indices
 * stay valid during the pass. A launched node must not also be given to Physics::set_dynamic, or
 * it would be moved twice a frame.
 */
#include "platform/fly_off.h"

#include <algorithm>
#include <cmath>

#include "platform/easing.h"
#include "platform/tween.h"

namespace eng {

void FlyOffs::launch(Node& n, const FlyOffSpec& s) {
    if (!n.body) n.body.emplace();
    RigidBody& b = *n.body;
    b.kinematic = false;  // so a body below it moves with it, as under physics
    // A mass of zero or less counts as 1. With mass 2, an impulse of (30, 0) adds (15, 0) to the
    // velocity.
    const float m = b.mass > 0 ? b.mass : 1;
    b.velocity = b.velocity + s.impulse * (1 / m);
    b.pending_torque += s.torque;
    node_.push_back(n.ref());
    moving_.push_back(1);
    velocity_.push_back(b.velocity);
    force_.push_back(b.pending_force);
    spin_.push_back(b.angular_velocity);
    torque_.push_back(b.pending_torque);
    gravity_scale_.push_back(b.gravity_scale);
    mass_.push_back(b.mass);
    inertia_.push_back(b.inertia);
    shrink_phase_.push_back(waiting);
    // Only a placeholder: step fills in the starting scale when the shrink leaves the waiting
    // phase.
    shrink_from_.push_back({});
    shrink_to_.push_back(s.shrink_to);
    shrink_seconds_.push_back(s.shrink_seconds);
    shrink_elapsed_.push_back(0);
    fade_phase_.push_back(waiting);
    fade_from_.push_back({});
    fade_to_.push_back(s.fade_to);
    fade_seconds_.push_back(s.fade_seconds);
    fade_wait_.push_back(s.fade_delay);
    fade_elapsed_.push_back(0);
    // Counts the record once, though it has two tweens; whichever of them finishes last takes it
    // off again.
    ++tweening_;
}

// Each array must appear in both the take and the cut lists below, or its values would slip out of
// line with the other arrays. With gone = {0, 1, 0}, record 2 moves to slot 1 and the arrays
// shrink to two. Records past the end of `gone` were launched during the step and are kept.
void FlyOffs::compact(const std::vector<std::uint8_t>& gone) {
    // In order, as bodies leave the physics list: the rest keep the order they were launched in.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < node_.size(); ++i) {
        if (i < gone.size() && gone[i]) {
            // A record with both tweens done has already been taken off the count in step, so only
            // unfinished ones are subtracted here.
            if (shrink_phase_[i] != done || fade_phase_[i] != done) --tweening_;
            continue;
        }
        if (kept != i) {
            auto take = [i, kept](auto& v) { v[kept] = v[i]; };
            take(node_), take(moving_), take(velocity_), take(force_), take(spin_);
            take(torque_), take(gravity_scale_), take(mass_), take(inertia_);
            take(shrink_phase_), take(shrink_from_), take(shrink_to_), take(shrink_seconds_);
            take(shrink_elapsed_), take(fade_phase_), take(fade_from_), take(fade_to_);
            take(fade_seconds_), take(fade_wait_), take(fade_elapsed_);
        }
        ++kept;
    }
    auto cut = [kept](auto& v) { v.resize(kept); };
    cut(node_), cut(moving_), cut(velocity_), cut(force_), cut(spin_), cut(torque_);
    cut(gravity_scale_), cut(mass_), cut(inertia_), cut(shrink_phase_), cut(shrink_from_);
    cut(shrink_to_), cut(shrink_seconds_), cut(shrink_elapsed_), cut(fade_phase_);
    cut(fade_from_), cut(fade_to_), cut(fade_seconds_), cut(fade_wait_), cut(fade_elapsed_);
}

void FlyOffs::step(double dt_d, const Physics& physics) {
    const float dt = static_cast<float>(dt_d);
    frames_.start_step();
    // Launched during this step (by something it calls): from the next one.
    const std::size_t count = node_.size();
    gone_.assign(count, 0);
    bool some_gone = false;
    for (std::size_t i = 0; i < count; ++i) {
        Node* n = node_[i].get();
        if (!n) {  // gone: its tweens end quietly and its body leaves
            gone_[i] = 1;
            some_gone = true;
            continue;
        }
        // The shrink and the fade, as their tweens (out_quad) would step them.
        if (shrink_phase_[i] != done) {
            double t_dt = dt_d;
            if (shrink_phase_[i] == waiting) {
                shrink_phase_[i] = running;
                shrink_from_[i] = n->local_scale;
            }
            shrink_elapsed_[i] += t_dt;
            const double elapsed = shrink_elapsed_[i];
            const float seconds = shrink_seconds_[i];
            // The tolerance keeps rounding in the summed time from costing an extra frame. Testing
            // for the end first also means that a duration of 0 finishes on its first step and
            // never reaches the division.
            const bool end = elapsed + kTweenTimeEpsilon >= seconds;
            const float t = end ? 1.0f : static_cast<float>(std::min(1.0, elapsed / seconds));
            const float e = t >= 1 ? 1.0f : ease::out_quad(t);
            const Vec3 a = shrink_from_[i], b = shrink_to_[i];
            n->local_scale = {a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e, a.z + (b.z - a.z) * e};
            if (t >= 1) {
                shrink_phase_[i] = done;
                if (fade_phase_[i] == done) --tweening_;
                n->destroy();  // at the end of the frame, after its last move
            }
        }
        if (fade_phase_[i] != done) {
            double t_dt = dt_d;
            bool stepped = true;
            if (fade_phase_[i] == waiting) {
                // The step that uses up the delay gives its remainder to the fade. With a delay of
                // 0.05 and steps of 0.02, the wait falls to 0.03 and then 0.01; the third step
                // starts the fade with 0.01 already elapsed.
                if (t_dt + kTweenTimeEpsilon < fade_wait_[i]) {
                    fade_wait_[i] -= t_dt;
                    stepped = false;
                } else {
                    t_dt = std::max(0.0, t_dt - fade_wait_[i]);
                    fade_wait_[i] = 0;
                    fade_phase_[i] = running;
                    // Without an image the fade still runs its time, because the record counts as
                    // tweening until both phases are done.
                    fade_from_[i] = n->image ? n->image->color : Color{};
                }
            }
            if (stepped) {
                fade_elapsed_[i] += t_dt;
                const double elapsed = fade_elapsed_[i];
                const float seconds = fade_seconds_[i];
                const bool end = elapsed + kTweenTimeEpsilon >= seconds;
                const float t = end ? 1.0f : static_cast<float>(std::min(1.0, elapsed / seconds));
                if (n->image)
                    n->image->color =
                        lerp(fade_from_[i], fade_to_[i], t >= 1 ? 1.0f : ease::out_quad(t));
                if (t >= 1) {
                    fade_phase_[i] = done;
                    if (shrink_phase_[i] == done) --tweening_;
                }
            }
        }
        if (moving_[i] && (!n->body || n->body->kinematic)) moving_[i] = 0;  // no longer dynamic
        // A record that no longer moves stays until both tweens are done. One that still moves
        // stays until its node is gone, even after its tweens have ended.
        if (!moving_[i]) {
            if (shrink_phase_[i] == done && fade_phase_[i] == done) {
                gone_[i] = 1;
                some_gone = true;
            }
            continue;
        }

        // The motion, as Physics::step moves a body: the same arithmetic in the same order.
        const Physics::ParentFrame* f = frames_.frame_of(n->parent());
        // An inactive node or parent holds back only the motion: the tweens above have already
        // advanced, and the stored force and torque wait for the next active step.
        if (!(f ? f->active && n->active_self() : n->active_self())) continue;
        const float m = mass_[i] > 0 ? mass_[i] : 1;
        const float dt_per_mass = m == 1.0f ? dt : dt / m;
        velocity_[i] =
            velocity_[i] + physics.gravity * (gravity_scale_[i] * dt) + force_[i] * dt_per_mass;
        // With no torque the sum would add zero, which changes a spin only when it is -0.0 (it
        // becomes +0.0). The sign test keeps that case the same as in Physics::step.
        if (torque_[i] != 0 || std::signbit(spin_[i])) {
            float inertia = inertia_[i] > 0 ? inertia_[i] : 1;
            // Uses the fixed force step and not dt, so the spin gained from a torque does not
            // depend on the frame length.
            spin_[i] += rad_to_deg(torque_[i] * Physics::kForceStep / inertia);
        }
        force_[i] = {0, 0};
        torque_[i] = 0;
        const Vec2 v = velocity_[i];
        Physics::move_in_world(*n, f, v, spin_[i], dt);
        // The body shows the motion too, for whoever looks at it.
        RigidBody& body = *n->body;
        // Overwrites whatever was set on the body since launch, so a later Physics::add_impulse or
        // add_torque on this node has no lasting effect.
        body.velocity = v;
        body.angular_velocity = spin_[i];
        body.pending_force = {0, 0};
        body.pending_torque = 0;
    }
    if (some_gone) compact(gone_);
}

int FlyOffs::moving_count() const {
    int count = 0;
    // Looks at the node and body afresh, since either may have changed after the last step updated
    // moving_.
    for (std::size_t i = 0; i < node_.size(); ++i)
        if (Node* n = node_[i].get(); n && moving_[i] && n->body && !n->body->kinematic) ++count;
    return count;
}

}  // namespace eng
