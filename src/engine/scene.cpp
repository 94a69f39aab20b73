#include "engine/scene.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "engine/engine.h"
#include "engine/node_cache.h"

namespace eng {

Scene::Scene(Engine& engine) : engine_(&engine) {
    slots_.reserve(1024);
    root_ = std::make_unique<Node>(*this, "Canvas");
    apply_canvas();
}

Scene::~Scene() {
    destroy_all();
}

void Scene::set_state(std::unique_ptr<SceneState> state) {
    std::unique_ptr<SceneState> old = std::move(state_);
    state_ = std::move(state);
    // The old one leaves and the new one enters; the old one goes after it has left.
    if (Engine::current_or_null() == engine_) Engine::make_current(engine_);
}

void Scene::destroy_all() {
    tearing_down_ = true;
    if (root_) teardown(*root_);
    root_.reset();
}

std::uint32_t Scene::register_node(Node* n, std::uint32_t& gen_out) {
    std::uint32_t slot;
    if (!free_slots_.empty()) {
        slot = free_slots_.back();
        free_slots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    slots_[slot].node = n;
    gen_out = slots_[slot].gen;
    ++live_nodes_;
    return slot;
}

void Scene::unregister_node(std::uint32_t slot) {
    slots_[slot].node = nullptr;
    ++slots_[slot].gen;  // every old handle to this slot now answers null
    free_slots_.push_back(slot);
    --live_nodes_;
}

Node& Scene::create(std::string name, Node* parent) {
    Node* p = parent ? parent : root_.get();
    auto node = std::make_unique<Node>(*this, std::move(name));
    Node& ref = *node;
    ref.parent_ = p;
    p->children_.push_back(std::move(node));
    order_changed();
    return ref;
}

std::unique_ptr<Node> Scene::copy_subtree(const Node& src, Node& parent, NodeMap& map) {
    auto node = std::make_unique<Node>(*this, src.name);
    Node& n = *node;
    n.anchor = src.anchor;
    n.pivot = src.pivot;
    n.size = src.size;
    n.anchored_position = src.anchored_position;
    n.rotation = src.rotation;
    n.local_scale = src.local_scale;
    n.image = src.image;
    n.text = src.text;
    n.collider = src.collider;
    n.body = src.body;
    n.group_alpha = src.group_alpha;
    n.sorting = src.sorting;
    n.button = src.button;
    n.active_ = src.active_;
    n.parent_ = &parent;
    map.add(&src, &n);
    for (const auto& c : src.children_)
        n.children_.push_back(copy_subtree(*c, n, map));
    return node;
}

Node& Scene::instantiate(const Node& tmpl, Node* parent) {
    Node* p = parent ? parent : (tmpl.parent_ ? tmpl.parent_ : root_.get());
    // Kept between copies for its buckets; taken out while in use, as an awake below may copy.
    NodeMap map = std::move(copy_map_);
    map.clear();
    std::unique_ptr<Node> detached = copy_subtree(tmpl, *p, map);
    Node& copy = *detached;
    // Hierarchy order, not the map's: wake-up order must not depend on where nodes landed in
    // memory, or random draws made in awake would not replay from a seed.
    std::vector<const Node*> order = std::move(copy_order_buffer_);
    std::vector<const Node*> stack = std::move(copy_walk_buffer_);
    order.clear();
    if (tmpl.children_.empty()) {
        order.push_back(&tmpl);  // most copies are one node: no walk
    } else {
        stack.assign(1, &tmpl);
        while (!stack.empty()) {
            const Node* cur = stack.back();
            stack.pop_back();
            order.push_back(cur);
            for (auto it = cur->children_.rbegin(); it != cur->children_.rend(); ++it)
                stack.push_back(it->get());
        }
    }
    // Behaviours come after the whole tree exists, so their awake sees their children.
    std::vector<std::pair<Node*, Behaviour*>> made = std::move(made_buffer_);
    made.clear();
    for (const Node* src : order) {
        // Every node of the template was copied; a lone node's copy is the one just made.
        Node* dst = order.size() == 1 ? &copy : map.find(src)->second;
        dst->behaviours_.reserve(src->behaviours_.size());
        for (const auto& b : src->behaviours_) {
            auto c = b->clone();
            assert(c && "a behaviour on a template must derive from eng::Copyable");
            if (!c) continue;
            c->awoken_ = c->enabled_ = c->started_ = c->start_pending_ = false;
            c->remap(map);
            c->node_ = dst;
            made.emplace_back(dst, c.get());
            dst->behaviours_.push_back(std::move(c));
        }
    }
    p->children_.push_back(std::move(detached));
    order_changed();
    // From a list, not the nodes' vectors: an awake may add behaviours (which register
    // themselves) and so move those vectors.
    copy_order_buffer_ = std::move(order);
    copy_walk_buffer_ = std::move(stack);
    copy_map_ = std::move(map);
    // Taken out while the awakes run: one of them may instantiate in turn.
    for (auto& [dst, b] : made)
        behaviour_added(*dst, *b);
    made_buffer_ = std::move(made);
    return copy;
}

void Scene::behaviour_added(Node& n, Behaviour& b) {
    b.order_ = ++behaviours_made_;
    live_.push_back(&b);
    if (!n.active_in_hierarchy()) return;
    if (!b.awoken_) {
        b.awoken_ = true;
        b.awake();
    }
    if (!b.enabled_) {
        b.enabled_ = true;
        b.on_enable();
        if (!b.started_) mark_start_pending(b);
    }
}

void Scene::activation_changed(Node& n, bool now_active) {
    // Buffers kept between calls, taken out while in use: a lifecycle call below may switch
    // other nodes, and that nested call makes its own.
    std::vector<Node*> stack = std::move(walk_buffer_);
    std::vector<Node*> order = std::move(order_buffer_);
    std::vector<Behaviour*> bs = std::move(behaviour_buffer_);
    stack.assign(1, &n);
    order.clear();
    // Only descendants whose own flags allow it change state with this node.
    while (!stack.empty()) {
        Node* cur = stack.back();
        stack.pop_back();
        if (cur != &n && !cur->active_) continue;
        order.push_back(cur);
        for (auto it = cur->children_.rbegin(); it != cur->children_.rend(); ++it)
            stack.push_back(it->get());
    }
    for (Node* cur : order) {
        // Copy: a lifecycle call may add behaviours to its node.
        bs.clear();
        for (auto& b : cur->behaviours_)
            bs.push_back(b.get());
        for (Behaviour* b : bs) {
            // A call made above may have flipped this node back (an on_enable hiding a child).
            if (cur->active_in_hierarchy() != now_active) break;
            if (now_active) {
                if (!b->awoken_) {
                    b->awoken_ = true;
                    b->awake();
                }
                if (!b->enabled_) {
                    b->enabled_ = true;
                    b->on_enable();
                    if (!b->started_) mark_start_pending(*b);
                }
            } else if (b->enabled_) {
                b->enabled_ = false;
                b->on_disable();
            }
        }
    }
    walk_buffer_ = std::move(stack);
    order_buffer_ = std::move(order);
    behaviour_buffer_ = std::move(bs);
}

void Scene::destroy(Node& node) {
    if (&node == root_.get() || node.destroy_pending_) return;
    node.destroy_pending_ = true;
    doomed_.push_back(node.ref());
}

void Scene::teardown(Node& n) {
    for (auto& c : n.children_)
        teardown(*c);
    for (auto& b : n.behaviours_) {
        if (b->enabled_ && !tearing_down_) {
            b->enabled_ = false;
            b->on_disable();
        }
        if (b->awoken_) b->on_destroy();
        engine_->routines().stop_all(b.get());
        std::erase(live_, b.get());
        std::erase(pending_starts_, b.get());
        started_changed_ = true;
    }
}

void Scene::flush_destroyed() {
    while (!doomed_.empty()) {
        std::vector<NodeRef> batch;
        batch.swap(doomed_);
        for (NodeRef ref : batch) {
            Node* n = ref.get();
            if (!n || !n->parent_) continue;  // already gone with an ancestor
            teardown(*n);
            auto& sib = n->parent_->children_;
            auto it =
                std::find_if(sib.begin(), sib.end(), [n](const auto& c) { return c.get() == n; });
            if (it != sib.end()) {
                sib.erase(it);
                order_changed();
            }
        }
    }
}

Node* Scene::find(std::string_view name) {
    std::vector<Node*> stack{root_.get()};
    while (!stack.empty()) {
        Node* cur = stack.back();
        stack.pop_back();
        if (!cur->active_) continue;
        if (cur->name == name) return cur;
        for (auto it = cur->children_.rbegin(); it != cur->children_.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

void Scene::set_screen_size(int width_px, int height_px) {
    screen_ = {static_cast<float>(std::max(1, width_px)),
               static_cast<float>(std::max(1, height_px))};
    apply_canvas();
}

void Scene::apply_canvas() {
    // The usual canvas-scaler rule: blend the width and height ratios in log space.
    float lw = std::log2(screen_.x / canvas_.reference.x);
    float lh = std::log2(screen_.y / canvas_.reference.y);
    float scale_factor = std::exp2(lw + (lh - lw) * canvas_.match_height);
    root_->size = {screen_.x / scale_factor, screen_.y / scale_factor};
    float wpu = canvas_.world_height / screen_.y * scale_factor;
    root_->local_scale = {wpu, wpu, 1};
    root_->anchored_position = {0, 0, 0};
}

float Scene::world_per_canvas_unit() const {
    return root_->local_scale.x;
}

Vec2 Scene::screen_to_world(Vec2 px) const {
    float k = canvas_.world_height / screen_.y;
    return {(px.x - screen_.x / 2) * k, (screen_.y / 2 - px.y) * k};
}

Vec2 Scene::world_to_screen(Vec2 w) const {
    float k = screen_.y / canvas_.world_height;
    return {w.x * k + screen_.x / 2, screen_.y / 2 - w.y * k};
}

namespace {
// Read through a const node: a non-const look at the part counts as a change to the order.
bool overridden(const Node& n) {
    return n.sorting && n.sorting->enabled;
}
int override_order(const Node& n) {
    return n.sorting->order;
}

void collect(Node& n, const Affine& parent_world, float parent_alpha, bool is_root,
             std::vector<DrawEntry>& out, std::vector<DrawEntry>& deferred_roots) {
    if (!n.active_self()) return;
    Affine world = is_root ? n.local_matrix() : parent_world * n.local_matrix();
    float alpha = parent_alpha * n.group_alpha.value_or(1.0f);
    DrawEntry e{&n, world, alpha};
    if (!is_root && overridden(n)) {
        deferred_roots.push_back(e);
        return;
    }
    out.push_back(e);
    for (auto& c : n.children())
        collect(*c, world, alpha, false, out, deferred_roots);
}

// A node scaled to nothing covers no point; its matrix has no inverse to test one with.
bool collapsed(const Affine& m) {
    return m.a * m.d - m.b * m.c == 0;
}

void sort_overrides(std::vector<DrawEntry>& roots) {
    std::stable_sort(roots.begin(), roots.end(), [](const DrawEntry& a, const DrawEntry& b) {
        return override_order(*a.node) < override_order(*b.node);
    });
}

// An overridden subtree; overrides nested in it draw right above it, each with its own subtree.
void collect_override(const DrawEntry& d, std::vector<DrawEntry>& out) {
    out.push_back(d);
    std::vector<DrawEntry> nested;
    for (auto& c : d.node->children())
        collect(*c, d.world, d.alpha, false, out, nested);
    sort_overrides(nested);
    for (const DrawEntry& x : nested)
        collect_override(x, out);
}
}  // namespace

void Scene::collect_draw_order(std::vector<DrawEntry>& out) const {
    out.clear();
    std::vector<DrawEntry> deferred;
    collect(*root_, {}, 1.0f, true, out, deferred);
    // Overridden subtrees draw above everything else, lowest order first, in hierarchy order.
    sort_overrides(deferred);
    for (const DrawEntry& d : deferred)
        collect_override(d, out);
}

namespace {
// Where the order goes: every node, and apart the ones with a collider, both in drawing order.
struct OrderSink {
    std::vector<Node*>& nodes;
    std::vector<Node*>& colliders;
    void add(Node* n) {
        nodes.push_back(n);
        if (std::as_const(*n).collider) colliders.push_back(n);
    }
};

// The same walk as collect() and collect_override(), keeping only the nodes. Without recursion:
// the order is rebuilt whenever the tree changes, and that walk visits every node. `stack` lends
// its storage and is left as it was found.
void order_nodes(Node& top, bool is_root, OrderSink& out, std::vector<Node*>& deferred,
                 std::vector<Scene::OrderLevel>& stack) {
    // Whether to go on into the node's children.
    auto visit = [&](Node& n, bool root) {
        if (!n.active_self()) return false;
        if (!root && overridden(n)) {
            deferred.push_back(&n);
            return false;
        }
        out.add(&n);
        return !n.children().empty();
    };
    if (!visit(top, is_root)) return;
    const std::size_t base = stack.size();
    const auto& first = top.children();
    stack.push_back({first.data(), first.data() + first.size()});
    while (stack.size() > base) {
        Scene::OrderLevel& level = stack.back();
        if (level.next == level.end) {
            stack.pop_back();
            continue;
        }
        Node& n = **level.next++;
        if (visit(n, false)) {
            const auto& kids = n.children();
            stack.push_back({kids.data(), kids.data() + kids.size()});
        }
    }
}

// `spare` lends storage to the nested levels: one vector per depth, kept between rebuilds.
void order_overrides(std::vector<Node*>& roots, OrderSink& out,
                     std::vector<std::vector<Node*>>& spare, std::size_t depth,
                     std::vector<Scene::OrderLevel>& stack) {
    std::stable_sort(roots.begin(), roots.end(), [](const Node* a, const Node* b) {
        return override_order(*a) < override_order(*b);
    });
    if (spare.size() <= depth) spare.resize(depth + 1);
    for (Node* d : roots) {
        out.add(d);
        std::vector<Node*> nested = std::move(spare[depth]);
        nested.clear();
        for (auto& c : d->children())
            order_nodes(*c, false, out, nested, stack);
        order_overrides(nested, out, spare, depth + 1, stack);
        spare[depth] = std::move(nested);
    }
}
}  // namespace

void Scene::refresh_probe_order() const {
    if (probe_order_at_ == order_changes_) return;
    probe_order_.clear();
    probe_colliders_.clear();
    if (order_spare_.empty()) order_spare_.resize(1);
    std::vector<Node*> deferred = std::move(order_spare_[0]);
    deferred.clear();
    OrderSink sink{probe_order_, probe_colliders_};
    order_nodes(*root_, true, sink, deferred, order_stack_);
    order_overrides(deferred, sink, order_spare_, 1, order_stack_);
    order_spare_[0] = std::move(deferred);
    probe_order_at_ = order_changes_;
}

Node* Scene::probe_collider(Vec2 world) const {
    Node* hit = nullptr;
    probe_colliders({&world, 1}, {&hit, 1});
    return hit;
}

void Scene::probe_colliders(std::span<const Vec2> points, std::span<Node*> hits) const {
    assert(hits.size() >= points.size());
    refresh_probe_order();
    std::fill(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(points.size()), nullptr);
    std::size_t open = points.size();
    // Nothing changes during a probe: parents shared by many colliders are checked once.
    std::uint64_t pass = next_stamp();
    for (auto it = probe_colliders_.rbegin(); open > 0 && it != probe_colliders_.rend(); ++it) {
        const Node* n = *it;  // read only: a non-const look at the collider counts as a change
        Node::Cache::refresh_world(*n, pass);
        const Affine& m = n->world_;
        if (collapsed(m)) continue;
        const Affine& inverse = Node::Cache::fresh_world_inverse(*n);
        Vec2 size = n->collider->size.value_or(n->size);
        Vec2 centre{(0.5f - n->pivot.x) * n->size.x + n->collider->offset.x,
                    (0.5f - n->pivot.y) * n->size.y + n->collider->offset.y};
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (hits[i]) continue;
            Vec2 local = inverse.apply(points[i]);
            if (std::abs(local.x - centre.x) <= size.x / 2 &&
                std::abs(local.y - centre.y) <= size.y / 2) {
                hits[i] = *it;
                --open;
            }
        }
    }
}

Node* Scene::raycast_ui(Vec2 world) const {
    refresh_probe_order();
    std::uint64_t pass = next_stamp();
    for (auto it = probe_order_.rbegin(); it != probe_order_.rend(); ++it) {
        Node* n = *it;
        if (!n->image || !n->image->raycast_target) continue;
        Node::Cache::refresh_world(*n, pass);
        const Affine& m = n->world_;
        if (collapsed(m)) continue;
        Vec2 local = Node::Cache::fresh_world_inverse(*n).apply(world);
        Vec2 lo = n->rect_min(), hi = n->rect_max();
        if (local.x >= lo.x && local.x <= hi.x && local.y >= lo.y && local.y <= hi.y) return n;
    }
    return nullptr;
}

void Scene::mark_start_pending(Behaviour& b) {
    b.start_pending_ = starts_pending_ = true;
    pending_starts_.push_back(&b);
}

namespace {
bool made_before(const Behaviour* a, const Behaviour* b) {
    return a->order() < b->order();
}
}  // namespace

void Scene::run_starts() {
    // Most frames enable nothing; then there is nothing to look for. Whatever the starts below
    // enable is started on the next frame, so it raises the flag again.
    if (!starts_pending_) return;
    starts_pending_ = false;
    // The ones marked since the last time, in the order of live_ (the order they were made in).
    std::vector<Behaviour*> pending = std::move(frame_buffer_);
    pending.clear();
    pending.swap(pending_starts_);
    std::sort(pending.begin(), pending.end(), made_before);
    // Behaviours are only deleted at the end of a frame, so the snapshots below stay valid.
    for (Behaviour* b : pending) {
        if (!b->start_pending_ || !b->enabled_) continue;  // marked twice, or disabled since
        b->start_pending_ = false;
        b->started_ = true;
        fresh_starts_.push_back(b);
        b->start();
    }
    frame_buffer_ = std::move(pending);
}

void Scene::run_updates(float dt) {
    // Only started behaviours update, and a behaviour starts only in run_starts: the started
    // ones, in the order of live_, are listed again only when one has gone, and the ones just
    // started join in their place. What an update adds is not started, so the list holds for
    // the whole loop. Those with nothing to do each frame leave it after their first update.
    if (started_changed_) {
        started_.clear();
        for (Behaviour* b : live_)
            if (b->started_ && b->updates_) started_.push_back(b);
        started_changed_ = false;
    } else {
        for (Behaviour* b : fresh_starts_)
            if (b->updates_)
                started_.insert(std::upper_bound(started_.begin(), started_.end(), b, made_before),
                                b);
    }
    fresh_starts_.clear();
    bool idle_found = false;
    for (std::size_t i = 0, n = started_.size(); i < n; ++i)
        if (Behaviour* b = started_[i]; b->enabled_) {
            b->update(dt);
            idle_found = idle_found || !b->updates_;
        }
    if (idle_found) std::erase_if(started_, [](const Behaviour* b) { return !b->updates_; });
}

void Scene::broadcast_pause(bool paused) {
    std::vector<Behaviour*> snapshot = live_;
    for (Behaviour* b : snapshot)
        b->on_application_pause(paused);
}

Engine& Behaviour::engine() const {
    return node_->scene().engine();
}

RoutineHandle Behaviour::start_routine(std::string_view name, Routine routine) {
    return engine().routines().start(this, name, std::move(routine));
}

int Behaviour::stop_routines(std::string_view name) {
    return engine().routines().stop(this, name);
}

namespace {
Routine delayed_call(double seconds, std::function<void()> fn) {
    co_await wait(seconds);
    fn();
}
}  // namespace

void Behaviour::invoke(float seconds, std::function<void()> fn) {
    start_routine("invoke", delayed_call(seconds, guard(std::move(fn))));
}

}  // namespace eng
