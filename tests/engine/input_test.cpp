// Pointer dispatch: who receives a press, when a drag starts, and when buttons fire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/engine.h"

namespace {

using eng::Node;
using eng::Vec2;

// Turns each pointer callback into one string in a vector the test owns: node name, callback, x in
// whole pixels and, when press_object is set, " on " and its name. The tests compare whole
// strings, so a change to this format means changing the expected logs too.
struct PointerLog : eng::Behaviour {
    std::vector<std::string>* log = nullptr;
    explicit PointerLog(std::vector<std::string>& l) : log(&l) {}
    // Makes the node a receiver: a press on a child with no such behaviour goes to the nearest
    // ancestor that has one.
    bool wants_pointer() const override { return true; }
    void note(const char* what, const eng::PointerEvent& e) {
        log->push_back(node().name + " " + what + " " +
                       std::to_string(static_cast<int>(e.screen.x)) +
                       (e.press_object ? " on " + e.press_object->name : ""));
    }
    void on_pointer_down(const eng::PointerEvent& e) override { note("down", e); }
    void on_begin_drag(const eng::PointerEvent& e) override { note("begin", e); }
    void on_drag(const eng::PointerEvent& e) override { note("drag", e); }
    void on_pointer_up(const eng::PointerEvent& e) override { note("up", e); }
};

// At the reference screen size one canvas unit is one pixel and the canvas centre sits at
// pixel (360, 640).
Vec2 px_of(float canvas_x, float canvas_y) {
    // The y term is subtracted because canvas y grows upwards and pixel y downwards: canvas (0,
    // 500) is pixel (360, 140).
    return {360 + canvas_x, 640 - canvas_y};
}

class InputTest : public ::testing::Test {
  protected:
    // The position is relative to the parent, so y 0 under a tray at -400 lies at canvas y -400.
    // The image gives a press something to hit; a node without one, like Holder below, is only a
    // link in the parent chain.
    Node& image(const char* name, Node* parent, float x, float y, float w, float h) {
        Node& n = engine.scene().create(name, parent);
        n.anchored_position = {x, y, 0};
        n.size = {w, h};
        n.image.emplace();
        return n;
    }
    eng::Input& input() { return engine.input(); }
    void step() { engine.step(1.0 / 60); }

    std::vector<std::string> log;  // outlives the engine: teardown calls still write to it
    // Members are destroyed in reverse order of declaration, so this must stay below log.
    eng::Engine engine;
};

TEST_F(InputTest, PointerEventsGoToTheNearestInterestedNodeAndDragAfterTheThreshold) {
    Node& tray = image("Tray", nullptr, 0, -400, 600, 200);
    tray.add<PointerLog>(log);
    image("Slot", &tray, -200, 0, 150, 150);  // no behaviour of its own: the tray gets it
    // Holder stays at its default position, which leaves Piece at canvas (200, -400). It has no
    // image or behaviour, so it must neither catch the press nor stop Piece from getting it.
    Node& holder = engine.scene().create("Holder", &tray);
    image("Piece", &holder, 200, 0, 150, 150).add<PointerLog>(log);

    Vec2 p = px_of(200, -400);  // pixel (560, 1040)
    input().pointer_down(p);
    input().pointer_move({p.x + 6, p.y});
    input().pointer_move({p.x + 6, p.y + 7});  // 9.2 px away
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"Piece down 560 on Piece"}));
    // The distance is taken from the press point, not from the last move, which was only about 2.2
    // px away. Reaching the threshold counts, and this one move yields both "begin" and "drag" at
    // 568.
    input().pointer_move({p.x + 8, p.y + 6});  // exactly the 10 px threshold
    input().pointer_move({p.x + 40, p.y});
    // The release reports its own x, 601, but adds no drag for that last pixel of travel.
    input().pointer_up({p.x + 41, p.y});
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"Piece down 560 on Piece", "Piece begin 568 on Piece",
                                             "Piece drag 568 on Piece", "Piece drag 600 on Piece",
                                             "Piece up 601 on Piece"}));
    EXPECT_FALSE(input().pointer_held());

    log.clear();
    // The tap tells the receiver from the node hit: Tray gets the callbacks while press_object
    // stays Slot.
    Vec2 slot = px_of(-200, -400);
    input().pointer_down(slot);
    input().pointer_up(slot);  // a tap: no drag at all
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"Tray down 160 on Slot", "Tray up 160 on Slot"}));

    log.clear();
    input().pointer_down(px_of(0, 500));  // over nothing
    input().pointer_move(px_of(100, 500));
    input().pointer_up(px_of(100, 500));
    step();
    EXPECT_TRUE(log.empty());
}

