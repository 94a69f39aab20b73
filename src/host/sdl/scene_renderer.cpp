#if !defined(__EMSCRIPTEN__)
#include <SDL_image.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <utility>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/portable.h"
#include "host/files/read_file.h"
#include "host/sdl/png_read.h"
#include "host/sdl/sdl_internal.h"
#include "host/sdl/soft_raster.h"

namespace eng {

namespace {

// Around the viewport, and under a scene that does not cover it.
constexpr SDL_Color kBarColour{28, 20, 14, 255};
// A held button reads as pushed in: a little darker and a little smaller, about its centre.
constexpr float kPressedTint = 0.85f;
constexpr float kPressedScale = 0.94f;
constexpr int kMaxFontPixels = 512;
constexpr std::uint64_t kTextKeepDraws = 120;  // unused text textures live this many draws
constexpr std::size_t kMaxOpenFonts = 48;
#if defined(__EMSCRIPTEN__)
// The page fetches the dark wood after the first frame; until then its files are missing.
constexpr bool kSpritesMayArriveLate = true;
#else
constexpr bool kSpritesMayArriveLate = false;
#endif
// Main thread only, like the renderers that read it.
std::uint64_t g_sprite_arrivals = 0;

struct Hasher {
    std::uint64_t h = 0x84222325cbf29ce4ull;
    void add(std::uint64_t v) {
        h ^= v;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    void add(float f) {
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

SceneRenderer::SceneRenderer(Engine& engine, DrawBackend& backend, std::string asset_dir,
                             FontTable fonts, std::string sprite_variant)
    : engine_(&engine),
      backend_(&backend),
      asset_dir_(std::move(asset_dir)),
      sprite_variant_(std::move(sprite_variant)),
      faces_(std::move(fonts)),
      face_failed_(faces_.size(), false) {
    list_.reserve(512);
}

SceneRenderer::~SceneRenderer() {
    for (auto& [key, f] : fonts_)
        TTF_CloseFont(f);
}

namespace {
// The variant's own file where there is one, else the sprite's.
std::string sprite_path(const std::string& asset_dir, const std::string& name,
                        const std::string& variant) {
    const std::string stem =
        (asset_dir.empty() ? std::string() : asset_dir + "/") + "sprites/" + name;
    if (!variant.empty()) {
        std::string own = stem + "." + variant + ".png";
        std::error_code ec;
        if (std::filesystem::is_regular_file(own, ec)) return own;
    }
    return stem + ".png";
}

// One sprite file, read by the quick PNG reader where it can, by SDL_image otherwise.
struct Decoded {
    soft::PaddedRgba pixels;
    SDL_Surface* surface = nullptr;
    std::string error;  // why neither could read it
    Decoded() = default;
    Decoded(Decoded&& o) noexcept
        : pixels(std::move(o.pixels)),
          surface(std::exchange(o.surface, nullptr)),
          error(std::move(o.error)) {}
    Decoded& operator=(Decoded&& o) noexcept {
        std::swap(pixels, o.pixels);
        std::swap(surface, o.surface);
        std::swap(error, o.error);
        return *this;
    }
    ~Decoded() {
        if (surface) SDL_FreeSurface(surface);
    }
    bool ready() const { return !pixels.px.empty() || surface; }
};

// A sprite is a picture of at most a few megabytes; an asset folder is named from outside.
constexpr std::uintmax_t kMostSpriteBytes = 64u << 20;
// The largest faces that draw every script are some tens of megabytes.
constexpr std::uintmax_t kMostFontBytes = 256u << 20;

Decoded decode_sprite(const std::string& path) {
    Decoded d;
    const FileRead read = read_regular_file(path, {.max_bytes = kMostSpriteBytes});
    if (!read) {
        d.error = path + " (" + read.reason + ")";
        return d;
    }
    const std::span<const std::uint8_t> file = read.data();
    png::Info info;
    if (png::read_header(file.data(), file.size(), info)) {
        d.pixels = soft::PaddedRgba::sized(info.width, info.height);
        if (!d.pixels.px.empty() && png::decode(info, d.pixels.bytes(), d.pixels.size_bytes(),
                                                d.pixels.first_row_offset(), d.pixels.pitch()))
            return d;
        d.pixels = {};
    }
#if defined(__EMSCRIPTEN__)
    // The page writes every sprite for the quick reader (web/sprites.js) and carries no image
    // library: what it cannot read is missing or damaged.
    d.error = path + (file.empty() ? " (missing or empty)" : " (not a PNG this build reads)");
#else
    // Everything else, and whatever the quick reader found damaged: SDL_image has the last word.
    // From the bytes already read: opened again by name, the file could be something else now.
    d.surface = IMG_Load_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
    if (!d.surface) d.error = path + " (" + IMG_GetError() + ")";
#endif
    return d;
}

}  // namespace

SDL_Surface* load_png(const std::string& path, std::string& error) {
    Decoded d = decode_sprite(path);
    if (!d.ready()) {
        error = d.error;
        return nullptr;
    }
    if (d.surface) return std::exchange(d.surface, nullptr);
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, d.pixels.w, d.pixels.h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        error = path + " (" + SDL_GetError() + ")";
        return nullptr;
    }
    for (int y = 0; y < d.pixels.h; ++y)
        std::memcpy(static_cast<std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch,
                    d.pixels.bytes() + d.pixels.first_row_offset() + y * d.pixels.pitch(),
                    static_cast<std::size_t>(d.pixels.w) * 4);
    return s;
}

namespace {
std::unique_ptr<BackendTexture> make_texture(DrawBackend& backend, Decoded& d, std::string& error) {
    std::unique_ptr<BackendTexture> t =
        d.surface ? backend.make_texture(d.surface) : backend.make_texture(std::move(d.pixels));
    if (!t) error = SDL_GetError();
    d = {};
    return t;
}
}  // namespace

// Sprites by id, decoded on a few threads of their own. Once the renderer can take textures made
// on any thread, the workers make those too, each right after its decode. A sprite asked for
// before a worker reached it is decoded by the thread asking; one a worker has started is waited
// for.
struct SpritePrefetch::State {
    struct Item {
        SpriteId id = 0;
        std::string path;
        Decoded decoded;  // waiting for a texture
        std::unique_ptr<BackendTexture> texture;
        std::string make_error;  // why a decoded file made no texture
        bool done = false;       // decoded (or found unreadable), texture made if it could be
        bool waiting = false;    // decoded, its texture still to make; under mutex
        bool making = false;     // a worker is making its texture from the late list; under mutex
    };
    std::vector<Item> items;                 // the wanted first, then the rest; biggest first
    std::vector<int> by_id;                  // index into items, -1 for none
    std::vector<std::atomic<bool>> claimed;  // by index into items: someone decodes it
    std::atomic<std::size_t> next{0};
    std::atomic<int> running{0};  // worker threads not yet done
    std::mutex mutex;
    std::condition_variable finished;  // an item is done
    DrawBackend* maker = nullptr;      // under mutex
    std::vector<Item*> late;           // waiting when the backend came; under mutex
    std::size_t late_next = 0;         // under mutex
    std::vector<std::thread> threads;

    // `ids` in that order of urgency: the first `front` of them before the others.
    State(const SpriteRegistry& reg, const std::string& asset_dir, const std::string& variant,
          const std::vector<SpriteId>& ids, std::size_t front);
    // Claims and decodes until no work is left, then makes the textures the late list holds;
    // every worker and the waiting caller run this.
    void run();
    void start_workers();
    // From now on textures are made right after decoding, and what was decoded before is made
    // by whichever thread is free (new workers if the first ones are done).
    void hand_over(DrawBackend& backend) {
        {
            std::lock_guard lock(mutex);
            if (maker) return;
            maker = &backend;
            for (Item& item : items)
                if (item.waiting) late.push_back(&item);
        }
        if (running == 0 && late.size() > 1) start_workers();
    }
    // Textures for what no worker could make (a backend that takes them on this thread only).
    void make_remaining(DrawBackend& backend);
    void join() {
        for (auto& t : threads)
            t.join();
        threads.clear();
    }
    Item* find(SpriteId id) {
        Item* it = listed(id);
        return it && it->done ? it : nullptr;
    }
    Item* listed(SpriteId id) {
        auto i = static_cast<std::size_t>(id);
        if (i >= by_id.size() || by_id[i] < 0) return nullptr;
        return &items[static_cast<std::size_t>(by_id[i])];
    }
    // The sprite's item once it is done, its texture made by `backend` here if no worker made
    // it. Decoded on this thread if no one has started it and `decode_here`; waited for if a
    // worker has and `wait`. Null when the sprite is not listed or not done (and not to be).
    Item* take(SpriteId id, bool decode_here, bool wait, DrawBackend& backend);
    bool all_claimed() const { return next >= items.size(); }
    ~State() {
        next = items.size();  // whatever was not started stays undone
        for (std::atomic<bool>& c : claimed)
            c = true;
        join();
    }

  private:
    void decode(Item& item);
};

SceneRenderer::Sprite& SceneRenderer::sprite(SpriteId id, bool decode, bool wait) {
    static Sprite none;
    const SpriteRegistry& reg = engine_->sprites();
    if (id <= 0 || id >= reg.count()) return none;
    if (static_cast<std::size_t>(id) >= sprites_.size())
        sprites_.resize(static_cast<std::size_t>(reg.count()));
    Sprite& s = sprites_[static_cast<std::size_t>(id)];
    // Pixels given at run time win over the file, and are uploaded again when they change.
    if (const Image* pixels = reg.pixels(id)) {
        if (s.pixels_version != reg.pixels_version(id)) {
            s.pixels_version = reg.pixels_version(id);
            s.tried = true;
            s.texture = texture_from(*pixels, reg.name(id));
        }
        return s;
    }
    if (s.tried && (s.texture || s.arrivals == g_sprite_arrivals)) return s;
    if (background_ && !s.tried) {
        if (auto* item = background_->take(id, decode, wait, *backend_)) {
            adopt(id, *item);
            return s;
        }
        if (!wait) return s;  // a worker has it in hand
    }
    if (!decode) return s;
    s.tried = true;
    s.arrivals = g_sprite_arrivals;
    const std::string& name = reg.name(id);
    Decoded d = decode_sprite(sprite_path(asset_dir_, name, sprite_variant_));
    if (!d.ready()) {
        log_warning("sprite '" + name + "': cannot load " + d.error +
                    "; drawing its tint colour instead");
        return s;
    }
    std::string error;
    s.texture = make_texture(*backend_, d, error);
    if (!s.texture) log_warning("sprite '" + name + "': cannot make a texture (" + error + ")");
    return s;
}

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

SpritePrefetch::State::State(const SpriteRegistry& reg, const std::string& asset_dir,
                             const std::string& variant, const std::vector<SpriteId>& ids,
                             std::size_t front) {
    std::vector<std::pair<std::uintmax_t, Item>> sized;
    by_id.assign(static_cast<std::size_t>(reg.count()), -1);
    std::size_t urgent = 0;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const SpriteId id = ids[k];
        if (id <= 0 || id >= reg.count() || by_id[static_cast<std::size_t>(id)] != -1) continue;
        if (reg.pixels(id)) continue;  // pixels of its own, no file: the first draw uploads them
        by_id[static_cast<std::size_t>(id)] = -2;  // listed once
        Item item;
        item.id = id;
        item.path = sprite_path(asset_dir, reg.name(id), variant);
        std::error_code ec;
        std::uintmax_t bytes = std::filesystem::file_size(item.path, ec);
        sized.emplace_back(ec ? 0 : bytes, std::move(item));
        if (k < front) urgent = sized.size();
    }
    // The biggest files take longest; started first, they finish with the rest.
    auto bigger = [](const auto& a, const auto& b) { return a.first > b.first; };
    std::stable_sort(sized.begin(), sized.begin() + static_cast<std::ptrdiff_t>(urgent), bigger);
    std::stable_sort(sized.begin() + static_cast<std::ptrdiff_t>(urgent), sized.end(), bigger);
    for (auto& [bytes, item] : sized) {
        by_id[static_cast<std::size_t>(item.id)] = static_cast<int>(items.size());
        items.push_back(std::move(item));
    }
    claimed = std::vector<std::atomic<bool>>(items.size());
}

void SpritePrefetch::State::decode(Item& item) {
    item.decoded = decode_sprite(item.path);
    DrawBackend* m;
    {
        std::lock_guard lock(mutex);
        m = maker;
    }
    if (m && item.decoded.ready()) item.texture = make_texture(*m, item.decoded, item.make_error);
    {
        std::lock_guard lock(mutex);
        item.waiting = item.decoded.ready();
        // The backend came while this one decoded: whoever is free makes its texture.
        if (item.waiting && maker) late.push_back(&item);
        item.done = true;
    }
    finished.notify_all();
}

void SpritePrefetch::State::run() {
    for (std::size_t i; (i = next++) < items.size();)
        if (!claimed[i].exchange(true)) decode(items[i]);
    for (;;) {
        Item* item;
        DrawBackend* m;
        {
            std::lock_guard lock(mutex);
            if (late_next >= late.size()) return;
            item = late[late_next++];
            if (!item->waiting) continue;  // taken by the thread that wanted it
            item->waiting = false;
            item->making = true;
            m = maker;
        }
        item->texture = make_texture(*m, item->decoded, item->make_error);
        {
            std::lock_guard lock(mutex);
            item->making = false;
        }
        finished.notify_all();
    }
}

SpritePrefetch::State::Item* SpritePrefetch::State::take(SpriteId id, bool decode_here, bool wait,
                                                         DrawBackend& backend) {
    Item* item = listed(id);
    if (!item) return nullptr;
    const auto i = static_cast<std::size_t>(by_id[static_cast<std::size_t>(id)]);
    if (!claimed[i].load() && decode_here && !claimed[i].exchange(true)) {
        decode(*item);
    } else {
        std::unique_lock lock(mutex);
        if (!item->done || item->making) {
            if (!wait || !claimed[i].load()) return nullptr;
            finished.wait(lock, [item] { return item->done && !item->making; });
        }
    }
    bool make = false;
    {
        std::lock_guard lock(mutex);
        make = std::exchange(item->waiting, false);
    }
    if (make) item->texture = make_texture(backend, item->decoded, item->make_error);
    return item;
}

void SpritePrefetch::State::start_workers() {
    // SDL fills in its CPU feature flags lazily and without a lock, and a new surface asks for
    // them. Two threads filling them at once can drop SSE2 for the whole run, and then no clip
    // converts for the mixer: a silent game. Settled here, before any worker starts.
    SDL_HasSSE2();
    // Without threads the caller decodes everything when it waits.
    std::size_t workers = kThreads ? std::clamp(std::thread::hardware_concurrency(), 1u, 8u) : 0;
    for (std::size_t t = 0; t < workers && t < items.size(); ++t) {
        ++running;
        threads.emplace_back([this] {
            run();
            --running;
        });
    }
}

void SpritePrefetch::State::make_remaining(DrawBackend& backend) {
    for (Item& item : items)
        if (item.decoded.ready())
            item.texture = make_texture(backend, item.decoded, item.make_error);
}

SpritePrefetch::SpritePrefetch(std::unique_ptr<State> state) : state_(std::move(state)) {}
SpritePrefetch::~SpritePrefetch() = default;
void SpritePrefetch::wait() {
    state_->join();
}

namespace {
std::vector<SpriteId> every_sprite(const SpriteRegistry& reg) {
    std::vector<SpriteId> ids;
    for (SpriteId id = 1; id < reg.count(); ++id)
        ids.push_back(id);
    return ids;
}
}  // namespace

std::unique_ptr<SpritePrefetch> SpritePrefetch::start(const SpriteRegistry& sprites,
                                                      const std::string& asset_dir,
                                                      const std::string& variant) {
    auto state = std::make_unique<State>(sprites, asset_dir, variant, every_sprite(sprites), 0);
    state->start_workers();
    return std::unique_ptr<SpritePrefetch>(new SpritePrefetch(std::move(state)));
}

std::unique_ptr<SpritePrefetch> SpritePrefetch::start_first_frame(Engine& engine,
                                                                  const std::string& asset_dir,
                                                                  const std::string& variant) {
    // Top down to the first image that covers the whole screen in an opaque tint: nothing under
    // it shows if its picture is opaque too (and if it is not, the draw decodes the rest itself).
    std::vector<DrawEntry> list;
    engine.scene().collect_draw_order(list);
    Scene& scene = engine.scene();
    const Vec2 screen = scene.screen_size();
    const Vec2 o = scene.world_to_screen({0, 0});
    const Vec2 ex = scene.world_to_screen({1, 0}) - o, ey = scene.world_to_screen({0, 1}) - o;
    const Affine to_screen{ex.x, ex.y, ey.x, ey.y, o.x, o.y};
    const SpriteRegistry& reg = engine.sprites();
    std::vector<SpriteId> ids;
    for (std::size_t i = list.size(); i-- > 0;) {
        const DrawEntry& e = list[i];
        const Node& n = *e.node;
        if (e.alpha <= 0 || !n.image || !(n.image->color.a * e.alpha > 0)) continue;
        if (n.image->sprite) ids.push_back(reg.shown(n.image->sprite));
        const Affine m = to_screen * e.world;
        const Vec2 a = m.apply({n.rect_min().x, n.rect_max().y}),
                   b = m.apply({n.rect_max().x, n.rect_min().y});
        const Color c = n.image->color;
        if (n.image->sprite && c.r >= 1 && c.g >= 1 && c.b >= 1 && c.a * e.alpha >= 1 && m.b == 0 &&
            m.c == 0 && a.x <= 0 && a.y <= 0 && b.x >= screen.x && b.y >= screen.y)
            break;
    }
    auto state = std::make_unique<State>(reg, asset_dir, variant, ids, ids.size());
    state->start_workers();
    return std::unique_ptr<SpritePrefetch>(new SpritePrefetch(std::move(state)));
}

template <class Item>
void SceneRenderer::adopt(SpriteId id, Item& item) {
    Sprite& sp = sprites_[static_cast<std::size_t>(id)];
    sp.tried = true;
    sp.arrivals = g_sprite_arrivals;
    const std::string& name = engine_->sprites().name(id);
    if (item.texture) {
        sp.texture = std::move(item.texture);
    } else if (kSpritesMayArriveLate && !std::filesystem::exists(item.path)) {
        // Not here yet: it loads on the first draw after it arrives.
    } else if (!item.make_error.empty()) {
        log_warning("sprite '" + name + "': cannot make a texture (" + item.make_error + ")");
    } else {
        log_warning("sprite '" + name + "': cannot load " + item.decoded.error +
                    "; drawing its tint colour instead");
    }
}

void SceneRenderer::load_sprites(SpritePrefetch::State* prefetched, bool all) {
    // PNG decoding is most of the start-up: it runs on worker threads, and so does making the
    // textures where the backend allows it. This thread joins in rather than waiting idle.
    const SpriteRegistry& reg = engine_->sprites();
    if (sprites_.size() < static_cast<std::size_t>(reg.count()))
        sprites_.resize(static_cast<std::size_t>(reg.count()));
    const bool any_thread = backend_->textures_from_any_thread();
    auto finish = [&](SpritePrefetch::State& st) {
        if (any_thread) st.hand_over(*backend_);
        st.run();
        st.join();
        st.make_remaining(*backend_);
    };
    if (prefetched) finish(*prefetched);
    // Sprites registered after the prefetch started, or all of them without one.
    std::vector<SpriteId> rest;
    for (SpriteId id = 1; all && id < reg.count(); ++id)
        if (!sprites_[static_cast<std::size_t>(id)].tried && !(prefetched && prefetched->find(id)))
            rest.push_back(id);
    SpritePrefetch::State own(reg, asset_dir_, sprite_variant_, rest, 0);
    if (!own.items.empty()) {
        if (any_thread) own.hand_over(*backend_);  // before any decoding starts
        own.start_workers();
        finish(own);
    }

    for (SpriteId id = 1; id < reg.count(); ++id) {
        if (sprites_[static_cast<std::size_t>(id)].tried) continue;
        SpritePrefetch::State::Item* item = prefetched ? prefetched->find(id) : nullptr;
        if (!item) item = own.find(id);
        if (item) adopt(id, *item);  // else not decoded: it loads on its first draw
    }
}

void SceneRenderer::load_rest_in_background() {
    const SpriteRegistry& reg = engine_->sprites();
    if (sprites_.size() < static_cast<std::size_t>(reg.count()))
        sprites_.resize(static_cast<std::size_t>(reg.count()));
    // What the screen shows under a cover (the home screen under the intro) comes first.
    std::vector<SpriteId> ids;
    for (const DrawEntry& e : list_)
        if (e.node->image && e.node->image->sprite)
            ids.push_back(engine_->sprites().shown(e.node->image->sprite));
    const std::size_t front = ids.size();
    for (SpriteId id = 1; id < reg.count(); ++id)
        ids.push_back(id);
    std::erase_if(ids, [&](SpriteId id) {
        return id <= 0 || id >= reg.count() || sprites_[static_cast<std::size_t>(id)].tried;
    });
    const std::size_t urgent = std::min(front, ids.size());
    background_ =
        std::make_unique<SpritePrefetch::State>(reg, asset_dir_, sprite_variant_, ids, urgent);
    if (background_->items.empty()) {
        background_.reset();
        return;
    }
    if (backend_->textures_from_any_thread()) background_->hand_over(*backend_);
    background_->start_workers();
}

void SceneRenderer::load_background(double budget_ms) {
    if (!background_) return;
    if (!background_->threads.empty()) {
        if (background_->running > 0) return;
        background_->join();
        for (SpritePrefetch::State::Item& item : background_->items)
            if (!sprites_[static_cast<std::size_t>(item.id)].tried)
                if (auto* done = background_->take(item.id, true, true, *backend_))
                    adopt(item.id, *done);
        background_.reset();
        return;
    }
    // Without worker threads (the page) this thread decodes the rest, a little each turn.
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    for (SpritePrefetch::State::Item& item : background_->items) {
        if (std::chrono::duration<double, std::milli>(clock::now() - start).count() >= budget_ms)
            return;
        if (sprites_[static_cast<std::size_t>(item.id)].tried) continue;
        if (auto* done = background_->take(item.id, true, false, *backend_)) adopt(item.id, *done);
    }
    background_.reset();
}

std::size_t SceneRenderer::face_of(FontId id) const {
    for (std::size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i].id == id) return i;
    return 0;
}

TTF_Font* SceneRenderer::font(FontId id, int pixel_size) {
    if (faces_.empty()) {
        if (!no_faces_warned_) log_warning("no fonts were given; texts are not drawn");
        no_faces_warned_ = true;
        return nullptr;
    }
    std::size_t face = face_of(id);
    std::uint64_t key =
        (static_cast<std::uint64_t>(face) << 32) | static_cast<std::uint32_t>(pixel_size);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    if (face_failed_[face]) return nullptr;
    // Sizes change with the window; let old ones go rather than keep every size ever used.
    if (fonts_.size() >= kMaxOpenFonts) {
        for (auto& [k, f] : fonts_)
            TTF_CloseFont(f);
        fonts_.clear();
    }
    TTF_Font* f = nullptr;
    std::string why;
    for (const std::string& path : faces_[face].files) {
        // The font list names files anywhere; the library would wait on a FIFO among them.
        if (const FileRead check = check_regular_file(path, {.max_bytes = kMostFontBytes});
            !check) {
            why = check.error;
            continue;
        }
        if ((f = TTF_OpenFont(path.c_str(), pixel_size))) break;
        why = TTF_GetError();
    }
    if (!f) {
        face_failed_[face] = true;
        log_warning("no font for " + faces_[face].label + " texts (" + why +
                    "); those texts are not drawn");
        return nullptr;
    }
    fonts_.emplace(key, f);
    return f;
}

const SceneRenderer::TextTexture& SceneRenderer::text_texture(const Node& node,
                                                              const TextPart& text, int pixel_size,
                                                              int wrap_px) {
    TextTexture& t = texts_[&node];
    t.used = draw_serial_;
    if (t.pixel_size == pixel_size && t.wrap_px == wrap_px && t.font == text.font &&
        t.align == text.align && t.text == text.text)
        return t;
    t.texture.reset();
    t.text = text.text;
    t.pixel_size = pixel_size;
    t.wrap_px = wrap_px;
    t.font = text.font;
    t.align = text.align;
    // Made ahead between frames: taken as it is.
    for (auto it = made_ahead_.begin(); it != made_ahead_.end(); ++it) {
        if (it->pixel_size == pixel_size && it->wrap_px == wrap_px && it->font == text.font &&
            it->align == text.align && it->text == text.text) {
            t.texture = std::move(it->texture);
            made_ahead_.erase(it);
            return t;
        }
    }
    t.texture = render_text(text, pixel_size, wrap_px, "text on '" + node.name + "'");
    return t;
}

std::unique_ptr<BackendTexture> SceneRenderer::render_text(const TextPart& text, int pixel_size,
                                                           int wrap_px, const std::string& what) {
    TTF_Font* f = font(text.font, pixel_size);
    if (!f) return nullptr;
    // White glyphs; the colour comes from the vertex colour, so recolouring costs nothing.
    const SDL_Color white{255, 255, 255, 255};
    int line_w = 0, line_h = 0;
    TTF_SizeUTF8(f, text.text.c_str(), &line_w, &line_h);
    bool breaks = text.text.find('\n') != std::string::npos;
    bool too_wide = wrap_px > 0 && line_w > wrap_px && text.text.find(' ') != std::string::npos;
    SDL_Surface* s;
    if (breaks || too_wide) {
        TTF_SetFontWrappedAlign(f, text.align == TextAlign::left    ? TTF_WRAPPED_ALIGN_LEFT
                                   : text.align == TextAlign::right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                    : TTF_WRAPPED_ALIGN_CENTER);
        s = TTF_RenderUTF8_Blended_Wrapped(f, text.text.c_str(), white,
                                           too_wide ? static_cast<Uint32>(wrap_px) : 0);
    } else {
        s = TTF_RenderUTF8_Blended(f, text.text.c_str(), white);
    }
    if (!s) {
        log_warning(what + ": " + TTF_GetError());
        return nullptr;
    }
    std::unique_ptr<BackendTexture> texture = backend_->make_texture(s);
    SDL_FreeSurface(s);
    if (!texture) log_warning(what + ": " + SDL_GetError());
    return texture;
}

void SceneRenderer::prepare_expected(const ViewportRect& vp, double budget_ms) {
    if (!expected_waited_) {
        expected_waited_ = true;  // the first frame is the first turn: it waits for nothing
        return;
    }
    const std::vector<ExpectedText>& expected = engine_->scene().expected_texts();
    float px_per_unit = 0;
    screen_mapping(vp, px_per_unit);
    if (px_per_unit != expected_px_per_unit_) {
        // Another scale: what was made ahead would not be taken.
        made_ahead_.clear();
        expected_done_ = 0;
        expected_px_per_unit_ = px_per_unit;
    }
    if (expected_done_ >= expected.size() || !(px_per_unit > 0)) return;
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    do {
        const ExpectedText& e = expected[expected_done_++];
        if (e.text.text.empty()) continue;
        const int size_px = static_cast<int>(std::lround(e.text.font_size * px_per_unit));
        if (size_px < 1) continue;
        TextTexture t;
        t.text = e.text.text;
        t.pixel_size = std::min(size_px, kMaxFontPixels);
        t.wrap_px = static_cast<int>(std::lround(e.box_width * px_per_unit));
        t.font = e.text.font;
        t.align = e.text.align;
        t.texture = render_text(e.text, t.pixel_size, t.wrap_px, "text '" + t.text + "'");
        if (t.texture) made_ahead_.push_back(std::move(t));
    } while (expected_done_ < expected.size() &&
             std::chrono::duration<double, std::milli>(clock::now() - start).count() < budget_ms);
}

const Node* SceneRenderer::pressed_button(const Node* n) {
    for (; n; n = n->parent())
        if (n->button && n->button->pressed) return n;
    return nullptr;
}

namespace {
// World space squeezed toward the pressed button's centre.
Affine pressed_squeeze(const Node& button) {
    const Vec2 c = button.world_matrix().apply((button.rect_min() + button.rect_max()) * 0.5f);
    const float k = kPressedScale;
    return {k, 0, 0, k, c.x * (1 - k), c.y * (1 - k)};
}
}  // namespace

std::uint64_t SceneRenderer::fingerprint(const ViewportRect& vp) const {
    Hasher h;
    h.add(static_cast<std::uint64_t>(vp.x) << 32 | static_cast<std::uint32_t>(vp.y));
    h.add(static_cast<std::uint64_t>(vp.w) << 32 | static_cast<std::uint32_t>(vp.h));
    h.add(engine_->sprites().pixels_generation());
    h.add(static_cast<std::uint64_t>(list_.size()));
    std::hash<std::string_view> hash_text;
    for (const DrawEntry& e : list_) {
        if (e.alpha <= 0) continue;
        const Node& n = *e.node;
        // Only what draws counts: fully transparent parts may change freely.
        bool image = n.image && n.image->color.a * e.alpha > 0;
        bool text = n.text && !n.text->text.empty() && n.text->color.a * e.alpha > 0;
        if (!image && !text) continue;
        h.add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(e.node)));
        h.add(e.world);
        h.add(e.alpha);
        h.add(n.size);
        h.add(n.pivot);
        h.add(static_cast<std::uint64_t>(pressed_button(&n) != nullptr));
        if (image) {
            h.add(n.image->color);
            h.add(static_cast<std::uint64_t>(engine_->sprites().shown(n.image->sprite)));
        }
        if (text) {
            h.add(static_cast<std::uint64_t>(hash_text(n.text->text)));
            h.add(n.text->font_size);
            h.add(n.text->color);
            h.add(static_cast<std::uint64_t>(n.text->font) << 8 |
                  static_cast<std::uint64_t>(n.text->align));
        }
    }
    return h.h ? h.h : 1;
}

