#pragma once
// What a process keeps from one scene to the next: every controller's registered instance, the
// game mode and the Entity values. The program before each scene it builds, and the tests and
// benchmarks before theirs, put it all back here.

namespace tess {

// Every controller instance cleared, the classic mode, every Entity value at its start value.
// A new controller with a static instance adds its line here.
void ResetProcessState();

}  // namespace tess
