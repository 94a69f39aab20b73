#pragma once
// Pieces of the desktop backend that talk to SDL directly. Private to src/platform/sdl.
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets.h"
#include "engine/scene.h"
#include "host/sdl/desktop.h"
#include "host/sdl/gpu_probe.h"

namespace eng {

class Engine;
namespace soft {
struct PaddedRgba;
}

// A texture made by a drawing backend.
class BackendTexture {
  public:
    virtual ~BackendTexture() = default;
    int w = 0, h = 0;
};

// A parallelogram in output pixels: the texture's top-left corner at `o`, its top edge along
// `ex`, its left edge along `ey`.
struct Quad {
    SDL_FPoint o, ex, ey;
};

// Where frames are drawn: SDL's accelerated renderer, or the software rasterizer writing into
// the window surface.
class DrawBackend {
  public:
    virtual ~DrawBackend() = default;
    // From any SDL surface with straight alpha. Null (SDL error set) on failure.
    virtual std::unique_ptr<BackendTexture> make_texture(SDL_Surface* surface) = 0;
    // From decoded RGBA, taking the buffer over where it can.
    virtual std::unique_ptr<BackendTexture> make_texture(soft::PaddedRgba&& rgba);
    virtual void output_size(int& w, int& h) = 0;
    // Fills the whole output with the bar colour and clips what follows to the viewport.
    virtual void begin(const ViewportRect& vp, SDL_Color bars) = 0;
    // Right after begin, before anything is drawn: only the pixels inside `damage` (disjoint
    // rectangles inside the viewport) are drawn again, over the last frame, and only they are
    // presented; what draws outside them would come out as it did. False, the whole frame to be
    // drawn as begun, when the backend does not hold the last frame (the first frame, a new
    // window surface).
    virtual bool only_damage(const std::vector<SDL_Rect>& /*damage*/) { return false; }
    // A parallelogram in output pixels: the texture's top-left corner at `o`, its top edge along
    // `ex`, its left edge along `ey`. Flat colour when `texture` is null. Colour: straight alpha.
    virtual void quad(const BackendTexture* texture, SDL_FPoint o, SDL_FPoint ex, SDL_FPoint ey,
                      Color colour) = 0;
    // Right after begin: the scene's lowest image, repeated as `tiles` (parallelograms as for
    // quad), shows in the bars instead of their flat colour. It never draws inside the viewport.
    virtual void backdrop(const BackendTexture* texture, const std::vector<Quad>& tiles,
                          Color colour) = 0;
    // True when that quad, drawn now, would leave nothing of what was drawn before it showing
    // (after begin; false when unsure): what lies under it need not be drawn at all.
    virtual bool hides_viewport(const BackendTexture*, SDL_FPoint /*o*/, SDL_FPoint /*ex*/,
                                SDL_FPoint /*ey*/, Color) const {
        return false;
    }
    virtual void end() = 0;
    virtual void present() = 0;
    // The drawn frame inside `r` as RGBA rows (before present).
    virtual bool read(const SDL_Rect& r, std::uint8_t* rgba) = 0;
    virtual bool software() const = 0;
    virtual bool vsync() const = 0;
    // Between frames: readies what a quad of this size would need from `texture` on its first
    // draw, when `work` allows; keeps what is ready from being dropped either way.
    virtual void prepare(const BackendTexture*, SDL_FPoint /*ex*/, SDL_FPoint /*ey*/,
                         bool /*work*/) {}
    // make_texture may be called from other threads, concurrently with drawing.
    virtual bool textures_from_any_thread() const { return false; }
};

// Null with `error` set when there is none, or when its OpenGL runs on the CPU (llvmpipe and
// the like) and that is not accepted: the software renderer beats those by far.
std::unique_ptr<DrawBackend> make_gpu_backend(SDL_Window* window, bool vsync, bool accept_cpu_gl,
                                              std::string& error);
std::unique_ptr<DrawBackend> make_soft_backend(SDL_Window* window, int threads, std::string& error);

// A PNG file as an RGBA surface, through the quick reader where it can (SDL_image otherwise);
// null with `error` ("<path> (<reason>)") set when neither can read it.
SDL_Surface* load_png(const std::string& path, std::string& error);

// Turns the scene's draw list into backend quads: sprite textures, flat quads and cached text.
class SceneRenderer {
  public:
    SceneRenderer(Engine& engine, DrawBackend& backend, std::string asset_dir, FontTable fonts,
                  std::string sprite_variant = {});
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Every sprite registered so far, or (not `all`) only what `prefetched` holds.
    void load_sprites(SpritePrefetch::State* prefetched = nullptr, bool all = true);
    // Decodes every sprite not loaded yet on worker threads, what the last collected list holds
    // first; a draw that needs one before its turn decodes it or waits for it.
    void load_rest_in_background();
    // Takes in what the background has finished; without workers, decodes some of the rest here
    // for about `budget_ms`.
    void load_background(double budget_ms);
    // See Desktop::sprite_files_arrived.
    static void sprite_files_arrived();