void SceneRenderer::sprite_files_arrived() {
    ++g_sprite_arrivals;
}

bool SceneRenderer::collect(const ViewportRect& vp) {
    // A sprite drawn as its tint may have its picture now: the same list draws differently.
    if (arrivals_seen_ != g_sprite_arrivals) {
        arrivals_seen_ = g_sprite_arrivals;
        drawn_hash_ = 0;
    }
    engine_->scene().collect_draw_order(list_);
    collected_hash_ = fingerprint(vp);
    return collected_hash_ != drawn_hash_;
}

namespace {
SDL_FPoint point(Vec2 v) {
    return {v.x, v.y};
}

// Copies of an upright image covering the viewport, laid edge to edge and mirrored in every other
// column and row, enough to cover the output. None for a turned or tiny image.
std::vector<Quad> mirrored_tiles(SDL_FPoint o, SDL_FPoint ex, SDL_FPoint ey, const ViewportRect& vp,
                                 int out_w, int out_h) {
    std::vector<Quad> tiles;
    const float w = ex.x, h = ey.y;
    // Within a pixel: the viewport is rounded to whole pixels, the scene's mapping is not.
    if (ex.y != 0 || ey.x != 0 || !(w >= 1) || !(h >= 1) || o.x > vp.x + 1 || o.y > vp.y + 1 ||
        o.x + w < vp.x + vp.w - 1 || o.y + h < vp.y + vp.h - 1)
        return tiles;
    const int i0 = static_cast<int>(std::floor(-o.x / w)),
              i1 = static_cast<int>(std::ceil((out_w - o.x) / w));
    const int j0 = static_cast<int>(std::floor(-o.y / h)),
              j1 = static_cast<int>(std::ceil((out_h - o.y) / h));
    constexpr int kMaxSpan = 64;  // an image this much smaller than the window is no background
    if (i1 - i0 > kMaxSpan || j1 - j0 > kMaxSpan) return tiles;
    for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i) {
            const bool flip_x = i % 2 != 0, flip_y = j % 2 != 0;
            tiles.push_back({{o.x + (flip_x ? i + 1 : i) * w, o.y + (flip_y ? j + 1 : j) * h},
                             {flip_x ? -w : w, 0},
                             {0, flip_y ? -h : h}});
        }
    return tiles;
}
}  // namespace

