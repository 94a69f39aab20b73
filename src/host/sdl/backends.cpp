// The two drawing backends: SDL's accelerated renderer, and the software rasterizer writing
// straight into the window surface.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/portable.h"
#if defined(__EMSCRIPTEN__)
#include "host/web/browser.h"
#endif
#include "host/sdl/sdl_internal.h"
#include "host/sdl/soft_raster.h"

namespace eng {

std::unique_ptr<BackendTexture> DrawBackend::make_texture(soft::PaddedRgba&& rgba) {
    if (rgba.px.empty()) {
        SDL_SetError("no pixels");
        return nullptr;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
        rgba.bytes() + rgba.first_row_offset(), rgba.w, rgba.h, 32, static_cast<int>(rgba.pitch()),
        SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    std::unique_ptr<BackendTexture> t = make_texture(s);
    SDL_FreeSurface(s);
    rgba = {};
    return t;
}

namespace {

Uint8 to_byte(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// ---- accelerated ----

class GpuTexture final : public BackendTexture {
  public:
    explicit GpuTexture(SDL_Texture* t) : texture(t) {}
    ~GpuTexture() override { SDL_DestroyTexture(texture); }
    SDL_Texture* texture;
};

class GpuBackend final : public DrawBackend {
  public:
    using DrawBackend::make_texture;
    GpuBackend(SDL_Renderer* r, bool vsync) : renderer_(r), vsync_(vsync) {
        vertices_.reserve(2048);
        indices_.reserve(3072);
    }
    ~GpuBackend() override {
        frame_.reset();
        SDL_DestroyRenderer(renderer_);
    }

    std::unique_ptr<BackendTexture> make_texture(SDL_Surface* surface) override {
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, surface);
        if (!t) return nullptr;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        auto out = std::make_unique<GpuTexture>(t);
        out->w = surface->w;
        out->h = surface->h;
        return out;
    }

    void output_size(int& w, int& h) override { SDL_GetRendererOutputSize(renderer_, &w, &h); }

    void begin(const ViewportRect& vp, SDL_Color bars) override {
        // Frames are drawn into a texture of the window's size that keeps them, so the next
        // frame may draw only what changed; then copied whole to the window.
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        if (frame_ && (frame_->w != w || frame_->h != h)) {
            frame_.reset();
            kept_ = false;
        }
        if (!frame_ && !frame_failed_ && SDL_RenderTargetSupported(renderer_)) {
            SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_TARGET, w, h);
            if (t) {
                SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
                frame_ = std::make_unique<GpuTexture>(t);
                frame_->w = w;
                frame_->h = h;
            }
            frame_failed_ = !t;
        }
        if (frame_ && SDL_SetRenderTarget(renderer_, frame_->texture) != 0) {
            frame_.reset();
            frame_failed_ = true;
        }
        bars_ = bars;
        clip_ = {vp.x, vp.y, vp.w, vp.h};
        same_place_ = kept_ && SDL_RectEquals(&clip_, &drawn_clip_) && bars.r == drawn_bars_.r &&
                      bars.g == drawn_bars_.g && bars.b == drawn_bars_.b;
        partial_ = false;
        cleared_ = false;
        batch_ = nullptr;
    }

    bool only_damage(const std::vector<SDL_Rect>& damage) override {
        if (!frame_ || !same_place_) return false;
        // One rectangle round all of it: the renderer clips to one.
        SDL_Rect all{0, 0, 0, 0};
        for (const SDL_Rect& r : damage)
            if (all.w == 0)
                all = r;
            else
                SDL_UnionRect(&all, &r, &all);
        if (!SDL_IntersectRect(&all, &clip_, &all)) all = {0, 0, 0, 0};
        partial_ = true;
        damage_ = all;
        return true;
    }

    void backdrop(const BackendTexture* texture, const std::vector<Quad>& tiles, Color c) override {
        // Drawn whole, viewport included: the scene's own copy of it covers that part next.
        clear();
        if (partial_) return;  // the bars are as they were
        flush();
        SDL_RenderSetClipRect(renderer_, nullptr);
        for (const Quad& t : tiles)
            quad(texture, t.o, t.ex, t.ey, c);
        flush();
        SDL_RenderSetClipRect(renderer_, &clip_);
    }

    void quad(const BackendTexture* texture, SDL_FPoint o, SDL_FPoint ex, SDL_FPoint ey,
              Color c) override {
        clear();
        if (partial_ && damage_.w == 0) return;
        SDL_Texture* t = texture ? static_cast<const GpuTexture*>(texture)->texture : nullptr;
        if (t != batch_) {
            flush();
            batch_ = t;
        }
        const SDL_Color colour{to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
        if (colour.a == 0) return;
        int base = static_cast<int>(vertices_.size());
        vertices_.push_back({{o.x, o.y}, colour, {0, 0}});
        vertices_.push_back({{o.x + ex.x, o.y + ex.y}, colour, {1, 0}});
        vertices_.push_back({{o.x + ex.x + ey.x, o.y + ex.y + ey.y}, colour, {1, 1}});
        vertices_.push_back({{o.x + ey.x, o.y + ey.y}, colour, {0, 1}});
        for (int i : {0, 1, 2, 0, 2, 3})
            indices_.push_back(base + i);
    }

    void end() override {
        clear();
        flush();
        SDL_RenderSetClipRect(renderer_, nullptr);
        if (frame_) {
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_RenderCopy(renderer_, frame_->texture, nullptr, nullptr);
            kept_ = true;
            drawn_clip_ = clip_;
            drawn_bars_ = bars_;
        }
    }

    void present() override { SDL_RenderPresent(renderer_); }

    bool read(const SDL_Rect& r, std::uint8_t* rgba) override {
        return SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, rgba, r.w * 4) == 0;
    }

    bool software() const override { return false; }
    bool vsync() const override { return vsync_; }

  private:
    // Before the first thing drawn: the bars' colour under the frame, or under the damage.
    void clear() {
        if (cleared_) return;
        cleared_ = true;
        SDL_SetRenderDrawColor(renderer_, bars_.r, bars_.g, bars_.b, 255);
        if (partial_) {
            SDL_RenderSetClipRect(renderer_, &damage_);
            if (damage_.w > 0) SDL_RenderFillRect(renderer_, &damage_);
        } else {
            SDL_RenderSetClipRect(renderer_, nullptr);
            SDL_RenderClear(renderer_);
            SDL_RenderSetClipRect(renderer_, &clip_);
        }
        // Untextured geometry takes the draw blend mode, which starts as none: a popup's
        // translucent shade would paint the screen over in its colour.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }

    void flush() {
        if (!vertices_.empty())
            SDL_RenderGeometry(renderer_, batch_, vertices_.data(),
                               static_cast<int>(vertices_.size()), indices_.data(),
                               static_cast<int>(indices_.size()));
        vertices_.clear();
        indices_.clear();
    }

    SDL_Renderer* renderer_;
    bool vsync_;
    SDL_Texture* batch_ = nullptr;
    SDL_Rect clip_{};
    SDL_Color bars_{};
    std::unique_ptr<GpuTexture> frame_;  // the frame as drawn last; null: drawn straight out
    bool frame_failed_ = false;
    bool kept_ = false;  // frame_ holds a whole frame
    SDL_Rect drawn_clip_{};
    SDL_Color drawn_bars_{};
    bool same_place_ = false;  // viewport and bars as in the kept frame
    bool partial_ = false;
    SDL_Rect damage_{};  // with partial_: the only part drawn
    bool cleared_ = false;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

// ---- software ----

// Runs the bands of a frame on a few worker threads plus the caller. Workers sleep on a
// condition variable between frames, so an idle game costs nothing.
class BandPool {
  public:
    explicit BandPool(int threads) {
        for (int i = 0; i < threads; ++i)
            workers_.emplace_back([this] { work(); });
    }
    ~BandPool() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : workers_)
            t.join();
    }
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    // With at most `helpers` of the workers (all of them when negative); the rest sleep on.
    void run(int bands, const std::function<void(int)>& fn, int helpers = -1) {
        const int n = static_cast<int>(workers_.size());
        helpers = std::min({helpers < 0 ? n : helpers, n, bands - 1});
        if (helpers <= 0) {
            for (int b = 0; b < bands; ++b)
                fn(b);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            job_ = &fn;
            bands_ = bands;
            next_.store(0);
            busy_ = helpers;
            slots_ = helpers;
            ++generation_;
        }
        wake_.notify_all();
        drain(fn, bands);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
        job_ = nullptr;
    }

  private:
    void drain(const std::function<void(int)>& fn, int bands) {
        for (int b = next_.fetch_add(1); b < bands; b = next_.fetch_add(1))
            fn(b);
    }
    void work() {
        std::uint64_t seen = 0;
        for (;;) {
            const std::function<void(int)>* job;
            int bands;
            {
                std::unique_lock lock(mutex_);
                // A worker woken for a job whose places are taken sleeps on.
                wake_.wait(lock, [&] { return stop_ || (generation_ != seen && slots_ > 0); });
                if (stop_) return;
                seen = generation_;
                --slots_;
                job = job_;
                bands = bands_;
            }
            drain(*job, bands);
            {
                std::lock_guard lock(mutex_);
                --busy_;
            }
            done_.notify_one();
        }
    }

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* job_ = nullptr;
    int bands_ = 0;
    int busy_ = 0;
    int slots_ = 0;  // workers the current job still takes
    std::uint64_t generation_ = 0;
    std::atomic<int> next_{0};
    bool stop_ = false;
};

// Helper threads besides the caller; a few are plenty for one 720x1280 frame.
int worker_count(int wanted) {
    if (!kThreads) return 0;
    if (wanted > 0) return std::min(wanted, 16) - 1;
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)) - 1;
}

