// Every text of the table can be drawn: the face the font list gives each language has a glyph
// for every character of that language's column.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "app/game_settings.h"
#include "engine/log.h"
#include "game/text/texts.h"
#include "host/sdl/font_config.h"

namespace {

// The first file of the face that opens, as the renderer takes it.
TTF_Font* OpenFace(const eng::FontTable& table, eng::FontId id, std::string& path) {
    for (const eng::FontFace& face : table)
        if (face.id == id)
            for (const std::string& file : face.files)
                if (TTF_Font* f = TTF_OpenFont(file.c_str(), 24)) {
                    path = file;
                    return f;
                }
    return nullptr;
}

TEST(Glyphs, TheConfiguredFacesDrawEveryCharacterOfTheirColumn) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    eng::LogCapture log;
    const eng::FontTable table = eng::load_font_config(
        tess::GameFonts(), std::filesystem::path(TESS_ASSET_DIR) / "fonts.conf");
    std::string korean_path, display_path;
    TTF_Font* korean = OpenFace(table, tess::kKoreanFont, korean_path);
    TTF_Font* display = OpenFace(table, tess::kDisplayFont, display_path);
    ASSERT_NE(korean, nullptr) << "no file of the Korean face opens";
    ASSERT_NE(display, nullptr) << "no file of the display face opens";
    EXPECT_NE(korean_path.find("NanumGothic"), std::string::npos) << korean_path;

    for (const tess::TextRow& row : tess::TextTable()) {
        // The page's own lines are drawn by the browser, before the game runs.
        if (row.key == tess::T::page_loading || row.key == tess::T::page_stopped) continue;
        for (const auto& [text, face, path] :
             {std::tuple{row.ko, korean, korean_path}, {row.en, display, display_path}}) {
            for (const char32_t c : tess::CodePoints(text)) {
                if (c == ' ') continue;
                EXPECT_TRUE(TTF_GlyphIsProvided32(face, c))
                    << path << " has no glyph U+" << std::hex << static_cast<unsigned>(c)
                    << " for \"" << text << "\"";
            }
        }
    }
    TTF_CloseFont(korean);
    TTF_CloseFont(display);
    TTF_Quit();
}

}  // namespace