TEST_F(InputTest, ButtonsFireOnReleaseOnlyOverThePressedButton) {
    // One row of input and the clicks it must give. The press and the moves go into a first step
    // and the release into a second, so the pressed state can be read in between.
    struct Press {
        const char* what;
        Vec2 down;
        std::vector<Vec2> moves;
        Vec2 up;
        int play, quit;
    };
    // Play covers canvas y 60 to 140 and Quit -140 to -60, both from x -150 to 150. The label
    // covers x 10 to 110 inside Play, so play_label hits the label and play hits the button
    // itself.
    const Vec2 play = px_of(0, 100), play_label = px_of(60, 100), quit = px_of(0, -100),
               nowhere = px_of(0, 500);
    const Press cases[] = {
        {"tap", play, {}, play, 1, 0},
        {"tap on the label", play_label, {}, play, 1, 0},
        {"released on the other button", play, {quit}, quit, 0, 0},
        {"left and came back", play, {nowhere, play_label}, play, 1, 0},
        {"left and let go", play, {nowhere}, nowhere, 0, 0},
        {"pressed elsewhere", nowhere, {play}, play, 0, 0},
    };
    for (const Press& c : cases) {
        // Each row gets its own engine, so no press or click count carries over from the row
        // before.
        eng::Engine e;
        Node& p = e.scene().create("Play");
        p.anchored_position = {0, 100, 0};
        p.size = {300, 80};
        p.image.emplace();
        int play_clicks = 0, quit_clicks = 0;
        p.button.emplace().on_click = [&] { ++play_clicks; };
        // The label has an image but no button. As a child it is drawn over Play and takes the
        // hit, and the press must still count for Play.
        Node& label = e.scene().create("Label", &p);
        label.anchored_position = {60, 0, 0};
        label.size = {100, 40};
        label.image.emplace();
        Node& q = e.scene().create("Quit");
        q.anchored_position = {0, -100, 0};
        q.size = {300, 80};
        q.image.emplace();
        q.button.emplace().on_click = [&] { ++quit_clicks; };

        e.input().pointer_down(c.down);
        for (Vec2 m : c.moves)
            e.input().pointer_move(m);
        e.step(1.0 / 60);
        // The click count doubles as the expected pressed state. That holds only while a row that
        // clicks Play also has the pointer over Play after its last move, so keep to this when
        // adding rows.
        EXPECT_EQ(p.button->pressed, c.play == 1) << c.what;  // shows pressed while over it
        e.input().pointer_up(c.up);
        e.step(1.0 / 60);
        EXPECT_EQ(play_clicks, c.play) << c.what;
        EXPECT_EQ(quit_clicks, c.quit) << c.what;
        EXPECT_FALSE(p.button->pressed) << c.what;
    }
}

