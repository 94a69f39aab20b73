/*
 * Turns the scene's draw list into quads for a drawing backend, loading sprite files and rendering
 * texts on the way. collect() has to run before draw(): it fills list_ and hashes it, and its
 * result tells whether the picture changed. draw() walks that same list and then stores the hash
 * as the one drawn. Textures are made when first needed, or in bulk by load_sprites(), and text
 * textures are dropped again once unused. PNG decoding may run on worker threads, which hand their
 * surfaces over through SpritePrefetch::State.
 */
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/sdl/sdl_internal.h"

namespace eng {

namespace {

// Around the viewport, and under a scene that does not cover it.
constexpr SDL_Color kBarColour{28, 20, 14, 255};
constexpr float kPressedTint = 0.85f;
constexpr int kMaxFontPixels = 512;
constexpr std::uint64_t kTextKeepDraws = 120;  // unused text textures live this many draws
// Counts pairs of face and size, not faces. Reaching it closes all of them at once, see font().
constexpr std::size_t kMaxOpenFonts = 48;

// A 64-bit hash that depends on the order of the values added. It compares pictures within one
// run; fingerprint() feeds it node addresses, so its values mean nothing in the next run.
struct Hasher {
    std::uint64_t h = 0x84222325cbf29ce4ull;
    void add(std::uint64_t v) {
        h ^= v;
        h *= 0xff51afd7ed558ccdull;
        // Multiplying carries a change only towards the higher bits; this folds the high half back
        // down so the low bits change too.
        h ^= h >> 32;
    }
    void add(float f) {
        // Hashes the bit pattern, so +0 and -0 count as different, which costs a needless redraw
        // at worst.
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        add(static_cast<std::uint64_t>(u));
    }
    void add(Vec2 v) {
        add(v.x);
        add(v.y);
    }
    void add(Color c) {
        add(c.r);
        add(c.g);
        add(c.b);
        add(c.a);
    }
    void add(const Affine& m) {
        add(m.a);
        add(m.b);
        add(m.c);
        add(m.d);
        add(m.tx);
        add(m.ty);
    }
};

}  // namespace

// The engine and the backend are kept as plain pointers and must stay alive while the renderer is
// used. face_failed_ takes its size from faces_, because the parameter has been moved from by
// then, so the class has to declare faces_ first.
SceneRenderer::SceneRenderer(Engine& engine, DrawBackend& backend, std::string asset_dir,
                             FontTable fonts)
    : engine_(&engine),
      backend_(&backend),
      asset_dir_(std::move(asset_dir)),
      faces_(std::move(fonts)),
      face_failed_(faces_.size(), false) {
    list_.reserve(512);
}

// Fonts are closed by hand, so the renderer has to be destroyed before TTF_Quit().
SceneRenderer::~SceneRenderer() {
    for (auto& [key, f] : fonts_)
        TTF_CloseFont(f);
}

// Returns the sprite's slot, filling it on first use. The reference holds until sprites_ grows,
// which a later call with a newly registered id can cause.
SceneRenderer::Sprite& SceneRenderer::sprite(SpriteId id) {
    // Stands in for id 0 and ids out of range; it has no texture, so draw() passes null to the
    // backend.
    static Sprite none;
    const SpriteRegistry& reg = engine_->sprites();
    if (id <= 0 || id >= reg.count()) return none;
    if (static_cast<std::size_t>(id) >= sprites_.size())
        sprites_.resize(static_cast<std::size_t>(reg.count()));
    Sprite& s = sprites_[static_cast<std::size_t>(id)];
    // Pixels given at run time win over the file, and are uploaded again when they change.
    if (const Image* pixels = reg.pixels(id)) {
        if (s.pixels_version != reg.pixels_version(id)) {
            // Noted before the upload, so a failed upload is neither repeated nor warned about
            // again until the pixels change.
            s.pixels_version = reg.pixels_version(id);
            s.tried = true;
            s.texture = texture_from(*pixels, reg.name(id));
        }
        return s;
    }
    if (s.tried) return s;
    // Set before loading, so a missing file costs one attempt and one warning instead of one per
    // draw.
    s.tried = true;
    const std::string& name = reg.name(id);
    std::string path =
        (asset_dir_.empty() ? std::string() : asset_dir_ + "/") + "sprites/" + name + ".png";
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (!surface) {
        log_warning("sprite '" + name + "': cannot load " + path + " (" + IMG_GetError() +
                    "); drawing its tint colour instead");
        return s;
    }
    s.texture = backend_->make_texture(surface);
    SDL_FreeSurface(surface);
    if (!s.texture)
        log_warning("sprite '" + name + "': cannot make a texture (" + SDL_GetError() + ")");
    return s;
}

// The surface borrows image.rgba without copying it, so the image must live until
// SDL_FreeSurface() below, which leaves borrowed pixels alone. Rows have no padding: an image 10
// pixels wide has a pitch of 40 bytes. Returns null on failure.
std::unique_ptr<BackendTexture> SceneRenderer::texture_from(const Image& image,
                                                            const std::string& name) {
    // The registry checked the size against the data.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(image.rgba.data()), image.width, image.height, 32,
        image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        log_warning("sprite '" + name + "': " + SDL_GetError() + "; drawing its tint colour");
        return nullptr;
    }
    std::unique_ptr<BackendTexture> texture = backend_->make_texture(surface);
    SDL_FreeSurface(surface);
    if (!texture)
        log_warning("sprite '" + name + "': cannot make a texture (" + SDL_GetError() + ")");
    return texture;
}