    // Collects the draw list; true when it differs from the last one drawn.
    bool collect(const ViewportRect& vp);
    // Draws the collected list (does not present) and remembers it as drawn: only where it
    // differs from the last drawn list, unless `whole`. False when nothing needed drawing.
    bool draw(const ViewportRect& vp, bool whole = false);
    // Readies what the last drawn list hid under a covering image, for about `budget_ms`.
    void prepare_hidden(const ViewportRect& vp, double budget_ms);
    // Makes the scene's expected texts not made yet, a few each turn for about `budget_ms`
    // (none on the first turn), so the frame that first shows one only takes it.
    void prepare_expected(const ViewportRect& vp, double budget_ms);
    void invalidate() {
        drawn_hash_ = 0;
        footprints_valid_ = false;
    }

  private:
    struct Sprite {
        std::unique_ptr<BackendTexture> texture;
        bool tried = false;
        std::uint64_t pixels_version = 0;  // of the registry's pixels behind `texture`
        std::uint64_t arrivals = 0;        // sprite_files_arrived() calls when it was tried
    };
    struct TextTexture {
        std::string text;
        int pixel_size = 0;
        int wrap_px = 0;
        FontId font = 0;
        TextAlign align = TextAlign::center;
        std::unique_ptr<BackendTexture> texture;  // null: nothing to draw
        std::uint64_t used = 0;
    };

    // What one drawn quad leaves on the frame: the node and part (image or text) it comes from,
    // a hash of everything that decides its pixels, and the pixels it may touch.
    struct Footprint {
        std::uint64_t key = 0;
        std::uint64_t look = 0;
        SDL_Rect area{};
    };
    void add_footprint(const Node& n, int part, const BackendTexture* texture, SDL_FPoint o,
                       SDL_FPoint ex, SDL_FPoint ey, Color colour, std::uint64_t extra,
                       const ViewportRect& vp);
    // The rectangles that differ between the last drawn frame and this one; false when the
    // whole frame should be drawn.
    bool damage(const ViewportRect& vp, std::vector<SDL_Rect>& out);

    // An image's quad in output pixels.
    struct ImageQuad {
        const BackendTexture* texture;
        SDL_FPoint o, ex, ey;
        Color colour;
    };

    // Loaded on first use unless `decode` is false; `wait` for a worker decoding it.
    Sprite& sprite(SpriteId id, bool decode = true, bool wait = true);
    template <class Item>  // SpritePrefetch::State::Item, defined with the renderer
    void adopt(SpriteId id, Item& item);
    Affine screen_mapping(const ViewportRect& vp, float& px_per_unit) const;
    static Affine entry_matrix(const Affine& screen, const DrawEntry& e);
    // False when the entry draws no image.
    bool image_quad(const Affine& screen, const DrawEntry& e, ImageQuad& q, bool decode = true);
    // False when the entry draws no text.
    static bool text_size(const DrawEntry& e, float px_per_unit, int& size_px, int& wrap_px);
    std::unique_ptr<BackendTexture> texture_from(const Image& image, const std::string& name);
    TTF_Font* font(FontId id, int pixel_size);
    std::size_t face_of(FontId id) const;
    const TextTexture& text_texture(const Node& node, const TextPart& text, int pixel_size,
                                    int wrap_px);
    // The text rendered white, as a texture; null when nothing can be drawn (`what` names it in
    // the warning).
    std::unique_ptr<BackendTexture> render_text(const TextPart& text, int pixel_size, int wrap_px,
                                                const std::string& what);
    std::uint64_t fingerprint(const ViewportRect& vp) const;
    // The button held down under the pointer that this node belongs to, if any.
    static const Node* pressed_button(const Node* n);

