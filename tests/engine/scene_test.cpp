// The scene graph: lookups, template copies, reparenting, handles, lifecycle, drawing order,
// probes and the canvas scaler.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace {

using eng::Node;

// Writes every lifecycle call as "<node> <call>" into a shared log.
struct Recorder : eng::Copyable<Recorder> {
    // A copied behaviour carries this pointer along, so a Recorder on an instantiated node writes
    // to the same log as the one on its template.
    std::vector<std::string>* log = nullptr;
    explicit Recorder(std::vector<std::string>& l) : log(&l) {}
    // The name is read at the time of the call, through the node that owns this recorder. A
    // template and its copy have the same name, so their entries look alike in the log.
    void note(const char* what) { log->push_back(node().name + " " + what); }
    void awake() override { note("awake"); }
    void on_enable() override { note("enable"); }
    void start() override { note("start"); }
    void update(float) override { note("update"); }
    void on_disable() override { note("disable"); }
    void on_destroy() override { note("destroy"); }
};

class SceneTest : public ::testing::Test {
  protected:
    // Nodes made with `scene().create` become children of `root()`, which is why the tests can
    // count them there.
    eng::Scene& scene() { return engine.scene(); }
    Node& root() { return scene().root(); }

    // Members are destroyed in reverse order of declaration, so this must stay above `engine`.
    std::vector<std::string> log;  // outlives the engine: teardown calls still write to it
    eng::Engine engine;
};

using Log = std::vector<std::string>;

// Two nodes share the name Target. `find` searches the whole scene but skips what is not active in
// the hierarchy, while `find_child` and `find_descendant` start from a given node and return
// inactive matches too.
TEST_F(SceneTest, FindLooksAtDirectChildrenOrActiveNodesOnly) {
    Node& hidden = scene().create("Hidden");
    Node& hidden_target = hidden.add_child("Target");
    Node& shown = scene().create("Shown");
    Node& deep = shown.add_child("Panel").add_child("Target");
    hidden.set_active(false);

    EXPECT_EQ(scene().find("Target"), &deep);
    EXPECT_EQ(shown.find_child("Target"), nullptr);  // a grandchild is not a child
    EXPECT_EQ(hidden.find_child("Target"), &hidden_target);
    EXPECT_EQ(hidden.find_descendant("Target"), &hidden_target);
    // Both Targets still exist here. One is switched off itself and the other sits under a
    // switched-off parent, and either state is enough to hide a node from `find`.
    deep.set_active(false);
    EXPECT_EQ(scene().find("Target"), nullptr);
    EXPECT_EQ(scene().find("Missing"), nullptr);
}

// Points at a node inside its own template and at one outside it.
struct PieceLinks : eng::Copyable<PieceLinks> {
    Node* first_block = nullptr;
    Node* board = nullptr;
    // Runs on the copy, whose pointers still hold the template's values at that moment. A pointer
    // to a node inside the copied subtree is swapped for that node's copy, and a pointer to a node
    // outside it stays as it was.
    void remap(const eng::NodeMap& map) override {
        eng::remap_node(first_block, map);
        eng::remap_node(board, map);
    }
};

// Adds a behaviour to its own node while the copy is being woken.
struct AddsOnAwake : eng::Copyable<AddsOnAwake> {
    struct Extra : eng::Behaviour {
        int updates = 0;
        void update(float) override { ++updates; }
    };
    // This grows the node's own list of behaviours while that list is being woken, so the waking
    // code may not hold on to iterators or references into it.
    void awake() override { node().add<Extra>(); }
};

struct Marker : eng::Copyable<Marker> {};

