/*
 * Holds the constant table that ties each clip's name and recipe to the SoundPlayer member it
 * fills and the kind it is played by. Lookups walk the table from the top, so row order matters.
 * They hand out pointers and references into the table itself, which stay valid for the whole run.
 */
#include "game/play/sounds.h"

#include <cassert>

#include "game/play/sound_player.h"

namespace tess {

namespace {
using R = SoundRecipe;
using G = SoundPlayer;

// PlaySound compares kinds in this order.
constexpr SoundDef kSounds[] = {
    {{"audio_clip_button", R::button}, "button", &G::audio_clip_button},
    {{"audio_clip_block_appear", R::block_appear}, "block_appear", &G::audio_clip_block_appear},
    {{"audio_clip_block_lay", R::block_lay}, "block_lay", &G::audio_clip_block_lay},
    {{"audio_clip_block_remove1", R::block_remove}, "block_remove1", &G::audio_clip_block_remove1},
    {{"audio_clip_block_remove_effect1", R::remove_effect, 1},
     "block_remove_effect1",
     &G::audio_clip_block_remove_effect1},
    {{"audio_clip_block_remove_effect2", R::remove_effect, 2},
     "block_remove_effect2",
     &G::audio_clip_block_remove_effect2},
    {{"audio_clip_block_remove_effect3", R::remove_effect, 3},
     "block_remove_effect3",
     &G::audio_clip_block_remove_effect3},
    {{"audio_clip_block_remove_effect4", R::remove_effect, 4},
     "block_remove_effect4",
     &G::audio_clip_block_remove_effect4},
    {{"audio_clip_block_remove_effect5", R::remove_effect, 5},
     "block_remove_effect5",
     &G::audio_clip_block_remove_effect5},
    {{"audio_clip_score", R::score_tick}, "score", &G::audio_clip_score},
    {{"audio_clip_game_over", R::game_over}, "game_over", &G::audio_clip_game_over},
    {{"audio_clip_new_record", R::new_record}, "new_record", &G::audio_clip_new_record},
    {{"audio_clip_new_mark1", R::new_mark_sparkle}, "new_mark1", &G::audio_clip_new_mark1},
    {{"audio_clip_new_mark2", R::new_mark_stamp}, "new_mark2", &G::audio_clip_new_mark2},
    {{"audio_clip_popup_small", R::popup_small}, "popup_small", &G::audio_clip_popup_small},
    // The panels' own sounds, played by PlayWood1, PlayWood2 and PlayLeather.
    {{"audio_clip_wood1", R::wood_panel}, "", &G::audio_clip_wood1},
    {{"audio_clip_wood2", R::wood_plate}, "", &G::audio_clip_wood2},
    {{"audio_clip_leather", R::leather}, "", &G::audio_clip_leather},
};
}  // namespace

std::span<const SoundDef> Sounds() {
    return kSounds;
}

const SoundDef* SoundOfKind(std::string_view kind) {
    // The panel rows have an empty kind, so without this check an empty request would match the
    // first of them, wood1.
    if (kind.empty()) return nullptr;
    for (const SoundDef& s : kSounds)
        if (s.kind == kind) return &s;
    return nullptr;
}

// Gives the first remove effect whose level is at least `lines`: 3 lines pass over levels 1 and 2
// and take level 3, while 7 lines run out of rows and take level 5. A count of 0 or less gets
// level 1. The rows must stay in rising level order for this to work.
const SoundDef& RemoveEffectFor(int lines) {
    // Levels rise through the table; the last one also covers larger clears.
    const SoundDef* last = nullptr;
    for (const SoundDef& s : kSounds)
        if (s.recipe == SoundRecipe::remove_effect) {
            if (s.level >= lines) return s;
            last = &s;
        }
    // The table must keep at least one remove_effect row, since the return below needs a row to
    // refer to.
    assert(last && "the table has remove effects");
    return *last;
}

}  // namespace tess