class SoftTexture final : public BackendTexture {
  public:
    SoftTexture() : serial(next_serial()) {}
    // Its mip chain is made on the first draw that needs it (most sprites never do); drawing
    // happens on this thread, between frames, while nothing else reads it.
    mutable soft::Texture texture;
    const std::uint64_t serial;  // never reused, unlike addresses: keys the resample cache

  private:
    static std::uint64_t next_serial() {
        static std::atomic<std::uint64_t> n{1};
        return n.fetch_add(1);
    }
};

bool is_xrgb(const SDL_Surface* s) {
    const SDL_PixelFormat* f = s->format;
    return f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u &&
           f->Bmask == 0x000000FFu;
}

class SoftBackend final : public DrawBackend {
  public:
    SoftBackend(SDL_Window* w, int threads) : window_(w), pool_(worker_count(threads)) {
        commands_.reserve(512);
        band_job_ = [this](int band) { draw_band(band); };
        resample_job_ = [this](int i) {
            Part& p = parts_[static_cast<std::size_t>(i)];
            const Miss& m = misses_[p.miss];
            p.opaque = soft::resample_rows(m.entry->block, *m.texture, m.w, m.h, p.y0, p.y1);
        };
    }

    std::unique_ptr<BackendTexture> make_texture(soft::PaddedRgba&& rgba) override {
        int w = rgba.w, h = rgba.h;
        auto out = std::make_unique<SoftTexture>();
        out->texture = soft::make_texture(std::move(rgba), false);
        if (out->texture.levels.empty()) {
            SDL_SetError("texture of %dx%d is not drawable", w, h);
            return nullptr;
        }
        out->w = w;
        out->h = h;
        return out;
    }