// The template is given one case of each kind: an inner and an outer link, a grandchild, an
// inactive child, and a behaviour that adds another on awake. The copy is then compared with it
// piece by piece.
TEST_F(SceneTest, InstantiateCopiesTheSubtreeAndRemapsInternalLinks) {
    Node& board = scene().create("Board");
    Node& shelf = scene().create("Templates");
    shelf.set_active(false);  // templates wait here, active themselves but never awake
    Node& tmpl = shelf.add_child("Piece");
    tmpl.size = {300, 200};
    tmpl.rotation = 15;
    tmpl.add<Recorder>(log);
    auto& links = tmpl.add<PieceLinks>();
    tmpl.add<AddsOnAwake>();
    tmpl.add<Marker>();  // four behaviours fill the vector, so the fifth moves it
    for (int i = 0; i < 8; ++i) {
        Node& block = tmpl.add_child("Block" + std::to_string(i));
        block.anchored_position = {i * 10.0f, 0, 0};
        block.image.emplace();
        block.add<Recorder>(log);
        // The grandchild shows that the copy goes deeper than one level and fixes where Shadow
        // must appear in the wake order.
        if (i == 3) block.add_child("Shadow").add<Recorder>(log);
        if (i == 5) block.set_active(false);
    }
    links.first_block = tmpl.first_child();
    links.board = &board;
    // Eight Recorders on blocks, one on Shadow and one on Piece are in place, yet none has been
    // called, because the shelf above them is inactive. Each entry logged after this point
    // therefore comes from the copy.
    ASSERT_TRUE(log.empty());

    Node& copy = scene().instantiate(tmpl, &root());
    // Woken in hierarchy order, so seeded draws made in awake replay the same way every run.
    Log expected{"Piece awake", "Piece enable"};
    // Parents come before their children, and a child's whole subtree comes before the next
    // sibling, so Shadow falls between Block3 and Block4. Block5 is copied as inactive and stays
    // silent. That makes 2 + 7 * 2 + 2 = 18 entries.
    for (int i = 0; i < 8; ++i) {
        if (i == 5) continue;
        std::string b = "Block" + std::to_string(i);
        expected.insert(expected.end(), {b + " awake", b + " enable"});
        if (i == 3) expected.insert(expected.end(), {"Shadow awake", "Shadow enable"});
    }
    EXPECT_EQ(log, expected);

    ASSERT_EQ(copy.child_count(), 8);
    EXPECT_EQ(copy.parent(), &root());
    EXPECT_EQ(copy.size, tmpl.size);
    EXPECT_FLOAT_EQ(copy.rotation, 15);
    // Block4 was placed at 4 * 10 = 40.
    EXPECT_EQ(copy.child(4)->anchored_position.x, 40);
    EXPECT_TRUE(copy.child(4)->image.has_value());
    EXPECT_FALSE(copy.child(5)->active_self());
    EXPECT_NE(copy.child(3)->find_child("Shadow"), nullptr);

    auto* copied_links = copy.get<PieceLinks>();
    ASSERT_NE(copied_links, nullptr);
    EXPECT_EQ(copied_links->first_block, copy.first_child());
    EXPECT_EQ(copied_links->board, &board);
    EXPECT_EQ(links.first_block, tmpl.first_child());  // the template keeps its own links
    // The template was never woken, so its AddsOnAwake has not run and only the copy gains an
    // Extra.
    EXPECT_EQ(tmpl.get<AddsOnAwake::Extra>(), nullptr);

    auto* extra = copy.get<AddsOnAwake::Extra>();
    ASSERT_NE(extra, nullptr);
    // Recorder, PieceLinks, AddsOnAwake and Marker were copied, and Extra was added on awake.
    EXPECT_EQ(copy.behaviours().size(), 5u);
    engine.step(1.0 / 60);
    EXPECT_EQ(extra->updates, 1);  // registered once, so updated once a frame
}

// Here the template is also the new parent. If the copy were hung under Row before Row's children
// had been read, it would turn up among the children still to be copied. It must hold Cell alone
// and no copy of itself.
TEST_F(SceneTest, InstantiateIntoItsOwnTemplateCopiesItOnce) {
    Node& row = scene().create("Row");
    row.add_child("Cell").add<Recorder>(log);
    // Row is active, so adding the Recorder has already logged an awake and an enable. They are
    // dropped so that only the copy's calls remain.
    log.clear();
    Node& copy = scene().instantiate(row, &row);
    EXPECT_EQ(copy.parent(), &row);
    ASSERT_EQ(row.child_count(), 2);
    EXPECT_EQ(row.child(1), &copy);
    ASSERT_EQ(copy.child_count(), 1);
    EXPECT_EQ(copy.first_child()->name, "Cell");
    EXPECT_EQ(log, (Log{"Cell awake", "Cell enable"}));
}

