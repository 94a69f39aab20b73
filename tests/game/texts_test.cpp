// The game's texts: one table, a column per language, the game's own messages as they always
// were, and the scene's language picking the column.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "game/records/game_context.h"
#include "game/text/texts.h"
#include "program_run.h"

namespace tess {
namespace {

// The {n} places of a pattern.
std::set<char> Places(std::string_view s) {
    std::set<char> out;
    for (std::size_t i = 0; i + 2 < s.size(); ++i)
        if (s[i] == '{' && s[i + 2] == '}') out.insert(s[i + 1]);
    return out;
}

TEST(Texts, EveryKeyHasBothColumnsWithTheSamePlaces) {
    ASSERT_EQ(TextTable().size(), static_cast<std::size_t>(kTextCount));
    for (const TextRow& row : TextTable()) {
        SCOPED_TRACE(std::string(row.en));
        EXPECT_FALSE(row.en.empty());
        EXPECT_FALSE(row.ko.empty());
        EXPECT_FALSE(HasHangul(row.en)) << "the English column is in English";
        EXPECT_TRUE(HasHangul(row.ko)) << "the Korean column is in Korean";
        EXPECT_EQ(Places(row.en), Places(row.ko)) << row.ko;
    }
}

// The game's messages stand exactly as they have always been written, each in its own language.
TEST(Texts, TheGamesOwnMessagesStandVerbatimInTheirLanguage) {
    const struct {
        T key;
        Language original;
        std::string_view text;
    } kOriginals[] = {
        {T::ad_watched, Language::ko, "광고 시청 완료!"},
        {T::ad_not_loaded, Language::ko, "광고를 불러올 수 없습니다."},
        {T::ad_cancelled, Language::ko, "광고 시청 취소."},
        {T::check_network, Language::ko, "네트워크 연결을 확인하세요.`"},
        {T::unconnected, Language::en, "Unconnected to the network."},
        {T::save_open_fail, Language::en, "Save data loading fail."},
        {T::save_success, Language::en, "Game data save success."},
        {T::save_failure, Language::en, "Game data save failure."},
        {T::load_success, Language::en, "Game data load success."},
        {T::load_failure, Language::en, "Game data load failure."},
        {T::select_saved_game, Language::en, "Select saved game"},
        {T::no_saved_score, Language::en, "NONE"},
    };
    for (const auto& o : kOriginals)
        EXPECT_EQ(Text(o.key, o.original), o.text);
    EXPECT_EQ(Fill(Text(T::saved_game_at, Language::en), {"05/03/25 10:00:00"}),
              "Saved game at 05/03/25 10:00:00");
}

TEST(Texts, FillPutsTheValuesInTheirPlaces) {
    EXPECT_EQ(Fill("{1}개 중 {0}개 달성", {"3", "18"}), "18개 중 3개 달성");
    EXPECT_EQ(Fill("{0}: {1}, best {2}", {"Classic", "4 games", "120"}),
              "Classic: 4 games, best 120");
    EXPECT_EQ(Fill("no places", {"x"}), "no places");
    EXPECT_EQ(Fill("{0} and {3}", {"a"}), "a and {3}") << "a place with no value stays";
    EXPECT_EQ(Fill("{", {"a"}), "{");
}

TEST(Texts, TheScenesLanguagePicksTheColumnAndTheFace) {
    eng::Engine engine;
    GameContext::current().language = Language::ko;
    EXPECT_EQ(Text(T::saving), "저장 중...");
    EXPECT_EQ(FontFor(Text(T::saving)), kKoreanFont);
    eng::Engine other;  // a scene of its own starts in English
    EXPECT_EQ(Text(T::saving), "Saving...");
    EXPECT_EQ(FontFor(Text(T::saving)), kDisplayFont);
    EXPECT_EQ(FontFor("1860  (2026-11-30)"), kDisplayFont) << "numbers keep the display face";
}

// The page's fonts are cut to the characters the subset script reads out of this table: it must
// read every one, escapes and all.
TEST(Texts, ThePagesFontSubsetTakesEveryCharacterOfTheTable) {
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
    const std::string src = TESS_SOURCE_DIR;
    const ::test::ProgramRun run = ::test::RunCommand(
        "/usr/bin/python3 -c 'import sys; sys.path.insert(0, \"" + src +
        "/../web\"); import subset_fonts; sys.stdout.write(subset_fonts.characters(\"" + src +
        "/game/text/texts.cpp\"))'");
    ASSERT_EQ(run.exit_code, 0) << run.out;
    const std::u32string kept = CodePoints(run.out);
    for (const TextRow& row : TextTable())
        for (const std::string_view text : {row.en, row.ko})
            for (const char32_t c : CodePoints(text))
                EXPECT_NE(kept.find(c), std::u32string::npos)
                    << "U+" << std::hex << static_cast<unsigned>(c) << " of \"" << text << "\"";
}

}  // namespace
}  // namespace tess
