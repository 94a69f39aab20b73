// What the scene keeps between calls: world matrices cached on the nodes, the drawing order kept
// for probes, the parent placement physics looks up once a step. Each must follow every change
// made to what it was made from.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace {

using eng::Affine;
using eng::Node;

// The world matrix made from scratch, from the fields alone.
Affine fresh_world(const Node& n) {
    // Multiplies the local matrices from the root down on every call and never reads
    // world_matrix(), so a stale cache cannot leak into the expected value.
    eng::Vec3 p = n.local_position();
    Affine local = Affine::trs({p.x, p.y}, n.rotation, {n.local_scale.x, n.local_scale.y});
    return n.parent() ? fresh_world(*n.parent()) * local : local;
}

// Compares exactly, without a tolerance. The scene must therefore build its matrices with the same
// operations in the same order as fresh_world; a mathematically equal rearrangement could fail
// here by a rounding error.
void expect_same(const Affine& got, const Affine& want, const std::string& what) {
    EXPECT_EQ(got.a, want.a) << what;
    EXPECT_EQ(got.b, want.b) << what;
    EXPECT_EQ(got.c, want.c) << what;
    EXPECT_EQ(got.d, want.d) << what;
    EXPECT_EQ(got.tx, want.tx) << what;
    EXPECT_EQ(got.ty, want.ty) << what;
}

class SceneCacheTest : public ::testing::Test {
  protected:
    eng::Scene& scene() { return engine.scene(); }
    eng::Engine engine;
};

TEST_F(SceneCacheTest, WorldMatrixFollowsEveryChangeAboveAndOnTheNode) {
    Node& board = scene().create("Board");
    board.size = {640, 640};
    Node& row = board.add_child("Row");
    row.size = {640, 80};
    row.anchor = {0.5f, 1};
    Node& cell = row.add_child("Cell");
    cell.anchored_position = {40, -20, 0};
    cell.anchor = {0, 0.5f};
    Node& other = scene().create("Other");
    other.anchored_position = {-100, 250, 0};
    other.rotation = 40;
    // The turn and the uneven scale make Other's frame unlike Board's, so a matrix kept from the
    // old parent cannot match by chance after the row moves over.
    other.local_scale = {0.5f, 2, 1};

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    // The changes pile up on the same nodes and run in this order. Some rely on earlier ones:
    // turning Other affects the cell only while the row hangs under it.
    const std::vector<Change> changes = {
        {"board moved", [&] { board.anchored_position.x += 30; }},
        {"board rotated", [&] { board.rotation = 25; }},
        {"board scaled",
         [&] {
             board.local_scale = {1.5f, 0.75f, 1};
         }},
        {"canvas scaled", [&] { scene().set_screen_size(1080, 1920); }},
        {"row resized (moves the cell's anchor point)",
         [&] {
             row.size = {500, 90};
         }},
        {"row's pivot moved",
         [&] {
             row.pivot = {0, 1};
         }},
        {"row moved by its anchor",
         [&] {
             row.anchor = {0.25f, 0};
         }},
        {"cell rotated", [&] { cell.rotation = -10; }},
        {"cell placed in world space",
         [&] {
             cell.set_world_position({0.5f, -1, 0});
         }},
        {"row re-parented keeping its place", [&] { row.set_parent(&other); }},
        {"other rotated under the row", [&] { other.rotation = 95; }},
        {"row re-parented keeping its local values", [&] { row.set_parent(&board, false); }},
        {"cell re-parented straight under the canvas", [&] { cell.set_parent(&scene().root()); }},
        {"canvas turned", [&] { scene().root().rotation = 3; }},
    };
    for (const Change& c : changes) {
        cell.world_matrix();  // warm: each change must overturn what is cached
        row.world_matrix();
        c.make();
        // The cell is asked before the row, so it has to notice a change further up by itself, not
        // because its parent was just brought up to date.
        expect_same(cell.world_matrix(), fresh_world(cell), c.what);
        expect_same(row.world_matrix(), fresh_world(row), c.what);
        eng::Affine w = fresh_world(cell);
        EXPECT_EQ(cell.world_position().x, w.tx) << c.what;
        EXPECT_EQ(cell.world_position().y, w.ty) << c.what;
    }
}

