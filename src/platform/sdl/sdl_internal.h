#pragma once
// Pieces of the desktop backend that talk to SDL directly. Private to src/platform/sdl.
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/assets.h"
#include "platform/scene.h"
#include "platform/sdl/desktop.h"

namespace eng {

class Engine;

// Draws the scene's draw list with one SDL renderer: sprite textures, flat quads and cached
// text textures.
class SceneRenderer {
public:
    SceneRenderer(Engine& engine, SDL_Renderer* renderer, std::string asset_dir);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    void load_sprites();
    bool set_sprite_image(SpriteId id, const Image& image);

    // Collects the draw list; true when it differs from the last one drawn.
    bool collect(const ViewportRect& vp);
    // Draws the collected list (clears first, does not present) and remembers it as drawn.
    void draw(const ViewportRect& vp);
    void invalidate() { drawn_hash_ = 0; }

private:
    struct Sprite {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        bool tried = false;
    };
    struct TextTexture {
        std::string text;
        int pixel_size = 0;
        int wrap_px = 0;
        FontId font = 0;
        TextAlign align = TextAlign::center;
        SDL_Texture* texture = nullptr;  // null: nothing to draw (empty, or rendering failed)
        int w = 0, h = 0;
        std::uint64_t used = 0;
    };

    Sprite& sprite(SpriteId id);
    TTF_Font* font(FontId id, int pixel_size);
    const TextTexture& text_texture(const Node& node, const TextPart& text, int pixel_size,
                                    int wrap_px);
    void quad(SDL_Texture* texture, const Affine& to_screen, Vec2 lo, Vec2 hi, Color c);
    void flush();
    std::uint64_t fingerprint(const ViewportRect& vp) const;
    float pressed_tint(const Node* n) const;

    Engine* engine_;
    SDL_Renderer* renderer_;
    std::string asset_dir_;
    std::vector<Sprite> sprites_;
    std::unordered_map<std::uint64_t, TTF_Font*> fonts_;  // (font id, pixel size)
    std::vector<bool> font_failed_;
    std::unordered_map<const Node*, TextTexture> texts_;
    std::vector<DrawEntry> list_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* batch_texture_ = nullptr;
    std::uint64_t collected_hash_ = 0;
    std::uint64_t drawn_hash_ = 0;
    std::uint64_t content_generation_ = 1;  // bumps when a texture behind a sprite changes
    std::uint64_t draw_serial_ = 0;
};

// The SDL_mixer output: one-shots on 32 channels, clips converted to the device format.
class MixerOut final : public AudioOut {
public:
    MixerOut() = default;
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
        bool bad = false;  // warned once; stays silent until the clip changes
    };
    Chunk* prepare(ClipId id, const std::string& name, const SoundClip& clip);
    void release(Chunk& c);

    bool open_ = false;
    int frequency_ = 0;
    Uint16 format_ = 0;
    int channels_ = 0;
    std::vector<Chunk> chunks_;
};

}  // namespace eng
