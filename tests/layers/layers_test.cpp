// The folders of src/ point one way: each may include only the folders beneath it, and outside
// libraries only their own backend. A new folder gets its place in this table before anything
// may include it; a folder that is not in the table fails the suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layer {
    std::string folder;
    std::vector<std::string> may_include;  // besides itself
};

// Top down. The app and the bot above the game; the game's rooms above the seams and the
// engine; the host beside the game, answering the seams, known only to the app.
const std::vector<Layer>& Layers() {
    static const std::vector<Layer> layers = {
        {"app",
         {"bot", "game/build", "game/play", "game/rules", "game/audio", "game/services",
          "game/records", "game/layout", "game/text", "seams", "engine", "host/sdl", "host/sqlite",
          "host/curl", "host/desktop", "host/picture", "host/files", "host/web"}},
        {"bot",
         {"game/build", "game/play", "game/rules", "game/records", "game/text", "seams", "engine"}},
        // The scene tables build every controller and wire the sounds to them.
        {"game/build",
         {"game/play", "game/rules", "game/audio", "game/services", "game/records", "game/layout",
          "game/text", "seams", "engine"}},
        {"game/play",
         {"game/rules", "game/audio", "game/services", "game/records", "game/layout", "game/text",
          "seams", "engine"}},
        {"game/rules", {"game/records", "game/layout", "game/text", "seams", "engine"}},
        {"game/audio", {"engine"}},
        {"game/services", {"game/records", "game/text", "seams", "engine"}},
        {"game/records", {"game/text", "seams", "engine"}},
        // Every text the player reads, in each language; the art generator reads it too.
        {"game/text", {"engine"}},
        // Measures and the places the flow moves objects between; the art generator reads them too.
        {"game/layout", {"engine"}},
        {"seams", {"engine"}},
        {"engine", {}},
        {"host/files", {"seams", "engine"}},
        // The desktop's window and stand-ins ask the browser's page where they run in one.
        {"host/sdl", {"host/files", "host/web", "seams", "engine"}},
        {"host/sqlite", {"host/files", "seams", "engine"}},
        {"host/curl", {"seams", "engine"}},
        {"host/picture", {"seams", "engine"}},
        {"host/desktop", {"host/files", "host/web", "seams", "engine"}},
        // The browser's fetch stands behind the desktop's web client class.
        {"host/web", {"host/files", "host/curl", "seams", "engine"}},
    };
    return layers;
}

// Outside libraries' headers, by the start of their name, and the one folder that may use them.
struct Library {
    std::string prefix;
    std::vector<std::string> folders;
};
const std::vector<Library>& Libraries() {
    static const std::vector<Library> libraries = {
        {"SDL", {"host/sdl"}},
        {"sqlite3", {"host/sqlite"}},
        {"curl/", {"host/curl"}},
        {"png.h", {"host/picture"}},
        {"jpeglib.h", {"host/picture"}},
        {"emscripten", {"host/web"}},
        // The game document and the sister-game catalogue are XML: a parser, no I/O of its own.
        {"pugixml", {"game/records", "game/services"}}};
    return libraries;
}

const Layer* LayerOf(const std::string& folder) {
    for (const Layer& l : Layers())
        if (l.folder == folder) return &l;
    return nullptr;
}

// What one file's includes break, one line each. `folder` is the file's folder under src/.
std::vector<std::string> Violations(const std::string& file, const std::string& folder,
                                    const std::string& text) {
    static const std::regex include(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
    std::vector<std::string> out;
    const Layer* layer = LayerOf(folder);
    if (!layer) {
        out.push_back(file + ": folder " + folder + " has no place in the layer table");
        return out;
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const std::string target = m[2];
        if (m[1] == "<") {
            for (const Library& lib : Libraries())
                if (target.rfind(lib.prefix, 0) == 0 &&
                    std::find(lib.folders.begin(), lib.folders.end(), folder) == lib.folders.end())
                    out.push_back(file + " includes <" + target + ">: only " + lib.folders[0] +
                                  (lib.folders.size() > 1 ? " and its like" : "") + " may");
            continue;
        }
        const auto slash = target.rfind('/');
        if (slash == std::string::npos) continue;  // beside the file itself
        const std::string to = target.substr(0, slash);
        if (to == folder) continue;
        const auto& allowed = layer->may_include;
        if (std::find(allowed.begin(), allowed.end(), to) == allowed.end())
            out.push_back(file + " includes " + target + ": " + folder + " may not include " + to);
    }
    return out;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

TEST(Layers, ArrowRunningBackUpIsCaught) {
    const std::string text =
        "#include <vector>\n"
        "#include \"game/records/entity.h\"\n"
        "  #  include \"game/play/game_play.h\"\n";
    EXPECT_TRUE(Violations("game/rules/x.cpp", "game/rules", "#include \"game/records/entity.h\"\n")
                    .empty());
    EXPECT_EQ(Violations("game/rules/x.cpp", "game/rules", text),
              std::vector<std::string>{"game/rules/x.cpp includes game/play/game_play.h: "
                                       "game/rules may not include game/play"});
    EXPECT_EQ(Violations("seams/x.cpp", "seams", "#include \"host/sdl/desktop.h\"\n").size(), 1u);
    EXPECT_EQ(Violations("game/play/x.cpp", "game/play", "#include <SDL2/SDL.h>\n").size(), 1u);
    EXPECT_TRUE(Violations("host/sdl/x.cpp", "host/sdl", "#include <SDL2/SDL.h>\n").empty());
    EXPECT_EQ(Violations("ads/x.cpp", "ads", "").size(), 1u) << "an unknown folder";
}

TEST(Layers, EverySourceIncludesOnlyDownward) {
    const fs::path src = TESS_SOURCE_DIR;
    ASSERT_TRUE(fs::is_directory(src)) << src;
    std::vector<std::string> broken;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        const fs::path rel = fs::relative(entry.path(), src);
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        auto v = Violations(rel.generic_string(), rel.parent_path().generic_string(), text.str());
        broken.insert(broken.end(), v.begin(), v.end());
        ++files;
    }
    EXPECT_GT(files, 50) << "the tree was not found whole";
    EXPECT_TRUE(broken.empty()) << Joined(broken);
}

}  // namespace
