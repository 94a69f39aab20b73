// scene_hash: a fingerprint of every frame the player would see, headless, to prove a change
// leaves the drawn scene alone. Run it before and after; the same output means the same frames.
//
//   scene_hash [--games N] [--seed S] [--frames-out FILE]   the bot plays N games (10, seed 7)
//   scene_hash --scene-frames N [--seed S] [--frames-out FILE]  N frames of the start screens
//
// After every engine step, every node the renderer would be handed (active, in drawing order) is
// folded into a 64-bit FNV-1a hash of that frame: name, place in the order, tree depth, sorting
// override, world matrix (as the draw walk chains it), canvas-group alpha, size and pivot,
// active flags, pressed button, image colour and sprite names (own and shown), text content,
// size, colour, font and alignment. Each game's and the whole run's hash fold the frame hashes
// in turn. Simulated time only: the same build gives the same numbers on every run.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bot/autoplay.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/build/scene_designer.h"

namespace {

using eng::Affine;
using eng::Node;

constexpr double kDt = 1.0 / 60.0;  // the headless run's frame

struct Fnv {
    std::uint64_t h = 0xcbf29ce484222325ull;
    void byte(std::uint8_t b) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    // Byte by byte, low first: the same number on any host.
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void i32(int v) { u32(static_cast<std::uint32_t>(v)); }
    void f(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
    // Length first, so neighbouring strings cannot trade characters.
    void str(std::string_view s) {
        u64(s.size());
        for (char c : s)
            byte(static_cast<std::uint8_t>(c));
    }
    void colour(const eng::Color& c) {
        f(c.r);
        f(c.g);
        f(c.b);
        f(c.a);
    }
};

struct Drawn {
    const Node* node;
    Affine world;
    float alpha;
    int depth;
};

// The renderer's drawing order, walked here on its own: hierarchy order skipping inactive
// subtrees, and subtrees with an enabled sorting override lifted out and drawn after the rest,
// lowest order first (stable), overrides nested in them right after their own subtree. Nodes
// are only read through const, so the walk changes nothing the scene keeps for its probes.
class DrawWalk {
  public:
    const std::vector<Drawn>& run(const Node& root) {
        out_.clear();
        std::vector<Drawn> lifted;
        visit(root, {}, 1.0f, 0, true, lifted);
        lifted_in_order(lifted);
        return out_;
    }

  private:
    static bool overridden(const Node& n) { return n.sorting && n.sorting->enabled; }

    void visit(const Node& n, const Affine& parent_world, float parent_alpha, int depth,
               bool is_root, std::vector<Drawn>& lifted) {
        if (!n.active_self()) return;
        const Affine world = is_root ? n.local_matrix() : parent_world * n.local_matrix();
        const float alpha = parent_alpha * n.group_alpha.value_or(1.0f);
        const Drawn d{&n, world, alpha, depth};
        if (!is_root && overridden(n)) {
            lifted.push_back(d);
            return;
        }
        out_.push_back(d);
        for (const auto& c : n.children())
            visit(*c, world, alpha, depth + 1, false, lifted);
    }

    void lifted_in_order(std::vector<Drawn>& lifted) {
        std::stable_sort(lifted.begin(), lifted.end(), [](const Drawn& a, const Drawn& b) {
            return a.node->sorting->order < b.node->sorting->order;
        });
        for (const Drawn& d : lifted) {
            out_.push_back(d);
            std::vector<Drawn> nested;
            for (const auto& c : d.node->children())
                visit(*c, d.world, d.alpha, d.depth + 1, false, nested);
            lifted_in_order(nested);
        }
    }

    std::vector<Drawn> out_;
};

class SceneHasher {
  public:
    explicit SceneHasher(eng::Engine& engine) : engine_(engine) {}

