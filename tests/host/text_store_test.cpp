/*
 * Exercises two line-based text stores, one of typed preferences and one of scores, unlocks,
 * finished games and settings, through real files in a fresh temporary folder. Most tests write
 * through one store object, open a second on the same path and compare, since only the second
 * shows what reached the disk. Others plant hand-written bytes first and check what is read, how
 * many lines are passed over and which copy is kept under another name. The last test turns on
 * delayed writing, a process-wide switch that it must turn off again before it ends.
 */
#include "host/files/text_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/log.h"
#include "sqlite/test_dir.h"

namespace {
namespace fs = std::filesystem;
using test::read_bytes;
using test::write_bytes;

// Midnight UTC. Every open in these tests is handed this one moment instead of reading the clock.
const auto kNow = std::chrono::system_clock::from_time_t(1798070400);  // 2026-12-24

// Finds the kept copies by the ".broken-" in their names. Directory order is unspecified and the
// result may be empty, so callers assert a size of 1 before they use element 0.
std::vector<fs::path> set_aside(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".broken-") != std::string::npos)
            out.push_back(e.path());
    return out;
}

TEST(TextPrefStore, EveryKindOfValueSurvivesReopening) {
    test::TestDir dir;
    const fs::path file = dir / "prefs.txt";
    // Separators, escapes and an empty value are where a line format goes wrong.
    const std::string awkward = "a\tb\nc\\d\re\\n";
    {
        // The inner block destroys this store before the file is opened again, so the values
        // checked below can only come from disk.
        auto s = eng::TextPrefStore::open(file, kNow);
        s->set_int("best", 1234);
        s->set_int("neg", -7);
        s->set_string("doc", awkward);
        s->set_string("empty", "");
        s->set_string("key\twith\ntabs", "x");
        s->set_int("gone", 1);
        s->delete_key("gone");
        s->set_string("best_as_text", "1");
        EXPECT_TRUE(s->persistent());
    }
    // Capturing starts after the first store is gone, so the empty log asserted below speaks for
    // the reopening alone.
    eng::LogCapture log;
    auto s = eng::TextPrefStore::open(file, kNow);
    EXPECT_EQ(s->get_int("best"), 1234);
    EXPECT_EQ(s->get_int("neg"), -7);
    EXPECT_EQ(s->get_string("doc"), awkward);
    // A default that differs from "" tells a stored empty string from a missing key.
    EXPECT_EQ(s->get_string("empty", "default"), "");
    EXPECT_EQ(s->get_string("key\twith\ntabs"), "x");
    EXPECT_EQ(s->get_int("gone", 5), 5);
    EXPECT_EQ(s->get_int("best_as_text", 9), 9);  // the other type reads as the default
    EXPECT_EQ(s->lines_passed_over(), 0);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(set_aside(dir.path()).empty());
}

TEST(TextPrefStore, DamagedLinesArePassedOverAndTheFileKept) {
    test::TestDir dir;
    const fs::path file = dir / "prefs.txt";
    // Of the eight records only best and name are good. The six others each fail in their own way:
    // trailing letters in a number, a number beyond 32 bits, an unknown escape, an unknown type
    // letter, an empty key, and a last line with no newline.
    const std::string damaged =
        "tessaroo-prefs 1\n"
        "i\tbest\t900\n"
        "i\tbad_number\t12x\n"
        "i\ttoo_big\t99999999999\n"
        "s\tbad_escape\t\\q\n"
        "x\tunknown\t1\n"
        "i\t\t3\n"
        "s\tname\tAda\n"
        "i\tcut\t12";  // a write cut off before its newline
    write_bytes(file, damaged);
    eng::LogCapture log;
    auto s = eng::TextPrefStore::open(file, kNow);
    EXPECT_EQ(s->get_int("best"), 900);
    EXPECT_EQ(s->get_string("name"), "Ada");
    // "12" looks whole but could be the start of 1234, so the unfinished line must give the
    // default and not 12.
    EXPECT_EQ(s->get_int("cut", -1), -1);
    EXPECT_EQ(s->lines_passed_over(), 6);
    EXPECT_TRUE(log.has_warning("damaged line"));
    // The first write keeps the damaged file beside the new one, byte for byte.
    s->set_int("best", 950);
    const auto aside = set_aside(dir.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_bytes(aside[0]), damaged);
    // The rewritten file holds just the good records, so it opens with a count of 0 instead of 6.
    auto again = eng::TextPrefStore::open(file, kNow);
    EXPECT_EQ(again->get_int("best"), 950);
    EXPECT_EQ(again->get_string("name"), "Ada");
    EXPECT_EQ(again->lines_passed_over(), 0);
}

