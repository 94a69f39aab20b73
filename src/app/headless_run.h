/*
 * Runs the game without a window and returns the process's exit code.
 */
#pragma once
#include "app/options.h"

namespace tess {
int RunHeadless(const Options& options);
}
