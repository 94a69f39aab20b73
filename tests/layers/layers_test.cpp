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

// Top down. The game folders: screens above tray above board; services and records beneath.
const std::vector<Layer>& Layers() {
    static const std::vector<Layer> layers = {
        {"app",
         {"bot", "scene", "screens", "tray", "board", "services", "records", "layout", "platform",
          "platform/sdl", "platform/sqlite", "platform/curl", "platform/desktop",
          "platform/picture"}},
        {"bot", {"scene", "screens", "tray", "board", "services", "records", "layout", "platform"}},
        {"scene", {"screens", "tray", "board", "services", "records", "layout", "platform"}},
        {"screens", {"tray", "board", "services", "records", "layout", "platform"}},
        {"tray", {"board", "records", "layout", "platform"}},
        {"board", {"records", "platform"}},
        {"services", {"records", "platform"}},
        {"records", {"platform"}},
        // Measures and the places the flow moves objects between; the art generator reads them too.
        {"layout", {"platform"}},
        {"platform", {}},
        // The desktop's window and stand-ins ask the browser's page where they run in one.
        {"platform/sdl", {"platform", "platform/web"}},
        {"platform/sqlite", {"platform"}},
        {"platform/curl", {"platform"}},
        {"platform/picture", {"platform"}},
        {"platform/desktop", {"platform", "platform/web"}},
        // The browser's fetch stands behind the desktop's web client class.
        {"platform/web", {"platform", "platform/curl"}},
    };
    return layers;
}

// Outside libraries' headers, by the start of their name, and the one folder that may use them.
struct Library {
    std::string prefix;
    std::string folder;
};
const std::vector<Library>& Libraries() {
    static const std::vector<Library> libraries = {
        {"SDL", "platform/sdl"},           {"sqlite3", "platform/sqlite"},
        {"curl/", "platform/curl"},        {"png.h", "platform/picture"},
        {"jpeglib.h", "platform/picture"}, {"emscripten", "platform/web"}};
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
                if (target.rfind(lib.prefix, 0) == 0 && folder != lib.folder)
                    out.push_back(file + " includes <" + target + ">: only " + lib.folder + " may");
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
        "#include \"board/block.h\"\n"
        "  #  include \"screens/game_play.h\"\n";
    EXPECT_TRUE(Violations("tray/x.cpp", "tray", "#include \"board/block.h\"\n").empty());
    EXPECT_EQ(Violations("tray/x.cpp", "tray", text),
              std::vector<std::string>{
                  "tray/x.cpp includes screens/game_play.h: tray may not include screens"});
    EXPECT_EQ(
        Violations("platform/x.cpp", "platform", "#include \"platform/sdl/desktop.h\"\n").size(),
        1u);
    EXPECT_EQ(Violations("board/x.cpp", "board", "#include <SDL2/SDL.h>\n").size(), 1u);
    EXPECT_TRUE(
        Violations("platform/sdl/x.cpp", "platform/sdl", "#include <SDL2/SDL.h>\n").empty());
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