// Decoded surfaces by sprite id; the decoding runs on a few threads of its own.
struct SpritePrefetch::State {
    // Indexed by sprite id and sized before the workers start. Each worker writes only the slots
    // of the ids it took, so no lock is needed; resizing while they run would break that.
    std::vector<SDL_Surface*> surfaces;
    // Path and reason of a file that failed to decode. An empty string beside a null surface means
    // the sprite was not attempted.
    std::vector<std::string> errors;
    std::vector<std::thread> threads;
    // The slots may be read once this returns, since joining makes the workers' writes visible.
    // Clearing the list lets it be called again.
    void join() {
        for (auto& t : threads)
            t.join();
        threads.clear();
    }
    // The workers write into this object, so they are joined before anything is freed. Surfaces
    // already turned into textures have been set to null by load_sprites().
    ~State() {
        join();
        for (SDL_Surface* s : surfaces)
            if (s) SDL_FreeSurface(s);
    }
};

namespace {
// With the directory "data" and the name "hero" this gives "data/sprites/hero.png"; with an empty
// directory, "sprites/hero.png".
std::string sprite_path(const std::string& asset_dir, const std::string& name) {
    return (asset_dir.empty() ? std::string() : asset_dir + "/") + "sprites/" + name + ".png";
}

// Decodes the listed sprites into state->surfaces; `threads` workers, the last one may be the
// caller (wait == true) so a synchronous load uses every core it asked for.
void decode_sprites(SpritePrefetch::State& state,
                    std::vector<std::pair<SpriteId, std::string>> work, bool wait) {
    IMG_Init(IMG_INIT_PNG);  // once, here, before any worker touches the codec
    // Likewise SDL's CPU feature flags: every new surface asks for them, and SDL fills them in
    // lazily without a lock. Two threads filling them at once can drop SSE2 for the whole run,
    // and then no clip converts for the mixer: a silent game.
    SDL_HasSSE2();
    // Shared ownership, because without wait this function returns while workers still read the
    // list and the counter. The state is held by reference and must outlive them, which the join
    // in its destructor ensures.
    auto shared = std::make_shared<std::vector<std::pair<SpriteId, std::string>>>(std::move(work));
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    auto run = [&state, shared, next] {
        // Each increment hands out one index, so no entry is decoded twice and a worker with quick
        // files simply takes more. Every worker stops on an index past the end: 3 files and 2
        // workers leave the counter at 5.
        for (std::size_t i; (i = (*next)++) < shared->size();) {
            auto [id, path] = (*shared)[i];
            SDL_Surface* s = IMG_Load(path.c_str());
            state.surfaces[static_cast<std::size_t>(id)] = s;
            // SDL keeps its error text per thread, so it has to be read here, in the worker that
            // failed.
            if (!s) state.errors[static_cast<std::size_t>(id)] = path + " (" + IMG_GetError() + ")";
        }
    };
    // hardware_concurrency() may return 0 when it cannot tell; the clamp makes that one worker.
    unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    // With wait the caller counts as the first worker: 4 workers and 10 files start 3 threads, and
    // 2 files start just 1.
    for (unsigned t = wait ? 1 : 0; t < workers && t < shared->size(); ++t)
        state.threads.emplace_back(run);
    if (wait) {
        run();
        state.join();
    }
}
}  // namespace