    std::unique_ptr<BackendTexture> make_texture(SDL_Surface* surface) override {
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        if (!argb) return nullptr;
        auto out = std::make_unique<SoftTexture>();
        if (SDL_LockSurface(argb) == 0) {
            out->texture = soft::make_texture(static_cast<const std::uint32_t*>(argb->pixels),
                                              argb->w, argb->h, argb->pitch / 4, false);
            SDL_UnlockSurface(argb);
        }
        SDL_FreeSurface(argb);
        if (out->texture.levels.empty()) {
            SDL_SetError("texture of %dx%d is not drawable", surface->w, surface->h);
            return nullptr;
        }
        out->w = surface->w;
        out->h = surface->h;
        return out;
    }

    void output_size(int& w, int& h) override {
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        w = s ? s->w : 0;
        h = s ? s->h : 0;
    }

    void begin(const ViewportRect& vp, SDL_Color bars) override {
        surface_ = SDL_GetWindowSurface(window_);
        target_ = {};
        if (!surface_) return;
        direct_ = is_xrgb(surface_);
        if (direct_) {
            locked_ = SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) == 0;
            target_ = {static_cast<std::uint32_t*>(surface_->pixels), surface_->w, surface_->h,
                       surface_->pitch / 4};
        } else {
            // Rare surface layouts: draw in our own buffer, convert at the end.
            buffer_.resize(static_cast<std::size_t>(surface_->w) * surface_->h);
            target_ = {buffer_.data(), surface_->w, surface_->h, surface_->w};
        }
        bars_ = 0xFF000000u | (bars.r << 16) | (bars.g << 8) | bars.b;
        clip_ = {vp.x, vp.y, vp.w, vp.h};
        commands_.clear();
        backdrop_.clear();
        damage_.clear();
        partial_ = false;
    }

    bool only_damage(const std::vector<SDL_Rect>& damage) override {
        // The window surface still holds the last frame unless SDL made a new one (a resize).
        if (!target_.px || !direct_ || !drawn_.px || drawn_.px != target_.px ||
            drawn_.w != target_.w || drawn_.h != target_.h || drawn_.stride != target_.stride ||
            drawn_clip_.x != clip_.x || drawn_clip_.y != clip_.y || drawn_clip_.w != clip_.w ||
            drawn_clip_.h != clip_.h || drawn_bars_ != bars_)
            return false;
        for (const SDL_Rect& r : damage) {
            const int x0 = std::max(r.x, clip_.x), y0 = std::max(r.y, clip_.y);
            const int x1 = std::min(r.x + r.w, clip_.x + clip_.w),
                      y1 = std::min(r.y + r.h, clip_.y + clip_.h);
            if (x0 < x1 && y0 < y1) damage_.push_back({x0, y0, x1 - x0, y1 - y0});
        }
        partial_ = true;
        return true;
    }

    void backdrop(const BackendTexture* texture, const std::vector<Quad>& tiles, Color c) override {
        const auto* soft_texture = static_cast<const SoftTexture*>(texture);
        if (!target_.px || !soft_texture || c.a <= 0) return;
        for (const Quad& t : tiles) {
            soft::prepare_mips(soft_texture->texture, t.ex.x, t.ex.y, t.ey.x, t.ey.y);
            Command cmd;
            cmd.texture = &soft_texture->texture;
            cmd.o = t.o;
            cmd.ex = t.ex;
            cmd.ey = t.ey;
            cmd.tint = {c.r, c.g, c.b, c.a};
            backdrop_.push_back(cmd);
        }
    }

    void quad(const BackendTexture* texture, SDL_FPoint o, SDL_FPoint ex, SDL_FPoint ey,
              Color c) override {
        if (!target_.px || c.a <= 0) return;
        Command cmd;
        const auto* soft_texture = static_cast<const SoftTexture*>(texture);
        cmd.texture = soft_texture ? &soft_texture->texture : nullptr;
        if (soft_texture) soft::prepare_mips(soft_texture->texture, ex.x, ex.y, ey.x, ey.y);
        if (soft_texture && ex.y == 0 && ey.x == 0 && ex.x > 0 && ey.y > 0)
            cmd.entry = cached_block(*soft_texture, ex.x, ey.y);
        if (cmd.entry) {
            // Whole-pixel placement, so the resampled block is valid wherever it lands.
            cmd.bx = static_cast<int>(std::lround(std::clamp(o.x, -1e8f, 1e8f)));
            cmd.by = static_cast<int>(std::lround(std::clamp(o.y, -1e8f, 1e8f)));
        }
        cmd.o = o;
        cmd.ex = ex;
        cmd.ey = ey;
        cmd.tint = {c.r, c.g, c.b, c.a};
        float ys[4] = {o.y, o.y + ex.y, o.y + ey.y, o.y + ex.y + ey.y};
        auto [lo, hi] = std::minmax_element(ys, ys + 4);
        if (!(*lo < 1e9f && *hi > -1e9f)) return;  // also drops NaN
        cmd.y0 = static_cast<int>(std::floor(*lo));
        cmd.y1 = static_cast<int>(std::ceil(*hi));
        float xs[4] = {o.x, o.x + ex.x, o.x + ey.x, o.x + ex.x + ey.x};
        auto [left, right] = std::minmax_element(xs, xs + 4);
        // A pixel more each way: a resampled block lands on the nearest whole pixel.
        cmd.x0 = *left > -1e9f ? static_cast<int>(std::floor(*left)) - 1 : INT_MIN;
        cmd.x1 = *right < 1e9f ? static_cast<int>(std::ceil(*right)) + 1 : INT_MAX;
        commands_.push_back(cmd);
    }

    void prepare(const BackendTexture* texture, SDL_FPoint ex, SDL_FPoint ey, bool work) override {
        const auto* t = static_cast<const SoftTexture*>(texture);
        // The quads the resample cache takes; the rest make nothing ahead of their draw.
        if (!t || ex.y != 0 || ey.x != 0 || !(ex.x > 0) || !(ey.y > 0)) return;
        if (!work) {
            if (auto it = cache_.find(CacheKey{t->serial, ex.x, ey.y}); it != cache_.end())
                it->second.used = frame_;
            return;
        }
        soft::prepare_mips(t->texture, ex.x, ex.y, ey.x, ey.y);
        if (cached_block(*t, ex.x, ey.y)) resample_misses();
    }

    bool hides_viewport(const BackendTexture* texture, SDL_FPoint o, SDL_FPoint ex, SDL_FPoint ey,
                        Color c) const override {
        const auto* t = static_cast<const SoftTexture*>(texture);
        if (!target_.px || !t || !t->texture.opaque || !(c.a >= 1) || ex.y != 0 || ey.x != 0 ||
            !(ex.x > 0) || !(ey.y > 0))
            return false;
        // The pixels both ways of drawing it would cover, from a resampled block placed on whole
        // pixels or sampled at the pixel centres; each must take in the whole viewport.
        auto covers = [](float at, float side, int lo, int hi) {
            if (!(std::abs(at) < 1e8f && side < 1e8f)) return false;
            int block = static_cast<int>(std::lround(at));
            // A hair inside, as pixel centres are taken a hair right of and below the middle.
            int first = static_cast<int>(std::ceil(at - 0.5f + 0.01f));
            int end = static_cast<int>(std::ceil(at + side - 0.5f - 0.01f));
            return block <= lo && block + soft::block_side(side) >= hi && first <= lo && end >= hi;
        };
        return covers(o.x, ex.x, clip_.x, clip_.x + clip_.w) &&
               covers(o.y, ey.y, clip_.y, clip_.y + clip_.h);
    }

    void end() override {
        if (!surface_) return;
        if (target_.px) {
            resample_misses();
            const Command* first = commands_.empty() ? nullptr : &commands_.front();
            // An opaque backdrop over the whole viewport: filling under it would be wasted.
            viewport_covered_ = first && first->entry && first->entry->block.opaque &&
                                first->tint.r >= 1 && first->tint.g >= 1 && first->tint.b >= 1 &&
                                first->tint.a >= 1 && first->bx <= clip_.x &&
                                first->by <= clip_.y &&
                                first->bx + first->entry->block.w >= clip_.x + clip_.w &&
                                first->by + first->entry->block.h >= clip_.y + clip_.h;
            const int bands = (target_.h + kBandRows - 1) / kBandRows;
            if (!partial_) {
                pool_.run(bands, band_job_, helpers_for(clip_));
            } else {
                // A few small rectangles (a wiggling button) are not worth waking the helpers.
                long long area = 0;
                for (const SDL_Rect& d : damage_)
                    area += static_cast<long long>(d.w) * d.h;
                if (area * 8 > static_cast<long long>(clip_.w) * clip_.h) {
                    pool_.run(bands, band_job_, helpers_for(clip_));
                } else {
                    for (const SDL_Rect& d : damage_)
                        for (int b = d.y / kBandRows; b <= (d.y + d.h - 1) / kBandRows; ++b)
                            if (b >= 0 && b < bands) band_marks_.push_back(b);
                    std::sort(band_marks_.begin(), band_marks_.end());
                    band_marks_.erase(std::unique(band_marks_.begin(), band_marks_.end()),
                                      band_marks_.end());
                    for (int b : band_marks_)
                        draw_band(b);
                    band_marks_.clear();
                }
            }
            evict_unused();
            drawn_ = target_;
            drawn_clip_ = clip_;
            drawn_bars_ = bars_;
        }
        if (!direct_ && target_.px) {
            if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
            SDL_ConvertPixels(target_.w, target_.h, SDL_PIXELFORMAT_ARGB8888, buffer_.data(),
                              target_.w * 4, surface_->format->format, surface_->pixels,
                              surface_->pitch);
            if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
        }
        if (locked_) SDL_UnlockSurface(surface_);
        locked_ = false;
    }

    void present() override {
        if (!partial_) {
            SDL_UpdateWindowSurface(window_);
            return;
        }
        if (damage_.empty()) return;
        SDL_UpdateWindowSurfaceRects(window_, damage_.data(), static_cast<int>(damage_.size()));
    }

    bool read(const SDL_Rect& r, std::uint8_t* rgba) override {
        if (!target_.px || r.x < 0 || r.y < 0 || r.x + r.w > target_.w || r.y + r.h > target_.h) {
            SDL_SetError("nothing drawn to read back");
            return false;
        }
        const std::uint32_t* src =
            target_.px + static_cast<std::ptrdiff_t>(r.y) * target_.stride + r.x;
        if (SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888, src, target_.stride * 4,
                              SDL_PIXELFORMAT_RGBA32, rgba, r.w * 4) != 0)
            return false;
        for (std::size_t i = 3; i < static_cast<std::size_t>(r.w) * r.h * 4; i += 4)
            rgba[i] = 255;
        return true;
    }

    bool software() const override { return true; }
    bool vsync() const override { return false; }
    bool textures_from_any_thread() const override { return true; }  // plain memory only

  private:
    static constexpr int kBandRows = 32;
    static constexpr int kResampleRows = 64;
    static constexpr std::size_t kMaxCacheBytes = 96u << 20;
    static constexpr std::size_t kMaxSpareBlocks = 16;

    struct CacheKey {
        std::uint64_t texture;
        float w, h;
        bool operator==(const CacheKey&) const = default;
    };
    struct CacheKeyHash {
        std::size_t operator()(const CacheKey& k) const {
            std::uint32_t w, h;
            std::memcpy(&w, &k.w, sizeof w);
            std::memcpy(&h, &k.h, sizeof h);
            std::uint64_t x =
                k.texture * 0x9E3779B97F4A7C15ull ^ (static_cast<std::uint64_t>(w) << 32 | h);
            return static_cast<std::size_t>(x ^ (x >> 29));
        }
    };
    struct CacheEntry {
        soft::Block block;
        std::uint64_t used = 0;
        std::size_t bytes = 0;
    };
    struct Command {
        const soft::Texture* texture = nullptr;
        CacheEntry* entry = nullptr;  // upright sprites: drawn from the resample cache
        int bx = 0, by = 0;
        SDL_FPoint o{}, ex{}, ey{};
        soft::Tint tint;
        int y0 = 0, y1 = 0;  // rows touched
        int x0 = 0, x1 = 0;  // columns touched
    };
    struct Miss {
        CacheEntry* entry;
        const soft::Texture* texture;
        float w, h;
    };
    struct Part {
        std::size_t miss;
        int y0, y1;
        bool opaque;
    };

    // Helpers for a frame whose quads cover that much of `area`, over and over: a thread wakes
    // for a millisecond or so of work, not for less (waking it costs more than it saves). Much
    // of what the quads cover is hidden under opaque ones and never drawn, so the pixels a
    // thread takes are more than it draws.
    int helpers_for(const soft::Rect& area) const {
        constexpr long long kPixelsPerThread = 4'500'000;
        long long work = static_cast<long long>(area.w) * area.h;  // the fill under it all
        for (const Command& c : commands_) {
            const long long w = std::min(c.x1, area.x + area.w) - std::max(c.x0, area.x);
            const long long h = std::min(c.y1, area.y + area.h) - std::max(c.y0, area.y);
            if (w > 0 && h > 0) work += w * h;
        }
        return static_cast<int>(work / kPixelsPerThread);
    }

    // The block for an upright quad of this size, resampled at end() when new this frame.
    CacheEntry* cached_block(const SoftTexture& t, float w, float h) {
        // Texel-exact quads are already a straight copy; nothing to gain.
        if (w == t.texture.width() && h == t.texture.height()) return nullptr;
        std::size_t bytes = static_cast<std::size_t>(std::ceil(w)) * std::ceil(h) * 4;
        auto [it, fresh] = cache_.try_emplace(CacheKey{t.serial, w, h});
        CacheEntry& e = it->second;
        if (fresh) {
            if (cache_bytes_ + bytes > kMaxCacheBytes) {
                cache_.erase(it);
                return nullptr;
            }
            e.bytes = bytes;
            cache_bytes_ += bytes;
            if (!spare_.empty()) {
                e.block.px = std::move(spare_.back());
                spare_.pop_back();
            }
            misses_.push_back({&e, &t.texture, w, h});
        }
        e.used = frame_;
        return &e;
    }

    // New blocks, in parts of a few rows each, so one big block keeps every thread busy.
    void resample_misses() {
        parts_.clear();
        for (std::size_t i = 0; i < misses_.size(); ++i) {
            soft::Block& b = misses_[i].entry->block;
            soft::size_block(b, misses_[i].w, misses_[i].h);
            for (int y = 0; y < b.h; y += kResampleRows)
                parts_.push_back({i, y, std::min(b.h, y + kResampleRows), false});
        }
        pool_.run(static_cast<int>(parts_.size()), resample_job_);
        for (const Miss& m : misses_)
            m.entry->block.opaque = m.entry->block.w > 0 && m.entry->block.h > 0;
        for (const Part& p : parts_)
            if (!p.opaque) misses_[p.miss].entry->block.opaque = false;
        misses_.clear();
    }

    void evict_unused() {
        for (auto it = cache_.begin(); it != cache_.end();) {
            if (it->second.used == frame_) {
                ++it;
                continue;
            }
            cache_bytes_ -= it->second.bytes;
            if (spare_.size() < kMaxSpareBlocks) spare_.push_back(std::move(it->second.block.px));
            it = cache_.erase(it);
        }
        ++frame_;
    }

    // One horizontal band: the bars behind it, then every quad crossing it, in order.
    void draw_band(int band) {
        int y0 = band * kBandRows, y1 = std::min(target_.h, y0 + kBandRows);
        int cy0 = std::max(y0, clip_.y), cy1 = std::min(y1, clip_.y + clip_.h);
        if (partial_) {
            // Only the damage, each pixel as the whole frame would draw it.
            const soft::Rect frame{clip_.x, cy0, clip_.w, cy1 - cy0};
            for (const SDL_Rect& d : damage_) {
                const int ry0 = std::max(cy0, d.y), ry1 = std::min(cy1, d.y + d.h);
                if (ry0 >= ry1) continue;
                const soft::Rect clip{d.x, ry0, d.w, ry1 - ry0};
                if (!viewport_covered_) soft::fill(target_, clip, bars_);
                draw_commands(clip, frame);
            }
            return;
        }
        auto bar = [&](soft::Rect r, bool outside_viewport) {
            if (r.w <= 0 || r.h <= 0) return;
            soft::fill(target_, r, bars_);
            if (outside_viewport)
                for (const Command& c : backdrop_)
                    soft::draw_quad(target_, r, c.texture, c.o.x, c.o.y, c.ex.x, c.ex.y, c.ey.x,
                                    c.ey.y, c.tint);
        };
        if (cy0 >= cy1) {
            bar({0, y0, target_.w, y1 - y0}, true);
        } else {
            bar({0, y0, target_.w, cy0 - y0}, true);
            bar({0, cy1, target_.w, y1 - cy1}, true);
            bar({0, cy0, clip_.x, cy1 - cy0}, true);
            bar({clip_.x + clip_.w, cy0, target_.w - clip_.x - clip_.w, cy1 - cy0}, true);
            if (!viewport_covered_) bar({clip_.x, cy0, clip_.w, cy1 - cy0}, false);
        }
        if (cy0 >= cy1) return;
        const soft::Rect clip{clip_.x, cy0, clip_.w, cy1 - cy0};
        draw_commands(clip, clip);
    }

    // A resampled block drawn at full alpha leaves its opaque pixels as they are in the block,
    // whatever was under them.
    static bool hides_under(const Command& c) { return c.entry && c.tint.a >= 1; }

    void draw_command(const Command& c, const soft::Rect& clip, const soft::Rect& frame) {
        if (c.entry)
            soft::draw_block(target_, clip, c.entry->block, c.bx, c.by, c.tint);
        else
            soft::draw_quad(target_, clip, frame, c.texture, c.o.x, c.o.y, c.ex.x, c.ex.y, c.ey.x,
                            c.ey.y, c.tint);
    }

    // Every command crossing `clip` (rows of one band, inside `frame`), in order, but not on the
    // pixels a later command covers with opaque ones: those would be overwritten whole (the
    // background under the panels, a panel under its cells).
    void draw_commands(const soft::Rect& clip, const soft::Rect& frame) {
        struct Piece {
            int x0, y0, x1, y1;
        };
        struct Scratch {
            std::vector<std::size_t> crossing;
            std::vector<std::vector<soft::Span>> covered;  // per row of the band: sorted, apart
            std::vector<Piece> pieces;
            std::vector<std::size_t> first_piece;      // per crossing command; npos: drawn whole
            std::vector<std::size_t> open, open_next;  // pieces ending on the row above, this row
        };
        thread_local Scratch s;
        const int cx0 = clip.x, cx1 = clip.x + clip.w, cy0 = clip.y, cy1 = clip.y + clip.h;
        s.crossing.clear();
        bool hides = false;
        for (std::size_t i = 0; i < commands_.size(); ++i) {
            const Command& c = commands_[i];
            if (c.y1 <= cy0 || c.y0 >= cy1 || c.x1 <= cx0 || c.x0 >= cx1) continue;
            hides = hides || (!s.crossing.empty() && hides_under(c));
            s.crossing.push_back(i);
        }
        if (!hides) {
            for (std::size_t i : s.crossing)
                draw_command(commands_[i], clip, frame);
            return;
        }
        const int rows = cy1 - cy0;
        if (s.covered.size() < static_cast<std::size_t>(rows))
            s.covered.resize(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r)
            s.covered[static_cast<std::size_t>(r)].clear();
        s.pieces.clear();
        s.first_piece.assign(s.crossing.size() + 1, 0);
        constexpr std::size_t kWhole = static_cast<std::size_t>(-1);
        // Last to first: what each command still shows, then what it hides of those before it.
        for (std::size_t k = s.crossing.size(); k-- > 0;) {
            const Command& c = commands_[s.crossing[k]];
            int ex0 = c.x0, ex1 = c.x1, ey0 = c.y0, ey1 = c.y1;
            if (c.entry) {
                ex0 = c.bx;
                ex1 = c.bx + c.entry->block.w;
                ey0 = c.by;
                ey1 = c.by + c.entry->block.h;
            }
            ex0 = std::max(ex0, cx0);
            ex1 = std::min(ex1, cx1);
            ey0 = std::max(ey0, cy0);
            ey1 = std::min(ey1, cy1);
            const std::size_t start = s.pieces.size();
            bool cut = false;
            s.open_next.clear();
            for (int y = ey0; y < ey1 && ex0 < ex1; ++y) {
                s.open.swap(s.open_next);
                s.open_next.clear();
                const std::vector<soft::Span>& cov = s.covered[static_cast<std::size_t>(y - cy0)];
                int x = ex0;
                for (const soft::Span& h : cov) {
                    if (h.x1 <= x) continue;
                    if (h.x0 >= ex1) break;
                    cut = true;
                    if (h.x0 > x) add_piece(s, x, h.x0, y);
                    x = h.x1;
                    if (x >= ex1) break;
                }
                if (x < ex1) add_piece(s, x, ex1, y);
            }
            if (!cut) {
                s.pieces.resize(start);
                s.first_piece[k] = kWhole;
            } else {
                s.first_piece[k] = start;
            }
            if (!hides_under(c) || k == 0) continue;
            const soft::Block& b = c.entry->block;
            for (int y = ey0; y < ey1; ++y) {
                const soft::Span& o = b.solid[static_cast<std::size_t>(y - c.by)];
                const int h0 = std::max(cx0, c.bx + o.x0), h1 = std::min(cx1, c.bx + o.x1);
                if (h0 < h1) cover(s.covered[static_cast<std::size_t>(y - cy0)], h0, h1);
            }
        }
        // Pieces were made last command first: each command's run ends where the one before it
        // (in drawing order) began.
        const std::size_t end = s.pieces.size();
        for (std::size_t k = 0; k < s.crossing.size(); ++k) {
            const Command& c = commands_[s.crossing[k]];
            if (s.first_piece[k] == kWhole) {
                draw_command(c, clip, frame);
                continue;
            }
            const std::size_t begin = s.first_piece[k];
            std::size_t stop = end;
            for (std::size_t j = k; j-- > 0;)
                if (s.first_piece[j] != kWhole) {
                    stop = s.first_piece[j];
                    break;
                }
            for (std::size_t p = begin; p < stop; ++p) {
                const Piece& q = s.pieces[p];
                draw_command(c, {q.x0, q.y0, q.x1 - q.x0, q.y1 - q.y0}, frame);
            }
        }
    }

    // One row's columns [x0, x1) of a command, joined to the same columns of the row above.
    template <class Scratch>
    static void add_piece(Scratch& s, int x0, int x1, int y) {
        for (std::size_t p : s.open)
            if (s.pieces[p].x0 == x0 && s.pieces[p].x1 == x1) {
                s.pieces[p].y1 = y + 1;
                s.open_next.push_back(p);
                return;
            }
        s.open_next.push_back(s.pieces.size());
        s.pieces.push_back({x0, y, x1, y + 1});
    }

    // Adds [x0, x1) to a row's sorted, separate spans.
    static void cover(std::vector<soft::Span>& spans, int x0, int x1) {
        auto it = std::lower_bound(spans.begin(), spans.end(), x0,
                                   [](const soft::Span& a, int x) { return a.x1 < x; });
        auto last = it;
        while (last != spans.end() && last->x0 <= x1) {
            x0 = std::min(x0, last->x0);
            x1 = std::max(x1, last->x1);
            ++last;
        }
        it = spans.erase(it, last);
        spans.insert(it, soft::Span{x0, x1});
    }

    SDL_Window* window_;
    BandPool pool_;
    std::function<void(int)> band_job_, resample_job_;
    std::vector<Command> commands_;
    std::vector<Command> backdrop_;  // drawn in the bars only
    std::unordered_map<CacheKey, CacheEntry, CacheKeyHash> cache_;
    std::vector<Miss> misses_;
    std::vector<Part> parts_;
    std::vector<soft::BlockPixels> spare_;
    std::size_t cache_bytes_ = 0;
    std::uint64_t frame_ = 1;
    bool viewport_covered_ = false;
    std::uint32_t bars_ = 0xFF000000u;
    SDL_Surface* surface_ = nullptr;
    bool direct_ = true;
    bool locked_ = false;
    std::vector<std::uint32_t> buffer_;
    soft::Target target_;
    soft::Rect clip_;
    std::vector<SDL_Rect> damage_;  // inside clip_: the only pixels this frame draws
    std::vector<int> band_marks_;   // bands a small damage crosses
    bool partial_ = false;
    soft::Target drawn_;  // where the last frame was drawn, and how
    soft::Rect drawn_clip_;
    std::uint32_t drawn_bars_ = 0;
};

}  // namespace