// The two parents differ in position, rotation, scale, size, pivot and depth, so an error in any
// one of these terms would move the node. Both parents scale x and y equally. With unequal
// factors, a rotated child could come out sheared, which no local rotation and scale can express.
TEST_F(SceneTest, SetParentKeepsWorldPlacementUnderRotatedScaledParents) {
    Node& from = scene().create("From");
    from.anchored_position = {120, -40, 2};
    from.rotation = 30;
    from.local_scale = {2, 2, 1};
    from.size = {300, 100};
    from.pivot = {0.2f, 0.7f};
    Node& to = scene().create("To");
    to.anchored_position = {-200, 300, -1};
    to.rotation = -75;
    to.local_scale = {0.5f, 0.5f, 1};
    to.size = {80, 500};
    to.pivot = {1, 0};
    Node& n = from.add_child("Piece");
    n.anchor = {0, 1};
    n.anchored_position = {25, -10, 3};
    n.rotation = 20;
    n.local_scale = {1, 1.5f, 1};

    eng::Affine before = n.world_matrix();
    eng::Vec3 world_before = n.world_position();
    n.set_parent(&to);
    eng::Affine after = n.world_matrix();
    EXPECT_EQ(n.parent(), &to);
    const float eps = 1e-4f;
    // The affine covers only the plane, so depth is compared separately through `world_position`.
    EXPECT_NEAR(after.a, before.a, eps);
    EXPECT_NEAR(after.b, before.b, eps);
    EXPECT_NEAR(after.c, before.c, eps);
    EXPECT_NEAR(after.d, before.d, eps);
    EXPECT_NEAR(after.tx, before.tx, eps);
    EXPECT_NEAR(after.ty, before.ty, eps);
    EXPECT_NEAR(n.world_position().z, world_before.z, eps);
    // The world angle is 30 + 20 = 50 degrees. Under a parent turned by -75 the local angle must
    // be 50 + 75 = 125.
    EXPECT_NEAR(n.rotation, 20 + 30 + 75, 1e-3);
    // The world x scale is 2 * 1 = 2, and the new parent scales by 0.5, so the local scale becomes
    // 2 / 0.5 = 4.
    EXPECT_NEAR(n.local_scale.x, 4, 1e-4);

    Node& plain = from.add_child("Plain");
    plain.anchored_position = {5, 6, 0};
    plain.set_parent(&to, false);  // local values kept as they are
    EXPECT_EQ(plain.anchored_position, (eng::Vec3{5, 6, 0}));
}

// `destroy` only marks the node. It stays in the tree, and its handle still resolves, until the
// step that follows has finished.
TEST_F(SceneTest, HandlesGoNullAtTheEndOfTheFrameNotBefore) {
    Node& n = scene().create("Doomed");
    Node& child = n.add_child("Child");
    eng::NodeRef ref = n.ref(), child_ref = child.ref();
    n.destroy();
    EXPECT_EQ(ref.get(), &n);
    EXPECT_TRUE(n.destroy_pending());
    EXPECT_EQ(root().child_count(), 1);
    // Taken after `destroy` but before the step, so it still counts Doomed and Child. Both go
    // together, hence `before - 2`.
    int before = scene().node_count();
    engine.step(1.0 / 60);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(child_ref);
    EXPECT_EQ(root().child_count(), 0);
    EXPECT_EQ(scene().node_count(), before - 2);
    // A new node may reuse the slot; the old handle must not come back to life.
    Node& fresh = scene().create("Fresh");
    EXPECT_FALSE(ref);
    EXPECT_FALSE(child_ref);
    EXPECT_EQ(fresh.ref().get(), &fresh);
}

// On an active node, `add` calls awake and enable at once, while start waits for the next step and
// comes just before the first update.
TEST_F(SceneTest, LifecycleCallsComeInOrderAndStartOnlyOnce) {
    Node& n = scene().create("N");
    n.add<Recorder>(log);
    EXPECT_EQ(log, (Log{"N awake", "N enable"}));
    engine.step(1.0 / 60);
    engine.step(1.0 / 60);
    EXPECT_EQ(log, (Log{"N awake", "N enable", "N start", "N update", "N update"}));

    log.clear();
    n.set_active(false);
    engine.step(1.0 / 60);
    n.set_active(true);
    engine.step(1.0 / 60);
    // The step taken while inactive adds nothing, and switching the node back on repeats neither
    // awake nor start.
    EXPECT_EQ(log, (Log{"N disable", "N enable", "N update"}));

    log.clear();
    n.destroy();
    engine.step(1.0 / 60);
    // A node marked for destruction still gets its update in that last frame. Disable and destroy
    // follow when the frame ends.
    EXPECT_EQ(log, (Log{"N update", "N disable", "N destroy"}));
}

