#include "engine/fly_off.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/easing.h"
#include "engine/tween.h"

namespace eng {

namespace {

void put_scale(float* to, Vec3 s) {
    to[0] = s.x;
    to[1] = s.y;
    to[2] = s.z;
}

// a + (b - a) * e for each of x y z, as Vec3 arithmetic would do them one by one.
Vec3 lerp_scale(const float* a, const float* b, float e) {
#ifdef __SSE2__
    const __m128 va = _mm_loadu_ps(a);
    const __m128 v = _mm_add_ps(va, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(b), va), _mm_set1_ps(e)));
    Vec3 s;
    physics_detail::store_pair(&s.x, v);
    s.z = _mm_cvtss_f32(_mm_movehl_ps(v, v));
    return s;
#else
    return {a[0] + (b[0] - a[0]) * e, a[1] + (b[1] - a[1]) * e, a[2] + (b[2] - a[2]) * e};
#endif
}

// lerp(p, q, t), the four components at once.
Color lerp_color(const Color& p, const Color& q, float t) {
#ifdef __SSE2__
    const __m128 vp = _mm_loadu_ps(&p.r);
    Color c;
    _mm_storeu_ps(&c.r,
                  _mm_add_ps(vp, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(&q.r), vp), _mm_set1_ps(t))));
    return c;
#else
    return lerp(p, q, t);
#endif
}

}  // namespace

void FlyOffs::launch(Node& n, const FlyOffSpec& s) {
    if (!n.body) n.body.emplace();
    RigidBody& b = *n.body;
    b.kinematic = false;  // so a body below it moves with it, as under physics
    const float m = b.mass > 0 ? b.mass : 1;
    b.velocity = b.velocity + s.impulse * (1 / m);
    b.pending_torque += s.torque;
    Record& r = records_.emplace_back();
    r.node = n.ref();
    r.velocity = b.velocity;
    r.force = b.pending_force;
    r.spin = b.angular_velocity;
    r.torque = b.pending_torque;
    r.gravity_scale = b.gravity_scale;
    r.mass = m;
    r.inertia = b.inertia > 0 ? b.inertia : 1;
    put_scale(r.shrink_to, s.shrink_to);
    r.shrink_seconds = s.shrink_seconds;
    r.fade_to = s.fade_to;
    r.fade_seconds = s.fade_seconds;
    r.fade_wait = s.fade_delay;
    ++tweening_;
}

void FlyOffs::compact() {
    // In order, as bodies leave the physics list: the rest keep the order they were launched in.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        Record& r = records_[i];
        if (r.gone) {
            if (r.shrink_phase != done || r.fade_phase != done) --tweening_;
            continue;
        }
        if (kept != i) records_[kept] = r;
        ++kept;
    }
    records_.resize(kept);
}

void FlyOffs::step(double dt_d, const Physics& physics) {
    const float dt = static_cast<float>(dt_d);
    const Vec2 gravity = physics.gravity;
    const double wait_step = dt_d + kTweenTimeEpsilon;  // what a waiting fade compares
    frames_.start_step();
    // Nothing the step calls launches a fly-off (a destroy only queues), so the records stay put.
    bool some_gone = false;
    for (Record *r_ptr = records_.data(), *end = r_ptr + records_.size(); r_ptr != end; ++r_ptr) {
        Record& r = *r_ptr;
        Node* n = r.node.get();
        if (!n) {  // gone: its tweens end quietly and its body leaves
            r.gone = true;
            some_gone = true;
            continue;
        }
        // The shrink and the fade, as their tweens (out_quad) would step them.
        if (r.shrink_phase != done) {
            if (r.shrink_phase == waiting) {
                r.shrink_phase = running;
                put_scale(r.shrink_from, n->local_scale);
            }
            r.shrink_elapsed += dt_d;
            const double elapsed = r.shrink_elapsed;
            const double seconds = r.shrink_seconds;
            const bool end = elapsed + kTweenTimeEpsilon >= seconds;
            const float t = end ? 1.0f : static_cast<float>(std::min(1.0, elapsed / seconds));
            const float e = t >= 1 ? 1.0f : ease::out_quad(t);
            n->local_scale = lerp_scale(r.shrink_from, r.shrink_to, e);
            if (t >= 1) {
                r.shrink_phase = done;
                if (r.fade_phase == done) --tweening_;
                n->destroy();  // at the end of the frame, after its last move
            }
        }
        if (r.fade_phase == waiting && wait_step < r.fade_wait) {
            r.fade_wait -= dt_d;  // still waiting: nothing to show
        } else if (r.fade_phase != done) {
            double t_dt = dt_d;
            if (r.fade_phase == waiting) {
                t_dt = std::max(0.0, t_dt - r.fade_wait);
                r.fade_wait = 0;
                r.fade_phase = running;
                r.fade_from = n->image ? n->image->color : Color{};
            }
            r.fade_elapsed += t_dt;
            const double elapsed = r.fade_elapsed;
            const double seconds = r.fade_seconds;
            const bool end = elapsed + kTweenTimeEpsilon >= seconds;
            const float t = end ? 1.0f : static_cast<float>(std::min(1.0, elapsed / seconds));
            if (n->image)
                n->image->color =
                    lerp_color(r.fade_from, r.fade_to, t >= 1 ? 1.0f : ease::out_quad(t));
            if (t >= 1) {
                r.fade_phase = done;
                if (r.shrink_phase == done) --tweening_;
            }
        }
        if (r.moving && (!n->body || n->body->kinematic)) r.moving = false;  // no longer dynamic
        if (!r.moving) {
            if (r.shrink_phase == done && r.fade_phase == done) {
                r.gone = true;
                some_gone = true;
            }
            continue;
        }

        // The motion, as Physics::step moves a body: the same arithmetic in the same order.
        const Physics::ParentFrame* f = frames_.frame_of(n->parent());
        if (!(f ? f->active && n->active_self() : n->active_self())) continue;
        const float dt_per_mass = r.mass == 1.0f ? dt : dt / r.mass;
        r.velocity = r.velocity + gravity * (r.gravity_scale * dt) + r.force * dt_per_mass;
        // torque != 0 || signbit(spin), from the bits in one test.
        if (((std::bit_cast<std::uint32_t>(r.torque) << 1) |
             (std::bit_cast<std::uint32_t>(r.spin) >> 31)) != 0)
            r.spin += rad_to_deg(r.torque * Physics::kForceStep / r.inertia);
        r.force = {0, 0};
        r.torque = 0;
        Physics::move_in_world(*n, f, r.velocity, r.spin, dt);
        // The body shows the motion too, for whoever looks at it.
        RigidBody& body = *n->body;
        body.velocity = r.velocity;
        body.angular_velocity = r.spin;
        body.pending_force = {0, 0};
        body.pending_torque = 0;
    }
    if (some_gone) compact();
}

int FlyOffs::moving_count() const {
    int count = 0;
    for (const Record& r : records_)
        if (Node* n = r.node.get(); n && r.moving && n->body && !n->body->kinematic) ++count;
    return count;
}

}  // namespace eng