SpritePrefetch::SpritePrefetch(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The unique_ptr needs the complete State to delete it. Destroying it joins the workers, so this
// can block until the decoding is done.
SpritePrefetch::~SpritePrefetch() = default;

// Returns while the workers decode. Names are copied into paths first, so the workers do not touch
// the registry; sprites registered later are decoded by load_sprites().
std::unique_ptr<SpritePrefetch> SpritePrefetch::start(const SpriteRegistry& sprites,
                                                      const std::string& asset_dir) {
    auto state = std::make_unique<State>();
    std::size_t n = static_cast<std::size_t>(sprites.count());
    state->surfaces.assign(n, nullptr);
    state->errors.assign(n, {});
    std::vector<std::pair<SpriteId, std::string>> work;
    // Id 0 means "no sprite", so the loop starts at 1.
    for (SpriteId id = 1; id < sprites.count(); ++id)
        if (!sprites.pixels(id)) work.emplace_back(id, sprite_path(asset_dir, sprites.name(id)));
    decode_sprites(*state, std::move(work), false);
    // Moving the pointer leaves the State itself in place, so the reference the workers hold stays
    // valid.
    return std::unique_ptr<SpritePrefetch>(new SpritePrefetch(std::move(state)));
}

// Makes the textures of the file sprites not tried yet, using the prefetched result where there is
// one and decoding the rest before going on. With null it decodes them all itself.
void SceneRenderer::load_sprites(SpritePrefetch::State* prefetched) {
    // PNG decoding is most of the start-up; it runs on worker threads, textures are made here.
    const SpriteRegistry& reg = engine_->sprites();
    if (sprites_.size() < static_cast<std::size_t>(reg.count()))
        sprites_.resize(static_cast<std::size_t>(reg.count()));
    SpritePrefetch::State own;
    // Has to come before ready() looks at the slots, which the workers write until they are
    // joined.
    if (prefetched) prefetched->join();
    own.surfaces.assign(static_cast<std::size_t>(reg.count()), nullptr);
    own.errors.assign(static_cast<std::size_t>(reg.count()), {});
    std::vector<std::pair<SpriteId, std::string>> work;
    // True when the prefetch has a result for the sprite, be it a surface or an error, so a failed
    // file is not decoded again. Ids registered after the prefetch started lie past its end and
    // give false.
    auto ready = [&](SpriteId id) {
        return prefetched && static_cast<std::size_t>(id) < prefetched->surfaces.size() &&
               (prefetched->surfaces[static_cast<std::size_t>(id)] ||
                !prefetched->errors[static_cast<std::size_t>(id)].empty());
    };
    // Sprites with pixels of their own have no file; the first draw uploads them.
    auto has_file = [&](SpriteId id) { return !reg.pixels(id); };
    for (SpriteId id = 1; id < reg.count(); ++id)
        if (!sprites_[static_cast<std::size_t>(id)].tried && !ready(id) && has_file(id))
            work.emplace_back(id, sprite_path(asset_dir_, reg.name(id)));
    if (!work.empty()) decode_sprites(own, std::move(work), true);

    for (SpriteId id = 1; id < reg.count(); ++id) {
        std::size_t i = static_cast<std::size_t>(id);
        Sprite& sp = sprites_[i];
        if (sp.tried || !has_file(id)) continue;
        // A reference, so setting it to null below clears the slot itself and the State's
        // destructor does not free the surface a second time.
        SDL_Surface*& surface = ready(id) ? prefetched->surfaces[i] : own.surfaces[i];
        const std::string& error = ready(id) ? prefetched->errors[i] : own.errors[i];
        sp.tried = true;
        const std::string& name = reg.name(id);
        if (!surface) {
            log_warning("sprite '" + name + "': cannot load " + error +
                        "; drawing its tint colour instead");
            continue;
        }
        sp.texture = backend_->make_texture(surface);
        SDL_FreeSurface(surface);
        surface = nullptr;
        if (!sp.texture)
            log_warning("sprite '" + name + "': cannot make a texture (" + SDL_GetError() + ")");
    }
}

// An unknown id falls back to the first face. An empty table gives 0 as well, so font() rules that
// out before calling.
std::size_t SceneRenderer::face_of(FontId id) const {
    for (std::size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i].id == id) return i;
    return 0;
}

