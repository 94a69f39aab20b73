#pragma once
// A read-only look at what the page shows, for the page's own script and its browser test:
// Module.tessScene() gives every active node that draws an image or a text, in drawing order,
// as JSON, placed in the page's CSS pixels.
#include <functional>

#include "engine/math.h"

namespace eng {
class Engine;
}

namespace eng::web {

// `to_page` maps a point in viewport pixels to CSS pixels of the page. Null `engine` withdraws
// the look (the page then answers "[]").
void expose_scene(Engine* engine, std::function<Vec2(Vec2)> to_page);

}  // namespace eng::web