    // The scene as step `step` left it.
    std::uint64_t frame_hash(std::uint64_t step) {
        eng::Scene& scene = engine_.scene();
        const std::vector<Drawn>& drawn = walk_.run(scene.root());
        check_against_scene(drawn, step);
        const eng::SpriteRegistry& sprites = engine_.sprites();
        Fnv h;
        h.f(scene.screen_size().x);
        h.f(scene.screen_size().y);
        h.u64(sprites.pixels_generation());  // pictures made at run time replace a sprite's art
        h.u64(drawn.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const Drawn& d = drawn[i];
            const Node& n = *d.node;
            h.u64(i);
            h.str(n.name);
            h.i32(d.depth);
            h.byte(n.sorting ? 1 + n.sorting->enabled : 0);
            if (n.sorting) h.i32(n.sorting->order);
            for (float v : {d.world.a, d.world.b, d.world.c, d.world.d, d.world.tx, d.world.ty})
                h.f(v);
            h.f(d.alpha);
            h.f(n.size.x);
            h.f(n.size.y);
            h.f(n.pivot.x);
            h.f(n.pivot.y);
            h.byte(static_cast<std::uint8_t>(n.active_self() | n.active_in_hierarchy() << 1));
            // A held button squeezes and darkens its subtree.
            h.byte(n.button ? 1 + n.button->pressed : 0);
            h.byte(n.image.has_value());
            if (n.image) {
                h.colour(n.image->color);
                h.str(sprites.name(n.image->sprite));
                h.str(sprites.name(sprites.shown(n.image->sprite)));
            }
            h.byte(n.text.has_value());
            if (n.text) {
                h.str(n.text->text);
                h.f(n.text->font_size);
                h.colour(n.text->color);
                h.i32(n.text->font);
                h.i32(static_cast<int>(n.text->align));
            }
        }
        return h.h;
    }

    bool failed() const { return failed_; }

  private:
    // The walk above must be the list the renderer draws from; say so once if it ever is not.
    void check_against_scene(const std::vector<Drawn>& drawn, std::uint64_t step) {
        if (failed_) return;
        engine_.scene().collect_draw_order(scene_list_);
        auto same = [](float a, float b) {
            return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
        };
        std::size_t i = 0;
        for (; i < drawn.size() && i < scene_list_.size(); ++i) {
            const Drawn& d = drawn[i];
            const eng::DrawEntry& e = scene_list_[i];
            const Affine& a = d.world;
            const Affine& b = e.world;
            if (d.node != e.node || !same(d.alpha, e.alpha) || !same(a.a, b.a) || !same(a.b, b.b) ||
                !same(a.c, b.c) || !same(a.d, b.d) || !same(a.tx, b.tx) || !same(a.ty, b.ty))
                break;
        }
        if (i == drawn.size() && i == scene_list_.size()) return;
        failed_ = true;
        std::fprintf(stderr,
                     "scene_hash: step %llu: the walk and the scene's draw order part at entry "
                     "%zu ('%s' against '%s', %zu and %zu entries)\n",
                     static_cast<unsigned long long>(step), i,
                     i < drawn.size() ? drawn[i].node->name.c_str() : "(end)",
                     i < scene_list_.size() ? scene_list_[i].node->name.c_str() : "(end)",
                     drawn.size(), scene_list_.size());
    }

    eng::Engine& engine_;
    DrawWalk walk_;
    std::vector<eng::DrawEntry> scene_list_;
    bool failed_ = false;
};

// The bot steps the engine itself, so each frame is caught at the top of the next step: a
// callback on the main-thread queue, which a step drains before anything else touches the scene.
// It posts itself again while the queue stands empty, mid-drain, so from the second drain on it
// runs ahead of whatever else is posted. What the last step of a game left is caught directly
// when the game returns. Frames are numbered by the step that left them.
class FrameTap {
  public:
    FrameTap(eng::Engine& engine, SceneHasher& hasher) : engine_(engine), hasher_(hasher) {}

    // Steps are counted from here on.
    void begin() { base_ = engine_.frame(); }
    void arm() {
        engine_.post([this] { on_drain(); });
    }
    // The state the latest step left, unless it was caught already.
    void catch_up() { take(engine_.frame()); }

    std::vector<std::uint64_t> frames;  // frames[k - 1]: after step k
    bool out_of_step = false;