// Returns null when the text cannot be drawn. The font belongs to fonts_ and may be closed by the
// next call, so use it before asking for another.
TTF_Font* SceneRenderer::font(FontId id, int pixel_size) {
    if (faces_.empty()) {
        if (!no_faces_warned_) log_warning("no fonts were given; texts are not drawn");
        no_faces_warned_ = true;
        return nullptr;
    }
    std::size_t face = face_of(id);
    // Face index in the high half, size in the low: face 1 at 24 pixels is 0x100000018.
    std::uint64_t key =
        (static_cast<std::uint64_t>(face) << 32) | static_cast<std::uint32_t>(pixel_size);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    // Checked after the cache, so a face that failed at one size still serves the sizes already
    // open.
    if (face_failed_[face]) return nullptr;
    // Sizes change with the window; let old ones go rather than keep every size ever used.
    if (fonts_.size() >= kMaxOpenFonts) {
        // Closing them all does not disturb cached texts, which hold finished textures and a font
        // id, not the font.
        for (auto& [k, f] : fonts_)
            TTF_CloseFont(f);
        fonts_.clear();
    }
    TTF_Font* f = nullptr;
    // The files are alternatives in order of preference; a later one is tried only when those
    // before it fail to open.
    for (const std::string& path : faces_[face].files)
        if ((f = TTF_OpenFont(path.c_str(), pixel_size))) break;
    if (!f) {
        face_failed_[face] = true;
        log_warning("no font for " + faces_[face].label + " texts (" + TTF_GetError() +
                    "); those texts are not drawn");
        return nullptr;
    }
    fonts_.emplace(key, f);
    return f;
}

// Keeps one texture per node and replaces it when the text, size, wrap width, font or alignment
// changes. A new node at a deleted node's address may find the old entry, but reuses its texture
// only if all of these match.
const SceneRenderer::TextTexture& SceneRenderer::text_texture(const Node& node,
                                                              const TextPart& text, int pixel_size,
                                                              int wrap_px) {
    TextTexture& t = texts_[&node];
    // Stamped on a cache hit too, or draw() would drop texts that are still on screen.
    t.used = draw_serial_;
    if (t.pixel_size == pixel_size && t.wrap_px == wrap_px && t.font == text.font &&
        t.align == text.align && t.text == text.text)
        return t;
    t.texture.reset();
    // The new values are stored before rendering, so a failed text is remembered with its null
    // texture and not tried again until one of them changes.
    t.text = text.text;
    t.pixel_size = pixel_size;
    t.wrap_px = wrap_px;
    t.font = text.font;
    t.align = text.align;

    TTF_Font* f = font(text.font, pixel_size);
    if (!f) return t;
    // White glyphs; the colour comes from the vertex colour, so recolouring costs nothing.
    const SDL_Color white{255, 255, 255, 255};
    int line_w = 0, line_h = 0;
    TTF_SizeUTF8(f, t.text.c_str(), &line_w, &line_h);
    bool breaks = t.text.find('\n') != std::string::npos;
    // Wrapping needs a space to break at. With wrap_px 200, "new game" measuring 260 pixels is
    // wrapped, while a single word that wide stays on one line and runs over its box.
    bool too_wide = wrap_px > 0 && line_w > wrap_px && t.text.find(' ') != std::string::npos;
    SDL_Surface* s;
    if (breaks || too_wide) {
        // The alignment is a setting of the font, which several texts share, so it is set before
        // each wrapped rendering. It places the lines against each other; draw() places the whole
        // block.
        TTF_SetFontWrappedAlign(f, text.align == TextAlign::left    ? TTF_WRAPPED_ALIGN_LEFT
                                   : text.align == TextAlign::right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                    : TTF_WRAPPED_ALIGN_CENTER);
        // A width of 0 breaks at the newlines only.
        s = TTF_RenderUTF8_Blended_Wrapped(f, t.text.c_str(), white,
                                           too_wide ? static_cast<Uint32>(wrap_px) : 0);
    } else {
        s = TTF_RenderUTF8_Blended(f, t.text.c_str(), white);
    }
    if (!s) {
        log_warning("text on '" + node.name + "': " + TTF_GetError());
        return t;
    }
    t.texture = backend_->make_texture(s);
    SDL_FreeSurface(s);
    if (!t.texture) log_warning("text on '" + node.name + "': " + SDL_GetError());
    return t;
}

