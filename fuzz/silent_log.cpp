// Linked into every fuzz target: the parsers refuse most inputs, each with a log line, and a run
// of minutes would print gigabytes of them. The game's log stays silent; findings still print.
#include "engine/log.h"

namespace {
const bool silenced = [] {
    eng::set_log_silent(true);
    return true;
}();
}  // namespace