    Engine* engine_;
    DrawBackend* backend_;
    std::string asset_dir_;
    std::string sprite_variant_;
    std::vector<Sprite> sprites_;
    std::unique_ptr<SpritePrefetch::State> background_;
    FontTable faces_;
    std::vector<bool> face_failed_;  // by entry in faces_; warned once
    bool no_faces_warned_ = false;
    std::unordered_map<std::uint64_t, TTF_Font*> fonts_;  // (entry in faces_, pixel size)
    std::unordered_map<const Node*, TextTexture> texts_;
    std::vector<TextTexture> made_ahead_;  // expected texts made, not shown yet
    std::size_t expected_done_ = 0;        // of the scene's expected texts, at this scale
    float expected_px_per_unit_ = 0;
    bool expected_waited_ = false;  // the first turn makes none
    std::vector<DrawEntry> list_;
    std::uint64_t collected_hash_ = 0;
    std::uint64_t drawn_hash_ = 0;
    std::uint64_t arrivals_seen_ = 0;
    std::uint64_t draw_serial_ = 0;
    std::size_t hidden_ = 0;  // entries of the last drawn list under a covering image
    std::vector<Footprint> footprints_, drawn_footprints_;
    std::uint64_t frame_look_ = 0, drawn_frame_look_ = 0;  // viewport, output, bars
    bool footprints_valid_ = false;                        // drawn_footprints_ is the last frame
    std::vector<SDL_Rect> damage_;
    std::vector<ImageQuad> quads_;  // this frame's, in drawing order
    std::unordered_map<std::uint64_t, std::size_t> footprint_index_;
    std::vector<bool> footprint_kept_;
};

// Turns a clip's mono 16-bit samples into PCM for a device of that format, channel count and
// rate. False, with `why`, when no conversion can be made right now: not the clip's fault.
using ClipConverter =
    std::function<bool(const SoundClip& clip, SDL_AudioFormat format, int channels, int frequency,
                       std::vector<std::uint8_t>& pcm, std::string& why)>;
bool sdl_convert_clip(const SoundClip& clip, SDL_AudioFormat format, int channels, int frequency,
                      std::vector<std::uint8_t>& pcm, std::string& why);

// The SDL_mixer output: one-shots on 32 channels, clips converted to the device format. A clip
// that cannot be converted is tried again each time it plays; that is reported once per run.
class MixerOut final : public AudioOut {
  public:
    explicit MixerOut(ClipConverter convert = sdl_convert_clip) : convert_(std::move(convert)) {}
    ~MixerOut() override;
    MixerOut(const MixerOut&) = delete;
    MixerOut& operator=(const MixerOut&) = delete;

    bool open(std::string& error);
    bool is_open() const { return open_; }
    void load(const Audio& audio);
    void play(ClipId id, const std::string& name, const SoundClip& clip) override;
    int playing() const;

  private:
    struct Chunk {
        const std::int16_t* source = nullptr;  // identifies the clip data it was made from
        std::size_t source_samples = 0;
        int source_rate = 0;
        std::vector<std::uint8_t> pcm;
        Mix_Chunk* chunk = nullptr;
        bool bad = false;  // the clip's own fault: warned once, silent until the clip changes
    };
    Chunk* prepare(ClipId id, const std::string& name, const SoundClip& clip);
    Chunk* conversion_failed(Chunk& c, const std::string& name, const std::string& why);
    void release(Chunk& c);

    ClipConverter convert_;
    bool open_ = false;
    bool conversion_warned_ = false;
    bool conversion_failing_ = false;  // some clip is waiting for a retry
    int frequency_ = 0;
    Uint16 format_ = 0;
    int channels_ = 0;
    std::vector<Chunk> chunks_;
};

}  // namespace eng