Affine SceneRenderer::screen_mapping(const ViewportRect& vp, float& px_per_unit) const {
    // World -> output pixels, taken from the scene's own mapping plus the viewport offset.
    Scene& scene = engine_->scene();
    Vec2 o = scene.world_to_screen({0, 0});
    Vec2 ex = scene.world_to_screen({1, 0}) - o;
    Vec2 ey = scene.world_to_screen({0, 1}) - o;
    px_per_unit = std::hypot(ey.x, ey.y) * scene.world_per_canvas_unit();
    return {ex.x, ex.y, ey.x, ey.y, o.x + vp.x, o.y + vp.y};
}

Affine SceneRenderer::entry_matrix(const Affine& screen, const DrawEntry& e) {
    // A held button's subtree is squeezed toward its centre.
    const Node* pressed = pressed_button(e.node);
    return pressed ? screen * pressed_squeeze(*pressed) * e.world : screen * e.world;
}

bool SceneRenderer::image_quad(const Affine& screen, const DrawEntry& e, ImageQuad& q,
                               bool decode) {
    const Node& n = *e.node;
    if (e.alpha <= 0 || !n.image) return false;
    q.colour = n.image->color;
    q.colour.a *= e.alpha;
    if (q.colour.a <= 0) return false;
    float tint = pressed_button(&n) ? kPressedTint : 1.0f;
    q.colour.r *= tint;
    q.colour.g *= tint;
    q.colour.b *= tint;
    q.texture =
        n.image->sprite
            ? sprite(engine_->sprites().shown(n.image->sprite), decode, decode).texture.get()
            : nullptr;
    // Local y points up, texture rows run down: the texture's top-left is (lo.x, hi.y).
    Affine m = entry_matrix(screen, e);
    Vec2 lo = n.rect_min(), hi = n.rect_max();
    Vec2 tl = m.apply({lo.x, hi.y});
    q.o = point(tl);
    q.ex = point(m.apply({hi.x, hi.y}) - tl);
    q.ey = point(m.apply({lo.x, lo.y}) - tl);
    return true;
}

