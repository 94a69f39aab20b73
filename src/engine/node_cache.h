#pragma once
// The node's matrix cache, for the engine's own files (node.h keeps only its fields, where the
// inline checks below can reach them without an indirection).
//
// A node's local and world matrices, and the world inverse, are made once and then checked on
// every read against what they were made from, so writing the transform fields directly is always
// safe:
//   local_key_     - the fields the local matrix was made from, compared bit for bit, two floats a
//                    word: anchored x y, anchor x y, the parent's pivot x y and size x y, scale
//                    x y, rotation
//   local_stamp_   - names the current local matrix; 0 while there is none
//   world_stamp_   - names the current world matrix
//   world_local_   - the local stamp the world matrix was made with
//   world_parent_  - the parent's world stamp it was made with
//   checked_pass_  - the last probe pass that checked this node
//   inverse_stamp_ - the world stamp world_inverse_ was made from
// Stamps come from one scene-wide counter and are never reused, so a matching pair proves
// nothing above or on this node has changed since the matrix was made. The checks are hot (every
// probe, every drag step): they are inline, and the rare remakes are out of their way.
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/node.h"

namespace eng {

struct Node::Cache {
    // The local matrix, fresh.
    static void refresh_local(const Node& n);
    static void remake_local(const Node& n);
    // pass != 0: what was checked earlier in the same pass (a probe, during which nothing
    // changes) is not checked again. Inline: a probe mostly finds the parent checked already.
    static void refresh_world(const Node& n, std::uint64_t pass = 0);
    static void refresh_chain(const Node& n, std::uint64_t pass);  // out of line, for the walk up
    static void remake_world(const Node& n, std::uint64_t parent_stamp);
    // The inverse of the world matrix, made once per world matrix; the world matrix must be fresh.
    static const Affine& fresh_world_inverse(const Node& n);
    static void remake_world_inverse(const Node& n);

    static std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
    // Two neighbouring floats' bits at once.
    static std::uint64_t bits2(const float* first) {
        std::uint64_t v;
        std::memcpy(&v, first, sizeof v);
        return v;
    }
};

inline void Node::Cache::refresh_local(const Node& n) {
    // Bit for bit, straight from the fields the anchor reference is made of rather than from
    // the reference itself: integer compares only, nothing stored and read back. Only the root
    // has no parent, for good, so its zeros never stand for a parent's pivot and size.
    const std::uint64_t* k = n.local_key_;
    const Node* parent = n.parent_;
    const std::uint64_t parent_pivot = parent ? bits2(&parent->pivot.x) : 0;
    const std::uint64_t parent_size = parent ? bits2(&parent->size.x) : 0;
    const std::uint64_t changed = (bits2(&n.anchored_position.x) ^ k[0]) |
                                  (bits2(&n.anchor.x) ^ k[1]) | (parent_pivot ^ k[2]) |
                                  (parent_size ^ k[3]) | (bits2(&n.local_scale.x) ^ k[4]) |
                                  (bits(n.rotation) ^ k[5]);
    if (n.local_stamp_ != 0 && changed == 0) return;
    remake_local(n);
}

inline const Affine& Node::Cache::fresh_world_inverse(const Node& n) {
    if (n.inverse_stamp_ != n.world_stamp_) remake_world_inverse(n);
    return n.world_inverse_;
}

inline void Node::Cache::refresh_world(const Node& n, std::uint64_t pass) {
    if (pass != 0 && n.checked_pass_ == pass) return;
    n.checked_pass_ = pass;
    refresh_local(n);
    std::uint64_t parent_stamp = 0;
    if (n.parent_) {
        // Most parents were checked earlier in the pass (siblings share them): no call then.
        if (pass == 0 || n.parent_->checked_pass_ != pass) refresh_chain(*n.parent_, pass);
        parent_stamp = n.parent_->world_stamp_;
    }
    // A local stamp is never 0, so a match also proves a world matrix was made.
    if (((n.world_local_ ^ n.local_stamp_) | (n.world_parent_ ^ parent_stamp)) == 0) return;
    remake_world(n, parent_stamp);
}

}  // namespace eng