TEST(TextPrefStore, AFileOfAnotherKindIsSetAsideWhole) {
    // The length 18 is needed because the first text holds zero bytes: 15 letters, then three more
    // bytes. The second has another version number, and the third has the right header but no
    // newline to end it.
    for (const std::string& bytes :
         {std::string("SQLite format 3\0\x10\x00", 18),
          std::string("tessaroo-prefs 2\ni\tbest\t5\n"), std::string("tessaroo-prefs 1")}) {
        test::TestDir dir;
        const fs::path file = dir / "prefs.txt";
        write_bytes(file, bytes);
        eng::LogCapture log;
        auto s = eng::TextPrefStore::open(file, kNow);
        EXPECT_EQ(s->get_int("best", -1), -1);
        const auto aside = set_aside(dir.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(read_bytes(aside[0]), bytes);
        // Here the file has already moved away on opening, before any change is made, which leaves
        // the name free for the new store written below.
        EXPECT_FALSE(fs::exists(file));
        s->set_int("best", 3);
        EXPECT_EQ(eng::TextPrefStore::open(file, kNow)->get_int("best"), 3);
    }
}

TEST(TextPrefStore, AnUnwritablePlaceKeepsChangesInMemory) {
    test::TestDir dir;
    // A file where the folder should be: no write can succeed there, whoever runs the test.
    write_bytes(dir / "plain", "x");
    eng::LogCapture log;
    auto s = eng::TextPrefStore::open(dir / "plain" / "prefs.txt", kNow);
    s->set_int("best", 10);
    s->set_int("best", 11);
    EXPECT_EQ(s->get_int("best"), 11);
    EXPECT_FALSE(s->persistent());
    // Two changes fail to reach the disk, yet the warning comes once per store and not once per
    // change.
    EXPECT_EQ(log.count("last until exit"), 1);
}

TEST(TextPlayerProfile, ScoresUnlocksAndGamesSurviveReopening) {
    test::TestDir dir;
    const fs::path file = dir / "profile.txt";
    {
        auto p = eng::TextPlayerProfile::open(file, kNow);
        p->add_score("classic", {.score = 300, .when = 1000});
        p->add_score("classic", {.score = 500, .when = 2000});
        p->add_score("other", {.score = 1, .when = 3000});
        EXPECT_TRUE(p->unlock("first_line", 1500));
        // The second unlock reports false and must leave the date alone: 1500 is expected after
        // reopening, not 9999.
        EXPECT_FALSE(p->unlock("first_line", 9999));
        p->add_game({.mode = "classic",
                     .score = 500,
                     .moves = 40,
                     .lines = 6,
                     .most_lines = 2,
                     .when = 2000});
        eng::LogCapture log;
        p->add_game({.mode = "classic", .score = -1, .when = 2100});  // refused
        EXPECT_TRUE(log.has_warning("finished game"));
    }
    auto p = eng::TextPlayerProfile::open(file, kNow);
    const auto best = p->best_scores("classic", 10);
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best[0].score, 500);
    // The best score comes first, so the 300 made at time 1000 is second although it was added
    // first.
    EXPECT_EQ(best[1].when, 1000);
    const auto unlocked = p->unlocked();
    ASSERT_EQ(unlocked.size(), 1u);
    EXPECT_EQ(unlocked[0].when, 1500);
    const auto stats = p->statistics();
    EXPECT_EQ(stats.all.games, 1);
    EXPECT_EQ(stats.all.best_score, 500);
    EXPECT_EQ(stats.by_mode.at("classic").lines, 6);
    EXPECT_EQ(p->lines_passed_over(), 0);
}

