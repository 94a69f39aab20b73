#pragma once
// The advertising and cloud-save controllers' objects, built beside Global.
#include "platform/node.h"

namespace tess {

class GamePlay;

// One object per controller under `canvas`, each handed what it needs of the game controller.
void BuildServiceControllers(eng::Node& canvas, const GamePlay& gp);

}  // namespace tess