// Behaviours with no per-frame work drop out of the updates; the others keep being called every
// frame, in the order they were made, whoever drops out around them and whenever they join.
TEST_F(SceneTest, UpdatesSkipOnlyBehavioursWithoutPerFrameWork) {
    Node& a = scene().create("A");
    // Marker has no update of its own. It stands before the Recorder on A and B and after it on C,
    // so a behaviour drops out on either side of one that must stay.
    a.add<Marker>();
    a.add<Recorder>(log);
    Node& late = scene().create("Late");  // made second, enabled last
    late.set_active(false);
    late.add<Recorder>(log);
    Node& b = scene().create("B");
    b.add<Marker>();
    b.add<Recorder>(log);
    engine.step(1.0 / 60);
    engine.step(1.0 / 60);
    Node& c = scene().create("C");
    c.add<Recorder>(log);
    c.add<Marker>();
    // Late is switched on after C was made, yet it starts before C and updates between A and B,
    // because the order follows when behaviours were made and not when they were enabled.
    late.set_active(true);
    engine.step(1.0 / 60);
    engine.step(1.0 / 60);
    const Log expected = {"A update", "B update",    "A update",    "B update", "Late start",
                          "C start",  "A update",    "Late update", "B update", "C update",
                          "A update", "Late update", "B update",    "C update"};
    Log seen;
    // The starts of A and B, along with the awake and enable calls, are left out. The two kept
    // starts show that Late and C start ahead of that frame's updates.
    for (const auto& line : log)
        if (line.ends_with("update") || line == "C start" || line == "Late start")
            seen.push_back(line);
    EXPECT_EQ(seen, expected);
}

// Child is active itself, but while its parent is off it gets no call at all, not even awake.
// Activating the parent brings the full sequence.
TEST_F(SceneTest, BehavioursUnderAnInactiveParentWakeWhenItActivates) {
    Node& parent = scene().create("Parent");
    parent.set_active(false);
    Node& child = parent.add_child("Child");
    child.add<Recorder>(log);
    engine.step(1.0 / 60);
    EXPECT_TRUE(log.empty());
    parent.set_active(true);
    engine.step(1.0 / 60);
    EXPECT_EQ(log, (Log{"Child awake", "Child enable", "Child start", "Child update"}));
}

// Hides one of its children whenever it is shown, as a popup hides its optional rows.
struct HidesChildOnEnable : eng::Behaviour {
    // The result of `find_child` is used unchecked, so the node must already have a direct child
    // named Secret when it is enabled.
    void on_enable() override { node().find_child("Secret")->set_active(false); }
};

TEST_F(SceneTest, ChildHiddenByItsParentsOnEnableGetsNoCalls) {
    Node& popup = scene().create("Popup");
    // Switched off before the behaviour is added. On an active node, `on_enable` would run inside
    // `add`, before Secret exists.
    popup.set_active(false);
    popup.add<HidesChildOnEnable>();
    popup.add_child("Secret").add<Recorder>(log);
    // Popup is enabled before its children are reached, and its `on_enable` switches Secret off in
    // between. The walk must therefore check each child's state when it gets there and not rely on
    // a list gathered beforehand.
    popup.set_active(true);
    engine.step(1.0 / 60);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(popup.find_child("Secret")->active_in_hierarchy());
    popup.find_child("Secret")->set_active(true);
    engine.step(1.0 / 60);
    EXPECT_EQ(log, (Log{"Secret awake", "Secret enable", "Secret start", "Secret update"}));
}

// Names run from the bottom of the picture to the top, starting with the root, which is called
// Canvas.
std::vector<std::string> draw_names(const eng::Scene& s) {
    std::vector<eng::DrawEntry> order;
    s.collect_draw_order(order);
    std::vector<std::string> names;
    for (const auto& e : order)
        names.push_back(e.node->name);
    return names;
}

