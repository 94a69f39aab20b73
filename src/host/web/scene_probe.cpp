/*
 * Writes the scene tree out as one JSON array, built in a string the whole file shares.
 * expose_scene stores the engine and the mapping function; tess_web_scene then walks down from the
 * root and returns the string's own buffer, so that pointer holds only until the next call. The
 * engine is not owned here and must be withdrawn before it is destroyed.
 */
#include "host/web/scene_probe.h"

#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/scene.h"

namespace {

eng::Engine* g_engine = nullptr;
std::function<eng::Vec2(eng::Vec2)> g_to_page;
std::string g_json;

void quote(std::string& out, const std::string& s) {
    out += '"';
    // Read as unsigned, so that UTF-8 bytes from 0x80 up do not count as negative and pass through
    // unescaped.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// The comma comes first, so a field must already stand in the object. JSON has no NaN or infinity;
// those become 0.0.
void number(std::string& out, const char* key, float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, ",\"%s\":%.1f", key, std::isfinite(v) ? v : 0.0f);
    out += buf;
}

void walk(const eng::Node& node, std::string& path, bool& first) {
    if (!node.active_self() || node.destroy_pending()) return;
    const std::size_t mark = path.size();
    if (!path.empty()) path += '/';
    path += node.name;
    if (node.image || node.text) {
        eng::Scene& scene = node.scene();
        const eng::Affine m = node.world_matrix();
        const eng::Vec2 lo = node.rect_min(), hi = node.rect_max();
        const eng::Vec2 c = m.apply({(lo.x + hi.x) / 2, (lo.y + hi.y) / 2});
        const eng::Vec2 right = m.apply({hi.x, (lo.y + hi.y) / 2});
        const eng::Vec2 top = m.apply({(lo.x + hi.x) / 2, hi.y});
        auto page = [&](eng::Vec2 w) { return g_to_page(scene.world_to_screen(w)); };
        const eng::Vec2 pc = page(c), pr = page(right), pt = page(top);
        g_json += first ? "{" : ",{";
        first = false;
        g_json += "\"path\":";
        quote(g_json, path);
        number(g_json, "x", pc.x);
        number(g_json, "y", pc.y);
        // Centre to edge, doubled, so a rotated node gives its own width and not its bounding
        // box's: (100, 50) to (130, 90) is 50, so w is 100.0.
        number(g_json, "w", 2 * std::hypot(pr.x - pc.x, pr.y - pc.y));
        number(g_json, "h", 2 * std::hypot(pt.x - pc.x, pt.y - pc.y));
        if (node.image) {
            g_json += ",\"sprite\":";
            const eng::SpriteId id = node.image->sprite;
            quote(g_json, id > 0 ? scene.engine().sprites().name(id) : std::string());
            number(g_json, "alpha", node.image->color.a);
        }
        if (node.text) {
            g_json += ",\"text\":";
            quote(g_json, node.text->text);
        }
        g_json += '}';
    }
    for (const auto& child : node.children())
        walk(*child, path, first);
    // The walk shares one buffer: "a" grows to "a/b" for a child and is cut back to "a" before the
    // next.
    path.resize(mark);
}

}  // namespace

// The page's Module.tessScene() reads this (web/shell.js).
extern "C" EMSCRIPTEN_KEEPALIVE const char* tess_web_scene() {
    g_json = "[";
    if (g_engine && g_to_page) {
        std::string path;
        bool first = true;
        walk(g_engine->scene().root(), path, first);
    }
    g_json += ']';
    return g_json.c_str();
}

namespace eng::web {

void expose_scene(Engine* engine, std::function<Vec2(Vec2)> to_page) {
    g_engine = engine;
    g_to_page = engine ? std::move(to_page) : nullptr;
}

}  // namespace eng::web
