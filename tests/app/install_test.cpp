// cmake --install into a fresh prefix: the files land where a desktop looks for them, pass the
// desktop's own validators, and the installed program runs on the art installed beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/services/store_settings.h"
#include "program_run.h"
#include "sqlite/test_dir.h"

namespace {
namespace fs = std::filesystem;

std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Width and height from a PNG's header; 0 x 0 for anything else.
std::pair<int, int> PngSize(const fs::path& file) {
    const std::string b = test::read_bytes(file);
    if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    const auto word = [&](std::size_t at) {
        int v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = v * 256 + static_cast<unsigned char>(b[at + i]);
        return v;
    };
    return {word(16), word(20)};
}

TEST(Install, TheInstalledGameIsADesktopApplicationAndRunsFromItsPrefix) {
    test::TestDir dir;
    const fs::path prefix = dir / "prefix";
    test::ProgramRun install = test::RunCommand("cmake --install '" TESS_BUILD_DIR "' --prefix " +
                                                Quoted(prefix) + " 2>&1");
    ASSERT_EQ(install.exit_code, 0) << install.out;

    const std::string id = tess::StoreSettings{}.applicationId;
    const fs::path share = prefix / "share";
    const fs::path entry = share / "applications" / (id + ".desktop");
    const fs::path metainfo = share / "metainfo" / (id + ".metainfo.xml");
    for (const fs::path& file :
         {prefix / "bin" / "tessaroo", share / "tessaroo/sprites/btn_play.png",
          share / "tessaroo/sprites/pop_stats.png", share / "tessaroo/fonts.conf", entry, metainfo})
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    for (int side : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        EXPECT_EQ(PngSize(share / "icons/hicolor" / size / "apps" / (id + ".png")),
                  std::make_pair(side, side))
            << size;
    }

    test::ProgramRun desktop = test::RunCommand("desktop-file-validate " + Quoted(entry) + " 2>&1");
    EXPECT_EQ(desktop.exit_code, 0) << desktop.out;
    EXPECT_EQ(desktop.out, "");
    test::ProgramRun appstream =
        test::RunCommand("appstreamcli validate --no-net " + Quoted(metainfo) + " 2>&1");
    EXPECT_EQ(appstream.exit_code, 0) << appstream.out;

    const std::string installed = Quoted(prefix / "bin" / "tessaroo");
    test::ProgramRun headless = test::RunCommand(installed + " --headless --frames 30 2>&1");
    EXPECT_EQ(headless.exit_code, 0) << headless.out;
    EXPECT_NE(headless.out.find("frames=30 "), std::string::npos) << headless.out;

    // The installed copy draws from its own share/tessaroo: a play button swapped there shows
    // on its home screen and not on the build tree's.
    fs::copy_file(share / "tessaroo/sprites/btn_home.png", share / "tessaroo/sprites/btn_play.png",
                  fs::copy_options::overwrite_existing);
    const auto shot = [&](const std::string& program, const fs::path& png) {
        return test::RunCommand("env -u TESSAROO_ASSET_DIR " + program + " --screenshot " +
                                Quoted(png) + " --scene home --seed 5 2>&1");
    };
    ASSERT_EQ(shot(installed, dir / "installed.png").exit_code, 0);
    ASSERT_EQ(shot(test::TessarooPath(), dir / "built.png").exit_code, 0);
    ASSERT_EQ(shot(installed, dir / "again.png").exit_code, 0);
    EXPECT_EQ(test::read_bytes(dir / "installed.png"), test::read_bytes(dir / "again.png"));
    EXPECT_NE(test::read_bytes(dir / "installed.png"), test::read_bytes(dir / "built.png"));

    // So does its font list: the scores in another face change the picture.
    {
        std::ofstream(share / "tessaroo/fonts.conf", std::ios::trunc)
            << "display = /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf\n";
    }
    ASSERT_EQ(shot(installed, dir / "refaced.png").exit_code, 0);
    EXPECT_NE(test::read_bytes(dir / "refaced.png"), test::read_bytes(dir / "installed.png"));
}

}  // namespace
