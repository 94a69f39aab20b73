// Which language the game speaks: the system's locale variables as POSIX ranks them, --lang over
// them, and a --lang the game does not speak refused before anything starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "program_run.h"
#include "sqlite/test_dir.h"

namespace tess {
namespace {

// The variables are passed as arguments, not set in the environment. The first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty decides alone: with LC_ALL "C" and LANG
// "ko_KR.UTF-8" the answer is English, with no fall through to Korean.
TEST(Language, TheSystemsLocaleVariablesPickIt) {
    const struct {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        Language want;
    } kCases[] = {
        {nullptr, nullptr, "ko_KR.UTF-8", Language::ko},
        {nullptr, nullptr, "ko_KR", Language::ko},
        {nullptr, nullptr, "ko", Language::ko},
        {nullptr, nullptr, "ko_KR.eucKR@euro", Language::ko},
        {nullptr, nullptr, "en_US.UTF-8", Language::en},
        {nullptr, nullptr, "C", Language::en},
        {nullptr, nullptr, "POSIX", Language::en},
        {nullptr, nullptr, "C.UTF-8", Language::en},
        {nullptr, nullptr, "fr_FR.UTF-8", Language::en},  // a language the game does not speak
        {nullptr, nullptr, "kok_IN", Language::en},       // Konkani is not Korean
        {nullptr, nullptr, nullptr, Language::en},
        {nullptr, nullptr, "", Language::en},
        {"C", nullptr, "ko_KR.UTF-8", Language::en},  // LC_ALL over everything
        {"ko_KR.UTF-8", "en_US.UTF-8", "en_US.UTF-8", Language::ko},
        {nullptr, "ko_KR.UTF-8", "en_US.UTF-8", Language::ko},  // LC_MESSAGES over LANG
        {nullptr, "C", "ko_KR.UTF-8", Language::en},
        {"", "", "ko_KR.UTF-8", Language::ko},  // set but empty counts as not set
    };
    for (const auto& c : kCases) {
        // A null pointer cannot be appended to a string, so an unset variable is spelled out; an
        // empty one shows as nothing after the equals sign.
        SCOPED_TRACE(std::string("LC_ALL=") + (c.lc_all ? c.lc_all : "(unset)") +
                     " LC_MESSAGES=" + (c.lc_messages ? c.lc_messages : "(unset)") +
                     " LANG=" + (c.lang ? c.lang : "(unset)"));
        EXPECT_EQ(SystemLanguage(c.lc_all, c.lc_messages, c.lang), c.want);
    }
    // The browser's language tags.
    EXPECT_EQ(LanguageOfLocale("ko-KR"), Language::ko);
    // Case is ignored for a locale, while --lang refuses the same "KO" below.
    EXPECT_EQ(LanguageOfLocale("KO"), Language::ko);
    EXPECT_EQ(LanguageOfLocale("en-GB"), Language::en);
}

// Builds an argv with the program's name in front. The insert comes before any pointer is taken,
// since it may move the strings argv points into.
std::optional<Options> Parse(std::vector<std::string> args, std::string& error) {
    args.insert(args.begin(), "tessaroo");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(Language, LangIsTakenByEveryRunAndOnlyForALanguageTheGameSpeaks) {
    // No mode at all, --headless and --screenshot, each with both codes: six parses.
    for (const std::vector<std::string>& run :
         {std::vector<std::string>{}, {"--headless"}, {"--screenshot", "x.png"}}) {
        for (const auto& [code, want] : {std::pair{"en", Language::en}, {"ko", Language::ko}}) {
            std::vector<std::string> args = run;
            args.insert(args.end(), {"--lang", code});
            std::string error;
            const auto o = Parse(args, error);
            ASSERT_TRUE(o) << error;
            EXPECT_EQ(o->lang, want);
        }
    }
    std::string error;
    // Left empty and not set to English, so "not asked" can be told from --lang en.
    EXPECT_FALSE(Parse({}, error)->lang) << "none given: the system's";
    for (const char* bad : {"fr", "KO", "ko_KR", ""}) {
        error.clear();
        EXPECT_FALSE(Parse({"--lang", bad}, error));
        EXPECT_EQ(error, std::string("--lang takes en or ko, not '") + bad + "'");
    }
    EXPECT_FALSE(Parse({"--lang"}, error));
    EXPECT_EQ(error, "--lang needs a value");
}

// The program end to end: the cloud save's toast says in which language the game runs.
struct LangRun {
    // `env` holds NAME=value words for the env command. `args` starts with a space because it is
    // glued to the end of the shared options.
    std::string env, args;
    std::string toast;
};

TEST(Language, TheProgramSpeaksTheLanguagePicked) {
    ::test::TestDir dir;
    // All runs share one data folder and one cloud folder, so later saves meet what earlier ones
    // left; only the toast is compared.
    const std::string run = " --headless --data-dir '" + (dir / "data").string() +
                            "' --cloud-dir '" + (dir / "cloud").string() + "' --cloud-save";
    const LangRun kRuns[] = {
        {"LANG=ko_KR.UTF-8", "", "게임 데이터를 저장했습니다."},
        {"LANG=en_US.UTF-8", "", "Game data save success."},
        {"LANG=C", "", "Game data save success."},
        {"LC_ALL=C LANG=ko_KR.UTF-8", "", "Game data save success."},
        {"LC_MESSAGES=ko_KR.UTF-8 LANG=C", "", "게임 데이터를 저장했습니다."},
        {"LANG=ko_KR.UTF-8", " --lang en", "Game data save success."},
        {"LANG=C", " --lang ko", "게임 데이터를 저장했습니다."},
    };
    for (const LangRun& r : kRuns) {
        SCOPED_TRACE(r.env + r.args);
        // Inherited locale variables are dropped first, so the developer's own language cannot
        // decide a row.
        const ::test::ProgramRun p =
            ::test::RunCommand("env -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE " + r.env + " " +
                               ::test::TessarooPath() + run + r.args + " 2>&1");
        EXPECT_EQ(p.exit_code, 0) << p.out;
        EXPECT_NE(p.out.find("toast=\"" + r.toast + "\""), std::string::npos) << p.out;
    }
    // The order of the redirections matters: standard error goes to the captured stream first,
    // then standard output alone is dropped, so `out` proves where the message was written.
    const ::test::ProgramRun bad =
        ::test::RunCommand(::test::TessarooPath() + " --headless --lang fr 2>&1 >/dev/null");
    EXPECT_EQ(bad.exit_code, 2);
    // Searching backwards from position 0 can match only at the start, so the message has to come
    // first.
    EXPECT_EQ(bad.out.rfind("tessaroo: --lang takes en or ko, not 'fr'\n", 0), 0u) << bad.out;
}

}  // namespace
}  // namespace tess