bool SceneRenderer::text_size(const DrawEntry& e, float px_per_unit, int& size_px, int& wrap_px) {
    const Node& n = *e.node;
    if (e.alpha <= 0 || !n.text || n.text->text.empty() || !(px_per_unit > 0)) return false;
    if (!(n.text->color.a * e.alpha > 0)) return false;
    size_px = static_cast<int>(std::lround(n.text->font_size * px_per_unit));
    if (size_px < 1) return false;
    size_px = std::min(size_px, kMaxFontPixels);
    wrap_px = static_cast<int>(std::lround((n.rect_max().x - n.rect_min().x) * px_per_unit));
    return true;
}

void SceneRenderer::prepare_hidden(const ViewportRect& vp, double budget_ms) {
    // What a covering image hides now (the intro over the home screen) shows all at once when
    // it goes: its resampled sprites and rendered texts are made here, a few each turn, so that
    // frame has nothing left to make. Everything is touched every turn, so nothing made is
    // dropped as unused before it shows.
    const std::size_t end = std::min(hidden_, list_.size());
    if (end == 0) return;
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    auto time_left = [&] {
        return std::chrono::duration<double, std::milli>(clock::now() - start).count() < budget_ms;
    };
    float px_per_unit = 0;
    const Affine screen = screen_mapping(vp, px_per_unit);
    for (std::size_t i = 0; i < end; ++i) {
        const DrawEntry& e = list_[i];
        // A sprite still decoding on a worker is left to it.
        if (ImageQuad q; image_quad(screen, e, q, /*decode=*/false) && q.texture)
            backend_->prepare(q.texture, q.ex, q.ey, time_left());
        int size_px = 0, wrap_px = 0;
        if (!text_size(e, px_per_unit, size_px, wrap_px)) continue;
        if (time_left()) {
            text_texture(*e.node, *e.node->text, size_px, wrap_px);
        } else if (auto it = texts_.find(e.node); it != texts_.end()) {
            it->second.used = draw_serial_;
        }
    }
}