// Walks up to the root, so a pressed button darkens the images of the nodes below it too. The tint
// is applied once, however many buttons on the way are pressed.
float SceneRenderer::pressed_tint(const Node* n) const {
    for (; n; n = n->parent())
        if (n->button && n->button->pressed) return kPressedTint;
    return 1.0f;
}

// Hashes the list entries that would be visible. Whatever else draw() comes to read from a node
// has to be added here too, or a change in it will not show up as a difference.
std::uint64_t SceneRenderer::fingerprint(const ViewportRect& vp) const {
    Hasher h;
    // The cast of y to 32 unsigned bits keeps a negative value from spreading its sign over the
    // half that holds x.
    h.add(static_cast<std::uint64_t>(vp.x) << 32 | static_cast<std::uint32_t>(vp.y));
    h.add(static_cast<std::uint64_t>(vp.w) << 32 | static_cast<std::uint32_t>(vp.h));
    // Pixels can change at run time under an unchanged sprite id, which the ids hashed below would
    // not show.
    h.add(engine_->sprites().pixels_generation());
    // Entries skipped below still count here, so adding an invisible one also changes the hash.
    h.add(static_cast<std::uint64_t>(list_.size()));
    std::hash<std::string_view> hash_text;
    for (const DrawEntry& e : list_) {
        if (e.alpha <= 0) continue;
        const Node& n = *e.node;
        // Only what draws counts: fully transparent parts may change freely.
        bool image = n.image && n.image->color.a * e.alpha > 0;
        bool text = n.text && !n.text->text.empty() && n.text->color.a * e.alpha > 0;
        if (!image && !text) continue;
        h.add(reinterpret_cast<std::uintptr_t>(e.node));
        h.add(e.world);
        h.add(e.alpha);
        h.add(n.size);
        h.add(n.pivot);
        if (image) {
            h.add(n.image->color);
            h.add(static_cast<std::uint64_t>(n.image->sprite));
            h.add(pressed_tint(&n));
        }
        if (text) {
            h.add(static_cast<std::uint64_t>(hash_text(n.text->text)));
            h.add(n.text->font_size);
            h.add(n.text->color);
            h.add(static_cast<std::uint64_t>(n.text->font) << 8 |
                  static_cast<std::uint64_t>(n.text->align));
        }
    }
    // 0 is the value invalidate() stores to force a redraw, so a hash that happens to be 0 becomes
    // 1.
    return h.h ? h.h : 1;
}

// Leaves drawn_hash_ alone: if the caller does not draw after a change, the next call reports it
// again.
bool SceneRenderer::collect(const ViewportRect& vp) {
    engine_->scene().collect_draw_order(list_);
    collected_hash_ = fingerprint(vp);
    return collected_hash_ != drawn_hash_;
}

namespace {
SDL_FPoint point(Vec2 v) {
    return {v.x, v.y};
}
}  // namespace

