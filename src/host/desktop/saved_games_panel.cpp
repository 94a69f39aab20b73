/*
 * Builds the saved-game list as scene nodes and reports one outcome through a callback. show makes
 * a shared PanelState that the buttons' closures hold; the row, close and back-key handlers end in
 * Answer, which takes the nodes down before calling back. Deleting a slot does not answer: it
 * shortens the list in the state, tells the remove callback and has BuildRows make the rows anew.
 * A null root marks a panel that has answered.
 */
#include "host/desktop/saved_games_panel.h"

#include <memory>
#include <utility>

#include "host/desktop/overlay_art.h"

namespace eng {

namespace {
// The root node is created under this name and saved_games_panel searches for it, which is how
// show finds an earlier panel.
constexpr const char* kRoot = "SavedGamesPanel";
constexpr float kRowHeight = 96;

struct PanelState {
    Engine* engine;
    SavedGamesPanelLook look;
    SelectUiOptions options;
    std::vector<SavedGameMetadata> slots;
    SavedGamesClient::Selected done;
    SavedGamesPanel::Delete remove;
    Node* root = nullptr;
    Node* rows = nullptr;
    int back_claim = 0;  // the back key closes the panel, and only the panel
};

Node& Make(Engine& e, Node& parent, std::string name, Vec2 size, Vec2 at) {
    Node& n = e.scene().create(std::move(name), &parent);
    n.size = size;
    n.anchored_position = {at.x, at.y, 0};
    return n;
}

void Paint(Engine& e, Node& n, const std::string& sprite, Color color = {1, 1, 1, 1}) {
    n.image =
        ImagePart{.color = color, .sprite = sprite.empty() ? SpriteId{0} : e.sprites().id(sprite)};
}

void Label(Node& n, std::string text, float size, Color color, const SavedGamesPanelLook& look) {
    // The font is chosen before the text is moved into the part; after the move `text` can no
    // longer be relied on.
    const FontId font = has_hangul(text) ? look.hangul_font : look.font;
    n.text = TextPart{.text = std::move(text), .font_size = size, .color = color, .font = font};
}

// Answers once and takes the panel down.
void Answer(const std::shared_ptr<PanelState>& s, SelectUiStatus status, SavedGameMetadata m) {
    // A null root means the answer has been given, so a second call does nothing. It is cleared
    // before the callback runs, so this holds even if the callback leads back here.
    if (!s->root) return;
    if (s->back_claim) s->engine->input().release_back(s->back_claim);
    s->back_claim = 0;
    s->root->destroy();
    s->root = nullptr;
    if (auto done = std::move(s->done)) done(status, std::move(m));
}

void BuildRows(const std::shared_ptr<PanelState>& s) {
    Engine& e = *s->engine;
    for (const auto& row : s->rows->children())
        row->destroy();
    if (s->slots.empty()) {
        Label(Make(e, *s->rows, "empty", {440, 80}, {0, 0}), s->look.empty_text, 32, s->look.title,
              s->look);
        return;
    }
    // Centres the rows around their parent's origin: three slots give top = (3 - 1) * 96 / 2 = 96
    // and rows at 96, 0 and -96.
    const float top = (static_cast<float>(s->slots.size()) - 1) * kRowHeight / 2;
    for (std::size_t i = 0; i < s->slots.size(); ++i) {
        const SavedGameMetadata& m = s->slots[i];
        Node& row = Make(e, *s->rows, "slot_" + std::to_string(i), {460, 84},
                         {0, top - static_cast<float>(i) * kRowHeight});
        Paint(e, row, s->look.row_sprite);
        // The slot is captured by copy: erasing from `slots` shifts its elements, which would
        // leave a reference wrong.
        row.button =
            ButtonPart{.on_click = [s, m] { Answer(s, SelectUiStatus::saved_game_selected, m); }};
        // Where deleting is allowed, the text gives up 60 units of width to the control and shifts
        // left by half of that.
        Node& text = Make(e, row, "description", {s->options.allow_delete ? 380.0f : 440.0f, 76},
                          {s->options.allow_delete ? -30.0f : 0.0f, 0});
        Label(text, m.description.empty() ? m.filename : m.description, 21, s->look.text, s->look);
        if (!s->options.allow_delete) continue;
        Node& del = Make(e, row, "delete", {60, 60}, {196, 0});
        Paint(e, del, s->look.close_sprite);
        del.button = ButtonPart{.on_click = [s, i] {
            if (i >= s->slots.size()) return;
            // Copied before the erase, as the callback still needs it. The rows are rebuilt
            // afterwards because their closures hold indexes: with the first of three slots gone,
            // the old index 2 would be out of range.
            const SavedGameMetadata gone = s->slots[i];
            s->slots.erase(s->slots.begin() + static_cast<std::ptrdiff_t>(i));
            if (s->remove) s->remove(gone);
            BuildRows(s);
        }};
    }
}
}  // namespace

void SavedGamesPanel::show(Engine& engine, Node& parent, const SavedGamesPanelLook& look,
                           const SelectUiOptions& options, std::vector<SavedGameMetadata> slots,
                           SavedGamesClient::Selected done, Delete remove) {
    if (Node* old = saved_games_panel(engine.scene())) old->destroy();
    auto s = std::make_shared<PanelState>(PanelState{.engine = &engine,
                                                     .look = look,
                                                     .options = options,
                                                     .slots = std::move(slots),
                                                     .done = std::move(done),
                                                     .remove = std::move(remove)});
    Node& root = Make(engine, parent, kRoot, {720, 1280}, {0, 0});
    s->root = &root;
    // Dims the game and catches every press outside the panel.
    Node& bg = Make(engine, root, "bg", {1600, 2400}, {0, 0});
    Paint(engine, bg, "", {0, 0, 0, 0.55f});
    // An empty list still takes one row's height, for its message. Three slots give 288, so a
    // panel 508 high with its title at 204; the height is not reckoned again when slots are
    // deleted.
    const float rows_height =
        static_cast<float>(std::max<std::size_t>(s->slots.size(), 1)) * kRowHeight;
    Node& panel = Make(engine, root, "panel", {560, rows_height + 220}, {0, 40});
    Paint(engine, panel, look.panel_sprite);
    if (look.title_groove.a > 0) {
        // Read on the boards of either wood: the title sits in a groove of its own.
        Node& groove = Make(engine, panel, "title_groove", {440, 56}, {0, rows_height / 2 + 60});
        groove.image = ImagePart{.color = look.title_groove,
                                 .sprite = engine.sprites().add_pixels("SavedGamesTitleGroove",
                                                                       rounded_rect(440, 56, 16)),
                                 .raycast_target = false};
    }
    Label(Make(engine, panel, "title", {460, 60}, {0, rows_height / 2 + 60}), options.title, 34,
          look.title, look);
    s->rows = &Make(engine, panel, "rows", {480, rows_height}, {0, -10});
    Node& close = Make(engine, panel, "close", {88, 88}, {250, rows_height / 2 + 96});
    Paint(engine, close, look.close_sprite);
    close.button = ButtonPart{.on_click = [s] { Answer(s, SelectUiStatus::user_closed_ui, {}); }};
    BuildRows(s);
    // Held weakly: a panel taken down by the next one leaves a claim that lets the key through.
    s->back_claim = engine.input().claim_back([w = std::weak_ptr<PanelState>(s)] {
        auto state = w.lock();
        if (!state || !state->root) return false;
        Answer(state, SelectUiStatus::user_closed_ui, {});
        return true;
    });
}

Node* saved_games_panel(Scene& scene) {
    return scene.find(kRoot);
}

}  // namespace eng