TEST_F(InputTest, ButtonThatStopsBeingInteractableDoesNotFire) {
    Node& b = image("Button", nullptr, 0, 0, 200, 100);
    int clicks = 0;
    b.button.emplace().on_click = [&] { ++clicks; };
    input().pointer_down(px_of(0, 0));
    step();
    // Changed between press and release: the button was pressable when the press landed, so the
    // release has to check again.
    b.button->interactable = false;
    input().pointer_up(px_of(0, 0));
    step();
    EXPECT_EQ(clicks, 0);
    b.button->interactable = true;
    input().pointer_down(px_of(0, 0));
    input().pointer_up(px_of(0, 0));
    step();
    // One click, not two: the release that was refused is not made up for once the button is
    // interactable again.
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, BackKeyLastsOneFrameAndPauseReachesEveryBehaviour) {
    struct PauseLog : eng::Behaviour {
        std::vector<bool> seen;
        void on_application_pause(bool paused) override { seen.push_back(paused); }
    };
    auto& a = engine.scene().create("A").add<PauseLog>();
    auto& b = engine.scene().create("B").add<PauseLog>();
    input().back_key();
    input().application_pause(true);
    input().application_pause(false);
    // Asked before the step: with nothing else going on in this scene, waiting input alone must
    // make the engine ask for a frame.
    EXPECT_TRUE(engine.animating());
    step();
    EXPECT_TRUE(input().back_released());
    // Both changes arrive in one frame and in order; they are not merged into the final state.
    EXPECT_EQ(a.seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(b.seen, (std::vector<bool>{true, false}));
    step();
    EXPECT_FALSE(input().back_released());
}

// --- the keyboard ---------------------------------------------------------------------------

class FocusTest : public InputTest {
  protected:
    Node& button(const char* name, float x, float y, Node* parent = nullptr) {
        Node& b = image(name, parent, x, y, 100, 80);
        b.button.emplace();
        // The lambda copies the pointer, not the text, so name must outlive the button. String
        // literals do.
        b.button->on_click = [this, name] { log.push_back(std::string("click ") + name); };
        return b;
    }
    std::vector<std::string> focus_order() {
        std::vector<std::string> names;
        // Lists the candidates without moving the focus, so it can be checked before the first
        // focus step.
        for (Node* n : eng::ButtonFocus::pressable(engine.scene()))
            names.push_back(n->name);
        return names;
    }
    eng::ButtonFocus& focus() { return input().focus(); }
};

// Only what a tap at the button's centre would press can take the focus, in reading order.
TEST_F(FocusTest, OnlyButtonsATapCouldPressTakeTheFocusTopToBottomThenLeftToRight) {
    button("Low", 0, -300);
    button("TopRight", 200, 300);
    button("TopLeft", -200, 310);  // a little higher, still the same row
    button("Covered", 0, 0);
    image("Popup", nullptr, 0, 0, 300, 300);  // drawn over "Covered", catches its taps
    button("Hidden", 0, 100).set_active(false);
    button("Idle", 0, -100).button->interactable = false;
    button("Unbound", 0, -200).button->on_click = nullptr;
    // Its centre falls on pixel 960, beyond the 720 px width of the reference screen, where no tap
    // can land.
    button("OffScreen", 600, 0);
    Node& panel = image("Panel", nullptr, 0, 500, 300, 100);
    // The button added below is itself active; its inactive parent is what must rule it out.
    panel.set_active(false);
    button("InHiddenPanel", 0, 0, &panel);

    EXPECT_EQ(focus_order(), (std::vector<std::string>{"TopLeft", "TopRight", "Low"}));
    std::vector<std::string> seen;
    // With no focus yet, the first step takes the first button, and the fourth wraps from Low back
    // to TopLeft.
    for (int i = 0; i < 4; ++i)
        seen.push_back(focus().step(engine.scene())->name);
    EXPECT_EQ(seen, (std::vector<std::string>{"TopLeft", "TopRight", "Low", "TopLeft"}));
    EXPECT_EQ(focus().step(engine.scene(), true)->name, "Low") << "backwards wraps round";

    // The click happens inside press(), so the log is checked without stepping the engine.
    ASSERT_TRUE(focus().press(engine.scene()));
    EXPECT_EQ(log, (std::vector<std::string>{"click Low"}));
}

TEST_F(FocusTest, AFocusedButtonThatGetsCoveredCannotBePressedUntilItIsUncovered) {
    Node& ok = button("Ok", 0, 0);
    ASSERT_EQ(focus().step(engine.scene()), &ok);
    Node& popup = image("Popup", nullptr, 0, 0, 300, 300);
    // The focus is checked against the scene as it is now, with no engine step after the popup
    // appears.
    EXPECT_EQ(focus().focused(engine.scene()), nullptr);
    EXPECT_FALSE(focus().press(engine.scene()));
    EXPECT_TRUE(log.empty());

    popup.set_active(false);
    EXPECT_EQ(focus().focused(engine.scene()), &ok) << "the focus was kept";
    EXPECT_TRUE(focus().press(engine.scene()));
    EXPECT_EQ(log, (std::vector<std::string>{"click Ok"}));
}

TEST_F(FocusTest, KeysLastOneFrameAndAPointerPressDropsTheFocus) {
    Node& ok = button("Ok", 0, 0);
    input().key_down(eng::Key::tab);
    input().key_down(eng::Key::slot2);
    step();
    EXPECT_EQ(input().keys(), (std::vector<eng::Key>{eng::Key::tab, eng::Key::slot2}));
    step();
    EXPECT_TRUE(input().keys().empty());

    ASSERT_EQ(focus().step(engine.scene()), &ok);
    // This point is over nothing, as Ok reaches only 40 units below the centre: a press need not
    // hit a button to drop the focus.
    input().pointer_down(px_of(0, -500));
    input().pointer_up(px_of(0, -500));
    step();
    EXPECT_TRUE(input().pointer_pressed()) << "pressed and released in one frame still counts";
    EXPECT_EQ(focus().focused(engine.scene()), nullptr);
    step();
    EXPECT_FALSE(input().pointer_pressed());
}

}  // namespace
