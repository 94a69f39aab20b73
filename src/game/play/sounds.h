#pragma once
// The game's sounds, one row per clip. The scene designer makes the clips (the synthesiser picks
// each one's recipe from its row) and wires them to the sound player; PlaySound finds its kinds
// here. Adding a sound is adding a row (and a recipe, and the clip member it fills).
#include <span>
#include <string_view>

#include "engine/assets.h"

namespace tess {

class SoundPlayer;

// How the synthesiser makes a clip.
enum class SoundRecipe {
    button,
    block_appear,
    block_lay,
    block_remove,
    remove_effect,  // one per size of clear, by `level`
    score_tick,
    game_over,
    new_record,
    new_mark_sparkle,
    new_mark_stamp,
    popup_small,
    wood_panel,
    wood_plate,
    leather,
};

struct SoundDef {
    std::string_view kind;  // what PlaySound is asked for; empty: only its own call plays it
    const char* clip;       // the clip's name in the engine's audio
    eng::ClipId SoundPlayer::*member;
    SoundRecipe recipe;
    int level = 0;  // remove effects: lines cleared at once, the last also for more
};

std::span<const SoundDef> Sounds();

// PlaySound's lookup, first match in table order; null for a kind that plays nothing.
const SoundDef* SoundOfKind(std::string_view kind);

// The remove effect that a clear of `lines` lines at once plays.
const SoundDef& RemoveEffectFor(int lines);

}  // namespace tess