void SceneRenderer::add_footprint(const Node& n, int part, const BackendTexture* texture,
                                  SDL_FPoint o, SDL_FPoint ex, SDL_FPoint ey, Color colour,
                                  std::uint64_t extra, const ViewportRect& vp) {
    Hasher h;
    h.add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(texture)));
    h.add(Vec2{o.x, o.y});
    h.add(Vec2{ex.x, ex.y});
    h.add(Vec2{ey.x, ey.y});
    h.add(colour);
    h.add(extra);
    // Every pixel the quad may touch, a pixel wider all round than its corners.
    const float xs[4] = {o.x, o.x + ex.x, o.x + ey.x, o.x + ex.x + ey.x};
    const float ys[4] = {o.y, o.y + ex.y, o.y + ey.y, o.y + ex.y + ey.y};
    auto [x_lo, x_hi] = std::minmax_element(xs, xs + 4);
    auto [y_lo, y_hi] = std::minmax_element(ys, ys + 4);
    auto at = [](float v, double lo, double hi) {
        return std::isfinite(v) ? static_cast<int>(std::clamp<double>(v, lo, hi)) : 0;
    };
    const int vx1 = vp.x + vp.w, vy1 = vp.y + vp.h;
    int x0 = at(std::floor(*x_lo) - 1, vp.x, vx1), x1 = at(std::ceil(*x_hi) + 1, vp.x, vx1);
    int y0 = at(std::floor(*y_lo) - 1, vp.y, vy1), y1 = at(std::ceil(*y_hi) + 1, vp.y, vy1);
    if (!std::isfinite(*x_lo) || !std::isfinite(*x_hi) || !std::isfinite(*y_lo) ||
        !std::isfinite(*y_hi)) {
        x0 = vp.x, x1 = vx1, y0 = vp.y, y1 = vy1;  // who knows where: all of it
    }
    footprints_.push_back({reinterpret_cast<std::uintptr_t>(&n) * 2 + static_cast<unsigned>(part),
                           h.h,
                           {x0, y0, x1 - x0, y1 - y0}});
}