namespace {
// The GL_RENDERER string of an OpenGL renderer (its context is current right after creation).
std::string gl_renderer_name(const SDL_RendererInfo& info) {
    if (!info.name || std::strncmp(info.name, "opengl", 6) != 0) return {};
    using GetString = const unsigned char* (*)(unsigned int);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get ? get(0x1F01) : nullptr;  // GL_RENDERER
    return name ? reinterpret_cast<const char*>(name) : std::string();
}
}  // namespace

bool gpu_device_present() {
    if (const char* sw = std::getenv("LIBGL_ALWAYS_SOFTWARE");
        sw && *sw && std::strcmp(sw, "0") != 0 && std::strcmp(sw, "false") != 0)
        return false;
#if defined(__EMSCRIPTEN__)
    return web::webgl_available();
#elif defined(__linux__)
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
    }
    // NVIDIA's own driver, and the GPU a WSL machine lends its guests.
    for (const char* dev : {"/dev/nvidiactl", "/dev/dxg"})
        if (std::filesystem::exists(dev, ec)) return true;
    return false;
#else
    return true;
#endif
}

bool is_cpu_rasteriser(const std::string& gl_renderer) {
    std::string lower = gl_renderer;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (lower.find(cpu) != std::string::npos) return true;
    return false;
}

std::unique_ptr<DrawBackend> make_gpu_backend(SDL_Window* window, bool vsync, bool accept_cpu_gl,
                                              std::string& error) {
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, flags);
    if (!r) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(r, &info);
    if (info.flags & SDL_RENDERER_SOFTWARE) {
        SDL_DestroyRenderer(r);
        error = "only SDL's software renderer is available";
        return nullptr;
    }
    std::string gl = gl_renderer_name(info);
    if (!accept_cpu_gl && is_cpu_rasteriser(gl)) {
        SDL_DestroyRenderer(r);
        error = "OpenGL there is a CPU rasteriser (" + gl + ")";
        return nullptr;
    }
    return std::make_unique<GpuBackend>(r, (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0);
}

std::unique_ptr<DrawBackend> make_soft_backend(SDL_Window* window, int threads,
                                               std::string& error) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s) {
        error = SDL_GetError();
        return nullptr;
    }
    return std::make_unique<SoftBackend>(window, threads);
}

}  // namespace eng
