#pragma once
// The game's sounds, one row per clip. The scene designer makes the clips (the synthesiser picks
// each one's recipe from its row) and wires them to the sound player; PlaySound finds its kinds
// here. Adding a sound is adding a row (and a recipe, and the clip member it fills).
#include <span>
#include <string_view>

#include "engine/assets.h"
#include "game/audio/sound_synth.h"

namespace tess {

class SoundPlayer;

// A clip's name and recipe (what the synthesiser reads), and how the game plays it.
struct SoundDef : ClipRecipe {
    std::string_view kind;  // what PlaySound is asked for; empty: only its own call plays it
    eng::ClipId SoundPlayer::*member;
};

std::span<const SoundDef> Sounds();

// PlaySound's lookup, first match in table order; null for a kind that plays nothing.
const SoundDef* SoundOfKind(std::string_view kind);

// The remove effect that a clear of `lines` lines at once plays.
const SoundDef& RemoveEffectFor(int lines);

}  // namespace tess