namespace {
bool touching(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}
SDL_Rect united(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

bool SceneRenderer::damage(const ViewportRect& vp, std::vector<SDL_Rect>& out) {
    out.clear();
    if (!footprints_valid_ || frame_look_ != drawn_frame_look_) return false;
    // A quad whose look and place are as they were, among others that kept their order, left
    // the same pixels: only the places of the rest are drawn again.
    std::unordered_map<std::uint64_t, std::size_t>& before = footprint_index_;
    before.clear();
    for (std::size_t i = 0; i < drawn_footprints_.size(); ++i)
        before.emplace(drawn_footprints_[i].key, i);
    std::vector<bool>& kept = footprint_kept_;
    kept.assign(drawn_footprints_.size(), false);
    std::size_t last_kept = 0;
    bool first_kept = true;
    auto add = [&](const SDL_Rect& r) {
        if (r.w > 0 && r.h > 0) out.push_back(r);
    };
    for (const Footprint& f : footprints_) {
        auto it = before.find(f.key);
        if (it == before.end()) {
            add(f.area);
            continue;
        }
        const Footprint& old = drawn_footprints_[it->second];
        kept[it->second] = true;
        if (old.look == f.look && SDL_RectEquals(&old.area, &f.area)) {
            // Kept in place but drawn in another order: it may now cover what covered it.
            if (!first_kept && it->second < last_kept) return false;
            first_kept = false;
            last_kept = it->second;
            continue;
        }
        add(old.area);
        add(f.area);
    }
    for (std::size_t i = 0; i < drawn_footprints_.size(); ++i)
        if (!kept[i]) add(drawn_footprints_[i].area);
    // Disjoint rectangles, so no pixel is blended twice; a few of them, else one round them all.
    constexpr std::size_t kMaxRects = 16;
    if (out.size() > 4 * kMaxRects) {
        SDL_Rect all = out.front();
        for (const SDL_Rect& r : out)
            all = united(all, r);
        out.assign(1, all);
    }
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t a = 0; a < out.size() && !merged; ++a)
            for (std::size_t b = a + 1; b < out.size(); ++b)
                if (touching(out[a], out[b])) {
                    out[a] = united(out[a], out[b]);
                    out.erase(out.begin() + static_cast<std::ptrdiff_t>(b));
                    merged = true;
                    break;
                }
        if (!merged && out.size() > kMaxRects) {
            out[0] = united(out[0], out[1]);
            out.erase(out.begin() + 1);
            merged = true;
        }
    }
    // Most of the viewport: drawing it whole costs no more.
    long long area = 0;
    for (const SDL_Rect& r : out)
        area += static_cast<long long>(r.w) * r.h;
    return area * 10 < static_cast<long long>(vp.w) * vp.h * 6;
}

