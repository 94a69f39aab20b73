#pragma once
// Light physics: velocity, gravity, impulses and torque on nodes with a rigid body. No collisions.
#include <cstring>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "engine/math.h"
#include "engine/node.h"

namespace eng {

#ifdef __SSE2__
namespace physics_detail {
// Two neighbouring floats as the low lanes of a vector: x and y worked on at once, each lane
// the same single operation as the scalar one.
inline __m128 pair_at(const float* first) {
    double d;
    std::memcpy(&d, first, sizeof d);
    return _mm_castpd_ps(_mm_load_sd(&d));
}
inline void store_pair(float* first, __m128 v) {
    const double d = _mm_cvtsd_f64(_mm_castps_pd(v));
    std::memcpy(first, &d, sizeof d);
}
// m.apply(p) in its order: a x + c y, then + tx (and b, d, ty in the second lane).
inline __m128 apply(const Affine& m, __m128 p) {
    const __m128 x = _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 y = _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(pair_at(&m.a), x), _mm_mul_ps(pair_at(&m.c), y)),
                      pair_at(&m.tx));
}
}  // namespace physics_detail
#endif

class Physics {
  public:
    Vec2 gravity{0, -9.81f};  // world units per second squared
    // The length of one physics step for forces applied "for one step".
    static constexpr float kForceStep = 0.02f;

    void set_dynamic(Node& n);  // makes the body dynamic and starts moving it
    void add_impulse(Node& n, Vec2 impulse);
    void add_torque(Node& n, float torque);  // a force applied for one physics step
    void step(double dt);
    int moving_count() const;

    // What a body needs from its parent to move in world space. Bodies mostly share a parent
    // that no body moves, so it is looked up once a step, not once a body.
    struct ParentFrame {
        const Node* parent = nullptr;
        bool active = true;
        Affine world, to_local;
        // Local z of the parent and each node above it, bottom up; filled only when not flat.
        std::vector<float> zs;
        float z = 0;  // the parent's world z
        // Every z above is +0 (the usual flat canvas): a body's world z is then its own.
        bool flat = true;
        Vec2 pivot, size;  // the parent's, for its children's anchor reference
    };
    static void fill_frame(ParentFrame& f, const Node* parent);
    // A body at or above the parent moves during the step, and the parent with it.
    static bool moves_in_step(const Node* parent);

    // The parents' frames of one step, each looked up once; storage is kept between steps.
    class FrameCache {
      public:
        void start_step() {
            used_ = 0;
            last_parent_ = nullptr;
            last_ = nullptr;
        }
        // Null for a node at the root. Bodies mostly come in runs with one parent.
        const ParentFrame* frame_of(const Node* parent) {
            if (parent == last_parent_) return last_;
            return look_up(parent);
        }

      private:
        const ParentFrame* look_up(const Node* parent);
        std::vector<ParentFrame> frames_;
        std::size_t used_ = 0;
        ParentFrame fresh_;  // a parent that moves during the step is never shared
        // The shared frame asked for last (a fresh one is never remembered); null with null.
        const Node* last_parent_ = nullptr;
        const ParentFrame* last_ = nullptr;
    };

    // Moves `n` by velocity * dt in world space and turns it by spin * dt, its parent's frame
    // `f` (null at the root) looked up by the caller: world_position() then
    // set_world_position(), in the same arithmetic.
    static void move_in_world(Node& n, const ParentFrame* f, Vec2 velocity, float spin, float dt) {
#ifdef __SSE2__
        if (f) {
            using physics_detail::pair_at;
            const __m128 r = _mm_mul_ps(_mm_sub_ps(pair_at(&n.anchor.x), pair_at(&f->pivot.x)),
                                        pair_at(&f->size.x));
            const __m128 local = _mm_add_ps(pair_at(&n.anchored_position.x), r);
            float z = 0;
            z += n.anchored_position.z;
            if (!f->flat) z = off_flat_z(*f, z);
            const __m128 world = physics_detail::apply(f->world, local);
            const __m128 moved = _mm_add_ps(
                world, _mm_mul_ps(_mm_setr_ps(velocity.x, velocity.y, 0, 0), _mm_set1_ps(dt)));
            physics_detail::store_pair(&n.anchored_position.x,
                                       _mm_sub_ps(physics_detail::apply(f->to_local, moved), r));
            n.anchored_position.z = z;
            n.rotation += spin * dt;
            return;
        }
#endif
        // The anchor reference is the same on the way in and out, and adding a flat canvas's +0
        // z values leaves 0 + z.
        Vec2 r{0, 0};
        if (f) r = {(n.anchor.x - f->pivot.x) * f->size.x, (n.anchor.y - f->pivot.y) * f->size.y};
        const Vec3 local{n.anchored_position.x + r.x, n.anchored_position.y + r.y,
                         n.anchored_position.z};
        float z = 0;
        z += local.z;
        Vec2 world{local.x, local.y};
        if (f) {
            if (!f->flat) z = off_flat_z(*f, z);
            world = f->world.apply(world);
        }
        Vec2 moved{world.x + velocity.x * dt, world.y + velocity.y * dt};
        if (f) moved = f->to_local.apply(moved);
        n.anchored_position = {moved.x - r.x, moved.y - r.y, z};
        n.rotation += spin * dt;
    }

  private:
    // A body's z through a parent chain with z of its own: up to the world and back.
    static float off_flat_z(const ParentFrame& f, float z);
    std::vector<NodeRef> bodies_;
    FrameCache frames_;
};

}  // namespace eng