TEST(TextPlayerProfile, AGameIsCountedOnceByItsNameAcrossReopening) {
    test::TestDir dir;
    const fs::path file = dir / "profile.txt";
    const eng::FinishedGame named{.mode = "classic", .id = "g1a2b-0000beef", .score = 300};
    // The temporary store is destroyed at the end of this statement, so the next open learns of
    // the game from the file.
    eng::TextPlayerProfile::open(file, kNow)->add_game(named);
    auto p = eng::TextPlayerProfile::open(file, kNow);
    EXPECT_TRUE(p->counted(named.id));
    p->add_game(named);
    // With no id there is nothing to match, so this game counts: one named plus one unnamed gives
    // 2, and adding the named one again changes nothing.
    p->add_game({.mode = "classic", .score = 5});
    EXPECT_EQ(p->statistics().all.games, 2);
    EXPECT_EQ(eng::TextPlayerProfile::open(file, kNow)->statistics().all.games, 2);
    EXPECT_EQ(p->lines_passed_over(), 0);
}

TEST(TextPlayerProfile, RecordsNoGameCouldWriteArePassedOver) {
    test::TestDir dir;
    const fs::path file = dir / "profile.txt";
    // Four lines are passed over: the id with a space and "!", the time that is too large, the
    // game with 9 lines at once out of 4, and the game cut short after its score. The repeated
    // unlock is well formed and is not among them.
    const std::string damaged =
        "tessaroo-profile 1\n"
        "score\tclassic\t700\t1000\n"
        "score\tbad id!\t5\t1000\n"
        "score\tclassic\t5\t99999999999999\n"
        "unlock\tfirst_line\t1200\n"
        "unlock\tfirst_line\t1300\n"            // a later date for the same one keeps the first
        "game\tclassic\t700\t30\t4\t9\t1000\n"  // more at once than in all
        "game\tclassic\t700\t30\t4\t2\t1000\n"
        "game\tclassic\t700\n";
    write_bytes(file, damaged);
    eng::LogCapture log;
    auto p = eng::TextPlayerProfile::open(file, kNow);
    EXPECT_EQ(p->best_scores("classic", 5).size(), 1u);
    ASSERT_EQ(p->unlocked().size(), 1u);
    EXPECT_EQ(p->unlocked()[0].when, 1200);
    EXPECT_EQ(p->statistics().all.games, 1);
    EXPECT_EQ(p->lines_passed_over(), 4);
    p->add_score("classic", {.score = 800, .when = 5000});
    const auto aside = set_aside(dir.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_bytes(aside[0]), damaged);
    auto again = eng::TextPlayerProfile::open(file, kNow);
    // The 700 read from the damaged file and the new 800 both survive the rewrite.
    EXPECT_EQ(again->best_scores("classic", 5).size(), 2u);
    EXPECT_EQ(again->statistics().all.games, 1);
}

