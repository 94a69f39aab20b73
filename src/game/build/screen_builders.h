#pragma once
// One builder per screen or popup, each making its objects from its own table. The designer
// runs them in drawing order: what a later builder makes draws over what an earlier one made.
// A new screen or popup is one more builder in that list.
#include <span>

#include "game/build/node_table.h"
#include "game/rules/block.h"

namespace tess {

void BuildGameScreen(SceneBuild& build);  // the background, the screen's frame and the board
void BuildTopBar(SceneBuild& build);      // with the pause button
void BuildBoardAndTray(SceneBuild& build);
void BuildEffects(SceneBuild& build);
void BuildHomeScreen(SceneBuild& build);
void BuildPauseScreen(SceneBuild& build);
void BuildContinuePop(SceneBuild& build);  // and the new-best effect
void BuildRateUsPop(SceneBuild& build);
void BuildQuitPop(SceneBuild& build);
void BuildNewGamePop(SceneBuild& build);
void BuildGameSavePop(SceneBuild& build);
void BuildStatsPop(SceneBuild& build);
void BuildCloudOverlays(SceneBuild& build);  // POP_saving and POP_loading
void BuildCrossPosters(SceneBuild& build);
void BuildCrossPop(SceneBuild& build);  // the promotion popup and its controller, CrossApp
// The colour table and the board's theme colours; before the templates, which take their rows.
void BuildThemeColors(SceneBuild& build);
void BuildPieceTemplates(SceneBuild& build);
// The advertising and cloud-save controllers beside Global, with what they need of GamePlay.
void BuildServiceControllers(SceneBuild& build);
void BuildKeyMarks(SceneBuild& build);  // the keyboard's board cursor and button focus
void BuildIntro(SceneBuild& build);     // only when the options ask for it

// The colour name of a piece stain (the kind table's tone).
BlockColorName ColorNameOfTone(int tone);

// The controllers' scene references, by object name.
std::span<const NodeBinding> NodeBindings();
// Which button calls which of the game controller's handlers.
std::span<const ButtonBinding> ButtonBindings();

}  // namespace tess