TEST_F(SceneCacheTest, ProbesFollowEveryChangeToTheTree) {
    // Three boxes over the same point; the probe answers the topmost in drawing order.
    auto box = [&](const char* name, Node* parent = nullptr) -> Node& {
        // Every box sits at the default position, over the probed point. It needs both parts: the
        // collider for probe_collider and the image for raycast_ui, which top() expects to agree.
        Node& n = scene().create(name, parent);
        n.size = {100, 100};
        n.collider.emplace();
        n.image.emplace();
        return n;
    };
    Node& low = box("Low");
    Node& mid = box("Mid");
    Node& high = box("High");
    // Shelf has no collider or image and is never hit itself; it matters only through its
    // children.
    Node& shelf = scene().create("Shelf");
    const eng::Vec2 p{0, 0};
    auto top = [&] {
        Node* hit = scene().probe_collider(p);
        EXPECT_EQ(hit, scene().raycast_ui(p)) << "both probes read the same order";
        return hit ? hit->name : std::string("none");
    };

    struct Step {
        const char* what;
        std::function<void()> make;
        const char* top;
    };
    // Each step starts from the tree the one before left, so a step put in or moved changes the
    // expected names after it. After the first reorder, for example, the order is High, Low, Mid,
    // Shelf, which makes Mid the topmost.
    const std::vector<Step> steps = {
        {"as built", [] {}, "High"},
        {"reordered below the others", [&] { high.set_sibling_index(0); }, "Mid"},
        {"moved to the end", [&] { low.set_as_last_sibling(); }, "Low"},
        {"deactivated", [&] { low.set_active(false); }, "Mid"},
        {"a parent deactivated",
         [&] {
             mid.set_parent(&shelf, false);
             shelf.set_active(false);
         },
         "High"},
        {"the parent back", [&] { shelf.set_active(true); }, "Mid"},
        {"a sorting override enabled",
         [&] {
             // High is still the first sibling, so it can win only through the override: even
             // order 0 lifts it above nodes that have none.
             high.sorting = eng::SortOverride{true, 0};
         },
         "High"},
        {"the override switched off in place", [&] { high.sorting->enabled = false; }, "Mid"},
        {"the override removed, then back",
         [&] {
             // Both edits fall between two probes, so the scene never sees the override missing,
             // only one that has been replaced.
             high.sorting.reset();
             high.sorting.emplace(eng::SortOverride{.enabled = true, .order = 5});
         },
         "High"},
        {"its collider removed",
         [&] {
             // Both go together, or the two probes would disagree inside top(). The override stays
             // on and must not matter for a node that can't be hit.
             high.collider.reset();
             high.image.reset();
         },
         "Mid"},
        {"a new box added on top", [&] { box("New"); }, "New"},
        {"a box added inside the shelf", [&] { box("Inner", &shelf); }, "New"},
        {"the shelf moved last", [&] { shelf.set_as_last_sibling(); }, "Inner"},
        {"reactivated on top",
         [&] {
             low.set_active(true);
             low.set_as_last_sibling();
         },
         "Low"},
        {"destroyed (gone at the end of the frame)",
         [&] {
             low.destroy();
             // A step of zero time reaches the end of the frame, where destroyed nodes go, without
             // advancing the clock.
             engine.step(0);
         },
         "Inner"},
        {"a copy of a subtree, the original hidden",
         [&] {
             // The copies have the same names, but with the original hidden "Inner" can only be
             // the copy. It also has to be drawn after New to win.
             scene().instantiate(shelf, &scene().root());
             shelf.set_active(false);
         },
         "Inner"},
    };
    for (const Step& s : steps) {
        top();  // warm
        s.make();
        EXPECT_EQ(top(), s.top) << s.what;
    }
}

TEST_F(SceneCacheTest, ProbesSeeNodesMovedWithoutAnyTreeChange) {
    Node& board = scene().create("Board");
    Node& cell = board.add_child("Cell");
    cell.size = {100, 100};
    cell.collider.emplace();
    // Probes take world coordinates while positions and sizes are in canvas units, so the expected
    // points are scaled by this.
    float k = scene().world_per_canvas_unit();
    EXPECT_EQ(scene().probe_collider({0, 0}), &cell);
    board.anchored_position = {300, 0, 0};  // a plain field write: nothing in the tree changed
    EXPECT_EQ(scene().probe_collider({0, 0}), nullptr);
    EXPECT_EQ(scene().probe_collider({300 * k, 0}), &cell);
    // The collider's own size takes over from the node's. A point 20 units off centre was inside
    // the 100 unit box, whose half width is 50, and is outside the new one, whose half width is 5.
    cell.collider->size = eng::Vec2{10, 10};
    EXPECT_EQ(scene().probe_collider({(300 + 20) * k, 0}), nullptr);
}

