#pragma once
// Behaviours: the controllers and small effect components that live on nodes.
//
// Lifecycle, as the scene calls it:
//   awake      - once, when the behaviour first finds its node active in the hierarchy
//   on_enable  - each time the node becomes active in the hierarchy (and after awake)
//   start      - once, on the first frame step after it was enabled, before its first update
//   update     - every frame step while active
//   on_disable - each time the node stops being active in the hierarchy
//   on_destroy - when the node is destroyed at the end of a frame (or the scene goes away)
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/lifetime.h"
#include "engine/routine.h"

namespace eng {

class Node;
class Engine;
struct PointerEvent;

// A copied template's nodes and their copies, for one copy: filled while copying, then sorted
// once for the lookups. Copies are made one after another, dozens a second, so it keeps its
// storage and costs no allocation per node.
class NodeMap {
  public:
    using value_type = std::pair<const Node*, Node*>;
    using const_iterator = std::vector<value_type>::const_iterator;
    void add(const Node* from, Node* to) {
        entries_.emplace_back(from, to);
        sorted_ = false;
    }
    void clear() {
        entries_.clear();
        sorted_ = true;
    }
    std::size_t size() const { return entries_.size(); }
    // The copy of a template node, or end().
    const_iterator find(const Node* from) const {
        if (!sorted_) {
            std::sort(entries_.begin(), entries_.end(), by_template);
            sorted_ = true;
        }
        auto it = std::lower_bound(entries_.begin(), entries_.end(), value_type{from, nullptr},
                                   by_template);
        return it != entries_.end() && it->first == from ? const_iterator(it) : end();
    }
    const_iterator end() const { return entries_.end(); }

  private:
    static bool by_template(const value_type& a, const value_type& b) {
        return std::less<const Node*>{}(a.first, b.first);
    }
    mutable std::vector<value_type> entries_;
    mutable bool sorted_ = true;
};

class Behaviour {
  public:
    virtual ~Behaviour() = default;

    Node& node() const { return *node_; }
    Engine& engine() const;

    virtual void awake() {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void start() {}
    // Most behaviours have no per-frame work: the first call to this default says so, and the
    // scene stops calling it (an override that calls it is taken at its word).
    virtual void update(float /*dt*/) { updates_ = false; }
    virtual void on_destroy() {}
    virtual void on_application_pause(bool /*paused*/) {}

    // Pointer events reach the nearest behaviour on the pressed object's path that wants them.
    virtual bool wants_pointer() const { return false; }
    virtual void on_pointer_down(const PointerEvent&) {}
    virtual void on_begin_drag(const PointerEvent&) {}
    virtual void on_drag(const PointerEvent&) {}
    virtual void on_pointer_up(const PointerEvent&) {}

    // Copying templates. Behaviours that may sit on a template derive from Copyable<T>.
    virtual std::unique_ptr<Behaviour> clone() const { return nullptr; }
    // After a copy, node pointers that pointed into the template are pointed into the copy.
    virtual void remap(const NodeMap&) {}

    // Timed routines owned by this behaviour; they die with it. The handle waits on or stops that
    // one routine; stopping by name stops every routine of this behaviour with that name.
    RoutineHandle start_routine(std::string_view name, Routine routine);
    int stop_routines(std::string_view name);
    // Calls fn once after `seconds` (on the frame that reaches it), if this behaviour still lives.
    void invoke(float seconds, std::function<void()> fn);
    // fn, safe to call late: it does nothing once this behaviour is destroyed. Wrap every
    // completion handed to an outside client, and anything posted that captures this.
    template <class F>
    Guarded<F> guard(F fn) {
        return lifetime_.guard(std::move(fn));
    }

    bool started() const { return started_; }
    // Its place among the scene's behaviours: later ones joined later.
    std::uint64_t order() const { return order_; }

  private:
    friend class Node;
    friend class Scene;
    Node* node_ = nullptr;
    bool awoken_ = false;
    bool enabled_ = false;
    bool started_ = false;
    bool start_pending_ = false;
    bool updates_ = true;  // false once the empty default update has run
    std::uint64_t order_ = 0;
    Lifetime lifetime_;
};

template <class T>
class Copyable : public Behaviour {
  public:
    std::unique_ptr<Behaviour> clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

// Points a node pointer that referred into a copied template at the matching copy.
inline void remap_node(Node*& n, const NodeMap& map) {
    if (!n) return;
    auto it = map.find(n);
    if (it != map.end()) n = it->second;
}

}  // namespace eng
