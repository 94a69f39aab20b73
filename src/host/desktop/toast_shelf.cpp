#include "host/desktop/toast_shelf.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace eng {

namespace {
constexpr float kPadding = 44;    // each side of the text
constexpr float kMaxWidth = 660;  // the canvas is 720 wide
}  // namespace

ToastShelf::ToastShelf(Engine& engine, ToastStyle style) : engine_(engine), style_(style) {}

// The bubble belongs to the scene, which may be gone already (the engine takes it down before
// its clients): it is left alone, and the guarded call that would show the next one never runs.
ToastShelf::~ToastShelf() = default;

void ToastShelf::show(std::string_view message) {
    queue_.emplace_back(message);
    if (!busy_) next();
}

std::string ToastShelf::showing() const {
    const Node* n = node_.get();
    if (!busy_ || !n || !n->active_self()) return {};
    const Node* label = n->find_child("Text");
    return label && label->text ? label->text->text : std::string();
}

Node& ToastShelf::build() {
    if (Node* n = node_.get()) return *n;
    Node& n = engine_.scene().create(style_.name);
    n.anchor = {0.5f, style_.top ? 1.0f : 0.0f};
    n.pivot = n.anchor;
    n.sorting = SortOverride{.enabled = true, .order = style_.draw_order};
    n.group_alpha = 0.0f;
    n.image = ImagePart{.color = {0.12f, 0.12f, 0.12f, 0.86f}, .raycast_target = false};
    Node& label = n.add_child("Text");
    label.anchor = {0.5f, 0.5f};
    label.text = TextPart{.text = {}, .font_size = style_.text_size, .color = {1, 1, 1, 1}};
    node_ = n.ref();
    return n;
}

TextPart ToastShelf::label_text(const std::string& message) const {
    // One line, as on the phone: a message too long for the screen gets a smaller size.
    const float size = style_.text_size;
    const float natural = estimate_text_width(message, size);
    const float room = kMaxWidth - 2 * kPadding;
    return TextPart{.text = message,
                    .font_size = natural > room ? std::max(18.0f, size * room / natural) : size,
                    .color = {1, 1, 1, 1},
                    .font = font_for(style_.fonts, message)};
}

void ToastShelf::expect(std::string_view message) {
    engine_.scene().expect_text({.text = label_text(std::string(message)), .box_width = kMaxWidth});
}

void ToastShelf::next() {
    Node* old = node_.get();
    if (queue_.empty()) {
        busy_ = false;
        if (old) old->set_active(false);
        return;
    }
    busy_ = true;
    const std::string message = std::move(queue_.front());
    queue_.pop_front();

    Node& n = build();
    n.set_active(true);
    n.set_as_last_sibling();
    Node& label = *n.find_child("Text");
    const TextPart fitted = label_text(message);
    label.text->text = fitted.text;
    label.text->font = fitted.font;
    label.text->font_size = fitted.font_size;
    const float height = style_.height;
    const float width =
        std::min(kMaxWidth, estimate_text_width(message, style_.text_size) + 2 * kPadding);
    label.size = {kMaxWidth, height};
    n.size = {width, height};
    const float offset = style_.edge + style_.gap;
    n.anchored_position = {0, style_.top ? -offset : offset, 0};
    // One bubble picture at this toast's size, so the corners stay round.
    n.image->sprite = engine_.sprites().add_pixels(
        style_.name + "_bubble",
        rounded_rect(static_cast<int>(std::lround(width)), static_cast<int>(height),
                     static_cast<int>(height / 2)));
    n.group_alpha = 0.0f;

    TweenEngine& tw = engine_.tweens();
    tw.cancel(n);
    tw.sequence()
        .append(tw.make(TweenKind::group_alpha, n, {1, 0, 0}, {}, kFadeIn))
        .append_delay(kHold)
        .append(tw.make(TweenKind::group_alpha, n, {0, 0, 0}, {}, kFadeOut))
        .append_call(life_.guard([this] { next(); }));
}

}  // namespace eng
