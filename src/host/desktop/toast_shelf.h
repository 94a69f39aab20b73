#pragma once
// The desktop's toasts, drawn as the phone draws them: a rounded dark bubble near the bottom of
// the screen holding one line of text, fading in, staying about two seconds in all, fading out.
// Toasts asked for while one shows wait their turn, each with its own text.
#include <deque>
#include <string>
#include <string_view>

#include "engine/lifetime.h"
#include "engine/node.h"
#include "host/desktop/overlay_art.h"

namespace eng {

class Engine;

struct ToastStyle {
    OverlayFonts fonts{};
    float edge = 100;   // canvas units kept clear at that edge (the banner strip)
    float gap = 70;     // between that strip and the bubble
    bool top = false;   // shown at the top edge instead
    float height = 84;  // the bubble's, canvas units
    float text_size = 34;
    int draw_order = 30000;  // above everything the game draws
    std::string name = "DesktopToast";
};

class ToastShelf {
  public:
    // The phone's short toast.
    static constexpr float kFadeIn = 0.15f, kHold = 1.6f, kFadeOut = 0.25f;

    ToastShelf(Engine& engine, ToastStyle style = {});
    ~ToastShelf();
    ToastShelf(const ToastShelf&) = delete;
    ToastShelf& operator=(const ToastShelf&) = delete;

    void show(std::string_view message);
    // A message that may be shown later: its text is made ahead, between frames.
    void expect(std::string_view message);

    // The text on screen now (empty when none) and how many wait behind it.
    std::string showing() const;
    std::size_t waiting() const { return queue_.size(); }
    Node* bubble() const { return node_.get(); }

  private:
    void next();
    Node& build();
    // The label's text for a message, its font size fitted to one line.
    TextPart label_text(const std::string& message) const;

    Engine& engine_;
    ToastStyle style_;
    std::deque<std::string> queue_;
    NodeRef node_;
    bool busy_ = false;
    Lifetime life_;
};

}  // namespace eng
