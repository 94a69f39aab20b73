#pragma once
// The real program, run as a script would run it: a shell command line, what it printed and how
// it ended. TESS_BINARY is the path of the game the suites are built against.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace test {

struct ProgramRun {
    int exit_code = -1;  // -1: it did not run, or did not exit by itself
    std::string out;     // its standard output (redirect in `command` for the rest)
};

inline ProgramRun RunCommand(const std::string& command) {
    ProgramRun r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        r.out.append(buf, n);
    const int status = pclose(p);
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    return r;
}

// The game's binary, quoted for the shell.
inline std::string TessarooPath() {
    return std::string("'") + TESS_BINARY + "'";
}

}  // namespace test
