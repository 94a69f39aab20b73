// The font list beside the art: what it may change, what it may not, and that the one shipped
// says what the program would use without it.
#include "host/sdl/font_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/game_settings.h"
#include "engine/log.h"
#include "sqlite/test_dir.h"

namespace {

// The first face has two files, so a change in their order shows; the second is never named in the
// font lists written below, so it shows what an unmentioned face keeps.
const eng::FontTable kDefaults = {{.id = 0, .label = "display", .files = {"/a.otf", "/b.ttf"}},
                                  {.id = 1, .label = "Korean", .files = {"/k.ttf"}}};

TEST(FontConfig, GivenFilesComeFirstAndTheProgramsOwnStayBehind) {
    eng::LogCapture log;
    // The text mixes a comment, a blank line, both kinds of line ending, a capitalised label and
    // stray spaces. Its two display lines add up in order, /opt/x.otf then /b.ttf; of the defaults
    // only /a.otf follows, because /b.ttf is already listed.
    const eng::FontTable t = eng::apply_font_config(
        kDefaults, "# faces\r\n\n  DISPLAY =  /opt/x.otf \r\ndisplay=/b.ttf\n", "fonts.conf");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].files, (std::vector<std::string>{"/opt/x.otf", "/b.ttf", "/a.otf"}));
    EXPECT_EQ(t[0].id, 0);
    EXPECT_EQ(t[1].files, kDefaults[1].files) << "a face the file leaves out keeps its list";
    EXPECT_FALSE(log.has_warning("passed over"));
}

TEST(FontConfig, LinesItCannotUseAreLoggedWithTheirNumberAndPassedOver) {
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {"display /x.otf", "no '='"},
        {"serif = /x.otf", "no face is called 'serif' (there are display, Korean)"},
        {"display = fonts/x.otf", "not an absolute path"},
        {"display =", "no file named"},
        {"display = /x\x01.otf", "control characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        eng::LogCapture log;
        const eng::FontTable t =
            eng::apply_font_config(kDefaults, std::string("# one\n") + c.line + "\n", "fonts.conf");
        EXPECT_EQ(t[0].files, kDefaults[0].files);
        EXPECT_TRUE(log.has_warning(std::string("fonts.conf line 2: ") + c.why)) << c.why;
    }
}

TEST(FontConfig, NoFileIsQuietAndAnOversizedOneFallsBackWithALine) {
    test::TestDir dir;
    eng::LogCapture log;
    // A missing file is a normal case: the defaults come back and nothing is logged.
    EXPECT_EQ(eng::load_font_config(kDefaults, dir / "fonts.conf")[0].files, kDefaults[0].files);
    EXPECT_FALSE(log.has_warning("Font list"));
    {
        // The inner scope closes the stream, so the text is on disk before it is loaded.
        std::ofstream out(dir / "fonts.conf");
        // The first line is valid on purpose. The file is 17 bytes over the limit, and if its
        // beginning were still used, /x.otf would head the list instead of the defaults.
        out << "display = /x.otf\n" << std::string(eng::kMaxFontConfigBytes, '#');
    }
    EXPECT_EQ(eng::load_font_config(kDefaults, dir / "fonts.conf")[0].files, kDefaults[0].files);
    EXPECT_TRUE(log.has_warning("fonts.conf is larger than the " +
                                std::to_string(eng::kMaxFontConfigBytes) + " bytes it may be"));
}

TEST(FontConfig, TheShippedListSaysWhatTheProgramUsesWithoutIt) {
    eng::LogCapture log;
    const eng::FontTable shipped = eng::load_font_config(
        tess::GameFonts(), std::filesystem::path(TESS_ASSET_DIR) / "fonts.conf");
    const eng::FontTable built_in = tess::GameFonts();
    ASSERT_EQ(shipped.size(), built_in.size());
    for (std::size_t i = 0; i < shipped.size(); ++i)
        EXPECT_EQ(shipped[i].files, built_in[i].files) << shipped[i].label;
    // A rejected line also leaves the defaults in place, so equal lists alone would not show that
    // the shipped lines were accepted.
    EXPECT_FALSE(log.has_warning("passed over"));
}

}  // namespace