TEST_F(SceneTest, SortingOverridesDrawAboveTheHierarchyByOrder) {
    Node& dragged = scene().create("Dragged");
    // The first value switches the override on and the second is its order. DisabledOverride has
    // the order 9 but is switched off, so it is drawn in its plain hierarchy place.
    dragged.sorting = eng::SortOverride{true, 2};
    dragged.add_child("DraggedBlock");
    Node& shade = dragged.add_child("Shade");  // nested overrides sort among themselves
    shade.sorting = eng::SortOverride{true, 3};
    Node& glow = dragged.add_child("Glow");
    // Order 0 is lower than Popup's 1, yet Glow is still drawn after Popup, because a nested
    // override counts only inside Dragged. There it comes before Shade, whose order is 3, although
    // Shade is the earlier sibling.
    glow.sorting = eng::SortOverride{true, 0};
    glow.add_child("GlowSpark");
    Node& popup = scene().create("Popup");
    popup.sorting = eng::SortOverride{true, 1};
    popup.add_child("PopupText");
    Node& board = scene().create("Board");
    board.group_alpha = 0.5f;
    Node& cell = board.add_child("Cell");
    cell.group_alpha = 0.5f;
    Node& off = scene().create("Off");
    off.add_child("OffChild");
    off.set_active(false);
    Node& disabled = scene().create("DisabledOverride");
    disabled.sorting = eng::SortOverride{false, 9};

    EXPECT_EQ(draw_names(scene()),
              (std::vector<std::string>{"Canvas", "Board", "Cell", "DisabledOverride", "Popup",
                                        "PopupText", "Dragged", "DraggedBlock", "Glow", "GlowSpark",
                                        "Shade"}));

    std::vector<eng::DrawEntry> order;
    scene().collect_draw_order(order);
    // Entry 2 is Cell. Its own alpha is multiplied by its parent's: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(order[2].alpha, 0.25f);
}

TEST_F(SceneTest, ProbesPickTheTopmostNode) {
    // Canvas units are screen pixels at the reference size; the canvas centre is the origin.
    Node& cell = scene().create("Cell");
    cell.size = {100, 100};
    cell.collider.emplace();
    cell.image.emplace();
    Node& later = scene().create("Later");
    later.size = {100, 100};
    later.anchored_position = {50, 0, 0};
    later.collider.emplace();
    later.image.emplace();
    Node& piece = scene().create("Piece");  // first in the hierarchy, but sorted above
    piece.set_sibling_index(0);
    piece.sorting = eng::SortOverride{true, 1};
    piece.size = {40, 40};
    piece.anchored_position = {-40, 0, 0};
    // The box has its own size and an offset from the node. Piece covers x from -60 to -20, but
    // its box is centred on -50 and covers only -60 to -40.
    piece.collider = eng::BoxCollider{eng::Vec2{20, 20}, eng::Vec2{-10, 0}};
    piece.image.emplace();
    Node& glass = scene().create("Glass");
    glass.size = {1000, 1000};
    glass.image.emplace();
    glass.image->raycast_target = false;

    float k = scene().world_per_canvas_unit();
    // Lets the points below be written in canvas units, while the probes take world units. In x,
    // Cell covers -50 to 50 and Later covers 0 to 100.
    auto at = [k](float x, float y) { return eng::Vec2{x * k, y * k}; };
    EXPECT_EQ(scene().probe_collider(at(20, 0)), &later);  // both boxes; the later one is on top
    EXPECT_EQ(scene().probe_collider(at(-20, 0)), &cell);
    EXPECT_EQ(scene().probe_collider(at(-50, 0)), &piece);  // the shifted, shrunk box
    EXPECT_EQ(scene().probe_collider(at(-35, 0)), &cell);   // inside the piece, outside its box
    EXPECT_EQ(scene().probe_collider(at(300, 0)), nullptr);
    // Several points in one pass answer what each probe alone does, misses included.
    const eng::Vec2 points[] = {at(300, 0), at(-50, 0), at(20, 0), at(-35, 0), at(-20, 0)};
    // Filled with a node that has no collider, so it can never be a right answer. A miss must be
    // written as null, or the stale value shows up.
    eng::Node* hits[std::size(points)] = {&glass, &glass, &glass, &glass, &glass};
    scene().probe_colliders(points, hits);
    for (std::size_t i = 0; i < std::size(points); ++i)
        EXPECT_EQ(hits[i], scene().probe_collider(points[i])) << "point " << i;

    // The press test goes by the image's rectangle and not by the collider, so the point that gave
    // Cell above gives Piece here.
    EXPECT_EQ(scene().raycast_ui(at(-35, 0)), &piece);
    EXPECT_EQ(scene().raycast_ui(at(20, 0)), &later);
    EXPECT_EQ(scene().raycast_ui(at(300, 0)), nullptr);  // the glass never catches presses
    later.set_active(false);
    EXPECT_EQ(scene().raycast_ui(at(20, 0)), &cell);
    EXPECT_EQ(scene().probe_collider(at(20, 0)), &cell);
}