bool SceneRenderer::draw(const ViewportRect& vp, bool whole) {
    ++draw_serial_;
    backend_->begin(vp, kBarColour);

    float px_per_unit = 0;
    const Affine screen = screen_mapping(vp, px_per_unit);
    // Nothing under the last opaque image that fills the viewport can show (the intro over the
    // game screen): it is neither drawn nor are its texts rendered.
    std::size_t first = 0;
    for (std::size_t i = list_.size(); i-- > 0;) {
        ImageQuad q;
        if (image_quad(screen, list_[i], q) &&
            backend_->hides_viewport(q.texture, q.o, q.ex, q.ey, q.colour)) {
            first = i;
            break;
        }
    }
    hidden_ = first;

    int out_w = 0, out_h = 0;
    backend_->output_size(out_w, out_h);
    Hasher frame;
    frame.add(static_cast<std::uint64_t>(vp.x) << 32 | static_cast<std::uint32_t>(vp.y));
    frame.add(static_cast<std::uint64_t>(vp.w) << 32 | static_cast<std::uint32_t>(vp.h));
    frame.add(static_cast<std::uint64_t>(out_w) << 32 | static_cast<std::uint32_t>(out_h));
    frame.add(engine_->sprites().pixels_generation());
    frame.add(arrivals_seen_);

    // A window of another shape than the game's: the lowest image, when it is a sprite that
    // covers the viewport (the background), goes on into the bars, mirrored at each edge so
    // its planks and grain run on unbroken at its own scale.
    std::vector<Quad> tiles;
    ImageQuad back{};
    if (vp.x > 0 || vp.y > 0 || vp.w < out_w || vp.h < out_h) {
        for (std::size_t i = first; i < list_.size(); ++i) {
            ImageQuad q;
            if (!image_quad(screen, list_[i], q)) continue;
            if (q.texture && q.colour.a >= 1) {
                tiles = mirrored_tiles(q.o, q.ex, q.ey, vp, out_w, out_h);
                back = q;
            }
            break;
        }
    }
    for (const Quad& t : tiles) {
        frame.add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(back.texture)));
        frame.add(Vec2{t.o.x, t.o.y});
        frame.add(Vec2{t.ex.x, t.ex.y});
        frame.add(Vec2{t.ey.x, t.ey.y});
        frame.add(back.colour);
    }
    frame_look_ = frame.h;

    // Every quad of the frame, with what it leaves on it.
    quads_.clear();
    footprints_.clear();
    std::hash<std::string_view> hash_text;
    for (std::size_t i = first; i < list_.size(); ++i) {
        const DrawEntry& e = list_[i];
        if (e.alpha <= 0) continue;
        const Node& n = *e.node;
        if (!n.image && !n.text) continue;
        Affine m = entry_matrix(screen, e);
        Vec2 lo = n.rect_min(), hi = n.rect_max();
        if (ImageQuad q; image_quad(screen, e, q)) {
            quads_.push_back(q);
            add_footprint(n, 0, q.texture, q.o, q.ex, q.ey, q.colour, 0, vp);
        }
        if (int size_px = 0, wrap_px = 0; text_size(e, px_per_unit, size_px, wrap_px)) {
            Color c = n.text->color;
            c.a *= e.alpha;
            const TextTexture& t = text_texture(n, *n.text, size_px, wrap_px);
            if (t.texture) {
                float w = t.texture->w / px_per_unit, h = t.texture->h / px_per_unit;
                float x0 = n.text->align == TextAlign::left    ? lo.x
                           : n.text->align == TextAlign::right ? hi.x - w
                                                               : (lo.x + hi.x - w) / 2;
                float y0 = (lo.y + hi.y - h) / 2;
                Vec2 tl = m.apply({x0, y0 + h});
                Vec2 tex_x = m.apply_vector({w, 0}), tex_y = m.apply_vector({0, -h});
                // Upright text at its rendered size lands on whole pixels: glyphs stay crisp.
                float tw = static_cast<float>(t.texture->w), th = static_cast<float>(t.texture->h);
                if (std::abs(tex_x.y) < 1e-3f && std::abs(tex_y.x) < 1e-3f &&
                    std::abs(tex_x.x - tw) < 0.05f && std::abs(tex_y.y - th) < 0.05f) {
                    tl = {std::round(tl.x), std::round(tl.y)};
                    tex_x = {tw, 0};
                    tex_y = {0, th};
                }
                ImageQuad q{t.texture.get(), point(tl), point(tex_x), point(tex_y), c};
                quads_.push_back(q);
                // The same texture may be made again for another text: the text says which.
                Hasher look;
                look.add(static_cast<std::uint64_t>(hash_text(t.text)));
                look.add(static_cast<std::uint64_t>(t.pixel_size) << 32 |
                         static_cast<std::uint32_t>(t.wrap_px));
                look.add(static_cast<std::uint64_t>(t.font) << 8 |
                         static_cast<std::uint64_t>(t.align));
                add_footprint(n, 1, q.texture, q.o, q.ex, q.ey, q.colour, look.h, vp);
            }
        }
    }

    // With no damage at all nothing that shows has changed: the last frame stands as it is.
    // The quads still go to the backend, which keeps what they use ready.
    const bool partial = !whole && damage(vp, damage_) && backend_->only_damage(damage_);
    if (!tiles.empty()) backend_->backdrop(back.texture, tiles, back.colour);
    for (const ImageQuad& q : quads_)
        backend_->quad(q.texture, q.o, q.ex, q.ey, q.colour);
    backend_->end();

    std::erase_if(texts_,
                  [&](const auto& kv) { return draw_serial_ - kv.second.used > kTextKeepDraws; });
    std::swap(footprints_, drawn_footprints_);
    drawn_frame_look_ = frame_look_;
    footprints_valid_ = true;
    drawn_hash_ = collected_hash_;
    return !partial || !damage_.empty();
}

}  // namespace eng