  private:
    void on_drain() {
        // The clock has moved on already: the scene is as step frame() - 1 left it. The first
        // drain may run behind work queued before the tap, and shows no step anyway.
        take(engine_.frame() - 1);
        arm();
    }
    void take(std::uint64_t frame) {
        if (frame <= base_) return;
        const std::uint64_t step = frame - base_;
        if (step <= frames.size()) return;
        if (step != frames.size() + 1) out_of_step = true;  // a step went by uncaught
        frames.push_back(hasher_.frame_hash(step));
    }

    eng::Engine& engine_;
    SceneHasher& hasher_;
    std::uint64_t base_ = 0;
};

struct Args {
    int games = 10;
    std::uint64_t seed = 7;
    int scene_frames = -1;  // -1: the bot plays
    std::string frames_out;
};

// Whole numbers, no sign: a count or a seed.
bool ParseNumber(std::string_view s, auto& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc{} && p == end && !s.empty() && s[0] != '-';
}

int Usage(const char* why) {
    if (why) std::fprintf(stderr, "scene_hash: %s\n", why);
    std::fprintf(
        stderr,
        "usage: scene_hash [--games N] [--seed S] [--scene-frames N] [--frames-out FILE]\n");
    return 2;
}

std::string Hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

std::uint64_t Fold(const std::uint64_t* first, const std::uint64_t* last) {
    Fnv h;
    for (; first != last; ++first)
        h.u64(*first);
    return h.h;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") return Usage(nullptr), 0;
        if (i + 1 >= argc) return Usage(("missing value after " + std::string(a)).c_str());
        const std::string_view v = argv[++i];
        bool ok = true;
        if (a == "--games")
            ok = ParseNumber(v, args.games);
        else if (a == "--seed")
            ok = ParseNumber(v, args.seed);
        else if (a == "--scene-frames")
            ok = ParseNumber(v, args.scene_frames);
        else if (a == "--frames-out")
            args.frames_out = v;
        else
            return Usage(("unknown option " + std::string(a)).c_str());
        if (!ok) return Usage(("bad value for " + std::string(a)).c_str());
    }

    // As the headless run sets up: its seed, its screen, the local stand-ins for every outside
    // client, no stored records.
    eng::set_log_quiet(true);
    eng::Engine engine;
    engine.random().seed(args.seed);
    engine.scene().set_screen_size(720, 1280);
    SceneHasher hasher(engine);
    FrameTap tap(engine, hasher);

    if (args.scene_frames >= 0) {
        // The desktop's start: the intro over the home screen, then the home screen's own play.
        tess::BuildScene(engine, tess::SceneOptions{.intro = true});
        tap.begin();
        for (int i = 0; i < args.scene_frames; ++i) {
            engine.step(kDt);
            tap.catch_up();
        }
    } else {
        tess::SceneHandles h = tess::BuildScene(engine, tess::SceneOptions{});
        tess::Autoplayer bot(engine, h, kDt);
        tap.begin();
        tap.arm();
        std::size_t from = 0;
        for (int g = 1; g <= args.games; ++g) {
            bot.PlayGame();
            tap.catch_up();
            const std::uint64_t* f = tap.frames.data();
            std::printf("game=%d frames=%zu hash=%s\n", g, tap.frames.size() - from,
                        Hex(Fold(f + from, f + tap.frames.size())).c_str());
            from = tap.frames.size();
        }
    }

    const std::vector<std::uint64_t>& frames = tap.frames;
    std::printf("total frames=%zu hash=%s\n", frames.size(),
                Hex(Fold(frames.data(), frames.data() + frames.size())).c_str());
    if (!args.frames_out.empty()) {
        std::FILE* out = std::fopen(args.frames_out.c_str(), "w");
        if (!out) {
            std::fprintf(stderr, "scene_hash: cannot write %s\n", args.frames_out.c_str());
            return 1;
        }
        for (std::uint64_t v : frames)
            std::fprintf(out, "%s\n", Hex(v).c_str());
        if (std::ferror(out) | std::fclose(out)) {
            std::fprintf(stderr, "scene_hash: writing %s failed\n", args.frames_out.c_str());
            return 1;
        }
    }
    if (tap.out_of_step) {
        std::fprintf(stderr, "scene_hash: a step went by without its frame being hashed\n");
        return 1;
    }
    return hasher.failed() ? 1 : 0;
}