TEST_F(SceneTest, NodeScaledToNothingCatchesNothing) {
    Node& back = scene().create("Background");
    back.size = {720, 1280};
    back.image.emplace();
    back.collider.emplace();
    Node& bar = scene().create("Bar");  // a progress bar that grows from zero width
    bar.size = {400, 24};
    bar.pivot = {0, 0.5f};
    // With an x scale of zero the bar's matrix has no inverse, so a world point cannot be carried
    // back into the bar's own space. The hit tests must treat that as a miss.
    bar.local_scale = {0, 1, 1};
    bar.image.emplace();
    bar.collider.emplace();
    eng::Vec2 p{0.5f, 0};  // in world units, where an unscaled bar would be
    EXPECT_EQ(scene().raycast_ui(p), &back);
    EXPECT_EQ(scene().probe_collider(p), &back);
    EXPECT_FALSE(bar.contains_world_point(p));
    bar.local_scale = {1, 1, 1};
    EXPECT_EQ(scene().raycast_ui(p), &bar);
    EXPECT_TRUE(bar.contains_world_point(p));
}

TEST_F(SceneTest, CanvasMatchedByWidthFillsATallScreen) {
    // Set before the screen size, because `set_screen_size` lays out the canvas with the value it
    // finds.
    scene().canvas().match_height = 0;
    scene().set_screen_size(1080, 2400);  // ratio 0.45, taller than the 0.5625 reference
    float wpu = scene().world_per_canvas_unit();
    // The camera shows 10 world units of height, so the width is 10 * 1080 / 2400 = 4.5. Spread
    // over 720 canvas units, that gives 0.00625 per unit, and the full height is 10 / 0.00625 =
    // 1600 units.
    float screen_world_width = 10.0f * 1080 / 2400;
    EXPECT_NEAR(wpu * 720, screen_world_width, 1e-5);
    EXPECT_NEAR(root().size.x, 720, 1e-3);
    EXPECT_NEAR(root().size.y, 1600, 1e-3);
    EXPECT_NEAR(root().size.y * wpu, 10, 1e-5);  // the camera's full height

    // The canvas's right edge lands on the screen's right edge.
    Node& edge = scene().create("Edge");
    // An anchor of 1 in x and 0.5 in y is the middle of the right edge, which is pixel (1080,
    // 1200) on this screen.
    edge.anchor = {1, 0.5f};
    eng::Vec2 px = scene().world_to_screen(edge.world_position().xy());
    EXPECT_NEAR(px.x, 1080, 1e-2);
    EXPECT_NEAR(px.y, 1200, 1e-2);

    for (eng::Vec2 p : {eng::Vec2{0, 0}, eng::Vec2{1080, 2400}, eng::Vec2{123.5f, 1999}}) {
        eng::Vec2 back = scene().world_to_screen(scene().screen_to_world(p));
        EXPECT_NEAR(back.x, p.x, 1e-2);
        EXPECT_NEAR(back.y, p.y, 1e-2);
    }
    // Screen y grows downwards from the top left corner, while world y grows upwards from the
    // centre, so pixel (0, 0) maps to (-2.25, 5).
    eng::Vec2 top_left = scene().screen_to_world({0, 0});
    EXPECT_NEAR(top_left.x, -screen_world_width / 2, 1e-5);
    EXPECT_NEAR(top_left.y, 5, 1e-5);

    scene().canvas().match_height = 1;
    // The screen size does not change here, so the layout is redone by hand to take up the new
    // match value. The height now sets the scale, and 1280 units span the camera's 10.
    scene().apply_canvas();
    EXPECT_NEAR(root().size.y * scene().world_per_canvas_unit(), 10, 1e-5);
    EXPECT_NEAR(root().size.y, 1280, 1e-3);
}

}  // namespace