// Expects the viewport last given to collect(), since the hash made there is stored as drawn at
// the end.
void SceneRenderer::draw(const ViewportRect& vp) {
    ++draw_serial_;
    backend_->begin(vp, kBarColour);

    // World -> output pixels, taken from the scene's own mapping plus the viewport offset.
    Scene& scene = engine_->scene();
    // Three points fix the mapping as long as it is affine. If the origin lands on (400, 300) and
    // (1, 0) on (410, 300), ex is (10, 0): one world unit to the right is 10 pixels.
    Vec2 o = scene.world_to_screen({0, 0});
    Vec2 ex = scene.world_to_screen({1, 0}) - o;
    Vec2 ey = scene.world_to_screen({0, 1}) - o;
    const Affine screen{ex.x, ex.y, ey.x, ey.y, o.x + vp.x, o.y + vp.y};
    // Output pixels per canvas unit. hypot() takes the length of ey, so the direction of screen y
    // does not matter. At 100 pixels per world unit and 0.01 world units per canvas unit this is
    // 1.
    float px_per_unit = std::hypot(ey.x, ey.y) * scene.world_per_canvas_unit();

    for (const DrawEntry& e : list_) {
        if (e.alpha <= 0) continue;
        const Node& n = *e.node;
        if (!n.image && !n.text) continue;
        // Takes local coordinates to output pixels in one step, e.world first and the screen
        // mapping after it.
        Affine m = screen * e.world;
        Vec2 lo = n.rect_min(), hi = n.rect_max();
        if (n.image) {
            Color c = n.image->color;
            c.a *= e.alpha;
            if (c.a > 0) {
                float tint = pressed_tint(&n);
                c.r *= tint;
                c.g *= tint;
                c.b *= tint;
                const BackendTexture* tex =
                    n.image->sprite ? sprite(n.image->sprite).texture.get() : nullptr;
                // Local y points up, texture rows run down: the texture's top-left is (lo.x, hi.y).
                Vec2 tl = m.apply({lo.x, hi.y});
                // A corner and two edges, right and down, describe the quad, so turned or skewed
                // nodes need no case of their own.
                backend_->quad(tex, point(tl), point(m.apply({hi.x, hi.y}) - tl),
                               point(m.apply({lo.x, lo.y}) - tl), c);
            }
        }
        if (n.text && !n.text->text.empty() && px_per_unit > 0) {
            Color c = n.text->color;
            c.a *= e.alpha;
            // Font size 24 at 1.5 pixels per unit gives 36 pixels. The node's own scale is left
            // out, so animating it stretches one texture instead of rendering the text anew at
            // each step.
            int size_px = static_cast<int>(std::lround(n.text->font_size * px_per_unit));
            if (c.a > 0 && size_px >= 1) {
                size_px = std::min(size_px, kMaxFontPixels);
                int wrap_px = static_cast<int>(std::lround((hi.x - lo.x) * px_per_unit));
                const TextTexture& t = text_texture(n, *n.text, size_px, wrap_px);
                if (t.texture) {
                    // Back to local units, which m expects: 300 pixels at 1.5 pixels per unit are
                    // 200 units. The px_per_unit test above keeps this from dividing by zero.
                    float w = t.texture->w / px_per_unit, h = t.texture->h / px_per_unit;
                    // A text wider than its box sticks out on the side away from its alignment, or
                    // on both when centred: 120 units in a box from 0 to 100 start at -10.
                    float x0 = n.text->align == TextAlign::left    ? lo.x
                               : n.text->align == TextAlign::right ? hi.x - w
                                                                   : (lo.x + hi.x - w) / 2;
                    float y0 = (lo.y + hi.y - h) / 2;
                    Vec2 tl = m.apply({x0, y0 + h});
                    Vec2 tex_x = m.apply_vector({w, 0}), tex_y = m.apply_vector({0, -h});
                    // Upright text at its rendered size lands on whole pixels: glyphs stay crisp.
                    float tw = static_cast<float>(t.texture->w),
                          th = static_cast<float>(t.texture->h);
                    // Holds when the edges run along the axes and match the texture's size to
                    // within 0.05 pixels. Turned, scaled or mirrored text fails it and keeps its
                    // exact position.
                    if (std::abs(tex_x.y) < 1e-3f && std::abs(tex_y.x) < 1e-3f &&
                        std::abs(tex_x.x - tw) < 0.05f && std::abs(tex_y.y - th) < 0.05f) {
                        tl = {std::round(tl.x), std::round(tl.y)};
                        // The edges become whole numbers too; rounding the corner alone could
                        // leave the far sides between pixels.
                        tex_x = {tw, 0};
                        tex_y = {0, th};
                    }
                    backend_->quad(t.texture.get(), point(tl), point(tex_x), point(tex_y), c);
                }
            }
        }
    }
    backend_->end();

    // Entries of deleted nodes age out here as well, the key being compared but not followed. A
    // text last used in draw 10 survives draw 130 and goes in draw 131.
    std::erase_if(texts_,
                  [&](const auto& kv) { return draw_serial_ - kv.second.used > kTextKeepDraws; });
    // From here on collect() compares against this picture and returns false while nothing it
    // hashes changes.
    drawn_hash_ = collected_hash_;
}

}  // namespace eng