TEST(TextPlayerProfile, SettingsSurviveReopeningBesideTheRecordsAndTheLastOneWins) {
    test::TestDir dir;
    const fs::path file = dir / "profile.txt";
    {
        auto p = eng::TextPlayerProfile::open(file, kNow);
        p->add_score("classic", {.score = 300, .when = 1000});
        p->set_setting("theme", "dark");
        p->set_setting("note", "back\\slash");  // escaped, like every text the stores write
        p->add_score("classic", {.score = 400, .when = 2000});
        p->set_setting("theme", "light");
        eng::LogCapture log;
        // The explicit length 4 keeps the zero byte in the value; without it the string would end
        // at "nul" and be accepted. The refusal leaves "light" in place.
        p->set_setting("theme", std::string("nul\0", 4));
        EXPECT_TRUE(log.has_warning("not kept"));
    }
    const std::string bytes = read_bytes(file);
    EXPECT_EQ(bytes.find("setting\ttheme\tdark"), std::string::npos) << "one line a setting";
    auto p = eng::TextPlayerProfile::open(file, kNow);
    EXPECT_EQ(p->setting("theme"), "light");
    EXPECT_EQ(p->setting("note"), "back\\slash");
    EXPECT_EQ(p->best_scores("classic", 10).size(), 2u);
    EXPECT_EQ(p->lines_passed_over(), 0);

    // Damaged settings are passed over; of two for one key the later counts.
    write_bytes(file,
                "tessaroo-profile 1\n"
                "setting\ttheme\tdark\n"
                "setting\tbad key!\tdark\n"
                "setting\ttheme\n"
                "setting\tbell\t\x07\n"
                "setting\ttheme\tlight\n");
    eng::LogCapture log;
    auto damaged = eng::TextPlayerProfile::open(file, kNow);
    // The three are the key with a space, the line with no value and the value holding a control
    // character. The earlier "dark" is valid and merely replaced, so it is not counted.
    EXPECT_EQ(damaged->lines_passed_over(), 3);
    EXPECT_EQ(damaged->setting("theme"), "light");
    EXPECT_EQ(damaged->setting("bell"), "");
}

}  // namespace

// The page writes its stores at its storage sync, not in the frame that changed them: a burst of
// changes asks once, waits, and lands as one write of the latest values; a store that goes away
// writes what waits for it; writing at once again writes what waited first.
TEST(PutOffTextWrites, ABurstWaitsForTheFlushAndLandsOnceWithTheLatestValues) {
    test::TestDir dir;
    const fs::path prefs = dir / "prefs.txt", profile = dir / "profile.txt";
    int asked = 0;
    // The callback holds a reference to the local counter, so it must be removed before this test
    // returns.
    eng::put_off_text_writes([&] { ++asked; });
    auto s = eng::TextPrefStore::open(prefs, kNow);
    auto p = eng::TextPlayerProfile::open(profile, kNow);
    s->set_int("best", 10);
    s->set_int("best", 20);
    p->add_score("classic", {.score = 20, .when = 1798070400});
    s->set_string("theme", "dark");
    // Four changes over two stores ask once: the waiting burst is shared, not kept per store.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(fs::exists(prefs));
    EXPECT_FALSE(fs::exists(profile));

    eng::write_put_off_files();
    EXPECT_EQ(eng::TextPrefStore::open(prefs, kNow)->get_int("best"), 20);
    EXPECT_EQ(eng::TextPrefStore::open(prefs, kNow)->get_string("theme"), "dark");
    EXPECT_EQ(eng::TextPlayerProfile::open(profile, kNow)->best_scores("classic", 1).size(), 1u);
    // The next change is a new burst.
    s->set_int("best", 30);
    EXPECT_EQ(asked, 2);
    // A fresh store sees the flushed 20 while s already holds 30 in memory.
    EXPECT_EQ(eng::TextPrefStore::open(prefs, kNow)->get_int("best"), 20);

    // Gone before the flush: its write is not lost.
    s.reset();
    EXPECT_EQ(eng::TextPrefStore::open(prefs, kNow)->get_int("best"), 30);
    eng::write_put_off_files();  // nothing waits: nothing happens

    p->set_setting("wood", "dark");
    // Passing nullptr ends the delay and also writes what is waiting, so the setting made just
    // above is on disk by the next line.
    eng::put_off_text_writes(nullptr);
    EXPECT_EQ(eng::TextPlayerProfile::open(profile, kNow)->setting("wood"), "dark");
    p->set_setting("wood", "light");  // at once again
    EXPECT_EQ(eng::TextPlayerProfile::open(profile, kNow)->setting("wood"), "light");
    // The third request came from the first "wood" change; the one written at once asked for
    // nothing.
    EXPECT_EQ(asked, 3);
}