class BodyCacheTest : public SceneCacheTest {
  protected:
    Node& body(Node& parent, const char* name, eng::Vec2 velocity) {
        Node& n = parent.add_child(name);
        // This must come first, as it gives the node the body that the next lines write to.
        // Without gravity, the velocity is the only thing that moves it.
        engine.physics().set_dynamic(n);
        n.body->gravity_scale = 0;
        n.body->velocity = velocity;
        return n;
    }
    static eng::Vec2 world(const Node& n) { return n.world_position().xy(); }
};

TEST_F(BodyCacheTest, BodiesUnderASharedParentUseItsPlacementOfNow) {
    Node& holder = scene().create("Holder");
    holder.rotation = 30;
    holder.local_scale = {2, 2, 1};
    Node& a = body(holder, "A", {1, 0});
    Node& b = body(holder, "B", {0, -2});
    const float dt = 0.5f;
    for (int turn = 0; turn < 3; ++turn) {
        // Moved between steps, as a tween would: the next step must not use the old placement.
        holder.rotation += 50;
        holder.anchored_position.x += 40;
        // Read after the holder has moved, so the differences below hold only what the physics
        // step adds.
        eng::Vec2 a0 = world(a), b0 = world(b);
        // Steps physics directly with the whole dt. Velocities are in world space whatever the
        // parent's turn and scale: A moves by 1 * 0.5 in x and B by -2 * 0.5 in y.
        engine.physics().step(dt);
        EXPECT_NEAR(world(a).x, a0.x + 0.5f, 1e-4f) << turn;
        EXPECT_NEAR(world(a).y, a0.y, 1e-4f) << turn;
        EXPECT_NEAR(world(b).x, b0.x, 1e-4f) << turn;
        EXPECT_NEAR(world(b).y, b0.y - 1, 1e-4f) << turn;
    }
}

TEST_F(BodyCacheTest, BodiesUnderParentsInTurnEachUseTheirOwn) {
    // Bodies alternate between two parents placed differently, and the root: each must move
    // in its own parent's frame, however the frames of a step are looked up and stored.
    Node& left = scene().create("Left");
    left.rotation = 90;
    left.anchored_position = {-200, 0, 0};
    Node& right = scene().create("Right");
    right.local_scale = {0.5f, 3, 1};
    right.anchored_position = {200, 50, 0};
    // Neighbouring entries always differ, and Left and Right come back after others, so a
    // placement kept from the previous body, or stored under the wrong parent, shows up as a wrong
    // move.
    Node* parents[] = {&left, &right, &left, &scene().root(), &right, &left};
    std::vector<Node*> bodies;
    for (Node* p : parents)
        bodies.push_back(&body(*p, "Body", {2, -1}));
    const float dt = 0.25f;
    for (int turn = 0; turn < 3; ++turn) {
        right.rotation += 20;  // between steps: the next step must see it
        std::vector<eng::Vec2> before;
        for (Node* b : bodies)
            before.push_back(world(*b));
        engine.physics().step(dt);
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            // Velocity (2, -1) over 0.25 s is (0.5, -0.25) in world space for all six bodies,
            // whichever parent they have.
            EXPECT_NEAR(world(*bodies[i]).x, before[i].x + 0.5f, 1e-3f) << turn << " " << i;
            EXPECT_NEAR(world(*bodies[i]).y, before[i].y - 0.25f, 1e-3f) << turn << " " << i;
        }
    }
}

TEST_F(BodyCacheTest, ABodyInsideASpinningBodyRidesWithIt) {
    // Stepped in the order they became dynamic: Before sees the outer body before it turns,
    // Inner after, so the outer body's placement of then is no good for Inner.
    Node& outer = scene().create("Outer");
    body(outer, "Before", {0, 0});
    // Called directly because body() would create a new node. Its place between the two children
    // sets the stepping order this test depends on.
    engine.physics().set_dynamic(outer);
    outer.body->gravity_scale = 0;
    outer.body->angular_velocity = 90;
    Node& inner = body(outer, "Inner", {1, 0});
    // Set away from the outer body's pivot, so that turning the outer body really carries Inner
    // along; at the pivot an outdated placement would go unnoticed.
    inner.anchored_position = {100, 0, 0};
    const float dt = 0.5f;
    eng::Vec3 local = inner.local_position();
    engine.physics().step(dt);
    // The old local position put through the outer body's new matrix is where the turn alone takes
    // Inner. Its own velocity then adds 1 * 0.5 in world x.
    eng::Vec2 carried = outer.world_matrix().apply({local.x, local.y});
    EXPECT_NEAR(world(inner).x, carried.x + 0.5f, 1e-4f);
    EXPECT_NEAR(world(inner).y, carried.y, 1e-4f);
    EXPECT_FLOAT_EQ(outer.rotation, 45);
}

}  // namespace
