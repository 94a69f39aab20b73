/*
 * Runs the data folder resolver against temporary folders and a rewritten environment, then
 * follows the path it returns into file names and SQLite stores. The environment belongs to the
 * whole process, so a test that changes it first creates an EnvGuard, which restores it at the
 * end. The tables write paths with "@" for a temporary folder that exists only once a case is
 * running. An empty path means refusal, both from the resolver and from data_file.
 */
#include "host/files/data_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "host/sqlite/sqlite_prefs.h"
#include "host/sqlite/sqlite_profile.h"
#include "sqlite/test_dir.h"

namespace {
namespace fs = std::filesystem;

// The folder name is added only below a shared base such as XDG_DATA_HOME. A folder named
// outright, by argument or by this variable, is used as it stands: "@/xdg" becomes
// "@/xdg/tessaroo", but "@/env" stays "@/env".
const eng::DataDirSpec kGame{.app_folder = "tessaroo", .env_var = "TESSAROO_DATA_DIR"};

// Puts the variables the resolver reads back as they were.
class EnvGuard {
  public:
    // The values are copied because the pointer getenv returns may go stale at the next setenv. A
    // null is kept as nullopt, so a variable that was unset is unset again rather than left empty.
    EnvGuard() {
        for (const char* name : names_) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~EnvGuard() {
        for (std::size_t i = 0; i < std::size(names_); ++i)
            set(names_[i], saved_[i]);
    }
    // Keeps unset and empty apart, which the resolver treats differently: nullopt removes the
    // variable, while "" sets it to an empty string. The final 1 makes setenv replace an existing
    // value.
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

  private:
    // A test that sets another variable has to add it here, or the value will leak into the tests
    // that run after it. saved_ follows the same order, as the destructor pairs the two by index.
    static constexpr const char* names_[] = {"TESSAROO_DATA_DIR", "OTHERGAME_DATA_DIR",
                                             "XDG_DATA_HOME", "HOME"};
    std::vector<std::optional<std::string>> saved_;
};

TEST(DataDir, ResolutionOrder) {
    // "@" stands for the test folder; nullopt means unset.
    struct Case {
        const char* name;
        std::optional<std::string> cli, data_dir, xdg, home;
        std::string expected;
    };
    // The lower-ranked sources stay filled in while the one above is taken away, so each result
    // shows which source won and not merely which one was there.
    const Case cases[] = {
        {"--data-dir beats everything", "@/cli", "@/env", "@/xdg", "@/home", "@/cli"},
        {"TESSAROO_DATA_DIR beats XDG", {}, "@/env", "@/xdg", "@/home", "@/env"},
        {"XDG_DATA_HOME beats HOME", {}, {}, "@/xdg", "@/home", "@/xdg/tessaroo"},
        {"relative XDG_DATA_HOME is ignored",
         {},
         {},
         "rel/xdg",
         "@/home",
         "@/home/.local/share/tessaroo"},
        {"empty XDG_DATA_HOME is ignored", {}, {}, "", "@/home", "@/home/.local/share/tessaroo"},
        {"HOME alone", {}, {}, {}, "@/home", "@/home/.local/share/tessaroo"},
    };
    EnvGuard guard;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestDir dir;
        // Swaps the leading "@" for this case's folder, so "@/xdg" becomes that folder's path plus
        // "/xdg". Unset, empty and relative values such as "rel/xdg" pass through untouched, since
        // they are cases in themselves.
        auto at = [&](std::optional<std::string> v) {
            if (v && !v->empty() && (*v)[0] == '@') v = dir.path().string() + v->substr(1);
            return v;
        };
        EnvGuard::set("TESSAROO_DATA_DIR", at(c.data_dir));
        EnvGuard::set("XDG_DATA_HOME", at(c.xdg));
        EnvGuard::set("HOME", at(c.home));

        const fs::path resolved = eng::resolve_data_dir(kGame, at(c.cli));
        EXPECT_EQ(resolved, fs::path(*at(c.expected)));
        // Resolving also creates the folder: nothing in the test made it, parents included.
        EXPECT_TRUE(fs::is_directory(resolved));
    }
}

TEST(DataDir, TheGameNamesItsFolderAndVariable) {
    const eng::DataDirSpec other{.app_folder = "othergame", .env_var = "OTHERGAME_DATA_DIR"};
    EnvGuard guard;
    test::TestDir dir;
    EnvGuard::set("XDG_DATA_HOME", (dir / "xdg").string());
    // A decoy: this variable belongs to the other game, so with the spec above it must have no
    // effect on either result.
    EnvGuard::set("TESSAROO_DATA_DIR", (dir / "tess").string());
    EnvGuard::set("OTHERGAME_DATA_DIR", std::nullopt);
    eng::LogCapture log;
    EXPECT_EQ(eng::resolve_data_dir(other, std::nullopt), dir / "xdg" / "othergame");
    EnvGuard::set("OTHERGAME_DATA_DIR", (dir / "mine").string());
    EXPECT_EQ(eng::resolve_data_dir(other, std::nullopt), dir / "mine");
    EXPECT_TRUE(log.contains("from OTHERGAME_DATA_DIR"));
}

// A script's unset variable must not land a bot's scores in the player's own folder.
TEST(DataDir, AnEmptyNameIsRefusedNotReadAsTheDefault) {
    struct Case {
        const char* name;
        std::optional<std::string> cli, data_dir;
        const char* error;  // nullptr: usable
    };
    // An empty name counts as a mistake only where it would decide the result. In the third case
    // the argument wins, so the empty variable behind it does no harm.
    const Case cases[] = {
        {"empty --data-dir", "", "@/env", "--data-dir is empty"},
        {"empty TESSAROO_DATA_DIR", {}, "", "TESSAROO_DATA_DIR is set but empty"},
        {"--data-dir overrides an empty TESSAROO_DATA_DIR", "@/cli", "", nullptr},
        {"nothing named", {}, {}, nullptr},
    };
    EnvGuard guard;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestDir dir;
        auto at = [&](std::optional<std::string> v) {
            if (v && !v->empty() && (*v)[0] == '@') v = dir.path().string() + v->substr(1);
            return v;
        };
        EnvGuard::set("TESSAROO_DATA_DIR", at(c.data_dir));
        EnvGuard::set("XDG_DATA_HOME", {});
        // This folder is not created here, so finding it later would prove that the resolver had
        // fallen back to the default location.
        EnvGuard::set("HOME", (dir / "home").string());

        // The check is asked first and must give a reason that a caller can show. The resolver
        // then gets the same input and has to refuse it too, for callers that skip the check.
        const std::optional<std::string> error = eng::named_data_dir_error(kGame, at(c.cli));
        if (!c.error) {
            EXPECT_FALSE(error) << *error;
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(c.error), std::string::npos) << *error;
        eng::LogCapture log;
        const fs::path resolved = eng::resolve_data_dir(kGame, at(c.cli));
        EXPECT_EQ(resolved, fs::path());
        EXPECT_TRUE(log.has_warning("refusing an empty"));
        // Joining an empty folder with "prefs.db" would give a relative path, which the system
        // opens in the working folder. The refusal therefore has to carry through to the file
        // name.
        EXPECT_EQ(eng::data_file(resolved, "prefs.db"), fs::path()) << "not the working folder";
        EXPECT_FALSE(fs::exists(dir / "home")) << "the player's folder is left alone";
    }
}

TEST(DataDir, FolderThatCannotBeMadeIsReportedNotThrown) {
    test::TestDir dir;
    // A plain file stands where the parent folder should be, so creating "data" below it must fail
    // whatever rights the test runs with.
    test::write_bytes(dir / "plain", "x");
    const fs::path wanted = dir / "plain" / "data";
    eng::LogCapture log;
    // The wanted path comes back even though it could not be made, so the warning is what tells
    // this apart from success.
    EXPECT_EQ(eng::resolve_data_dir(kGame, wanted.string()), wanted);
    EXPECT_TRUE(log.has_warning(wanted.string()));
}

TEST(DataDir, DataFileKeepsNamesInsideTheFolder) {
    const fs::path dir = "/data/tessaroo";
    EXPECT_EQ(eng::data_file(dir, "prefs.db"), dir / "prefs.db");
    EXPECT_EQ(eng::data_file(dir, ".hidden"), dir / ".hidden");

    // Separators of both kinds are refused, and so is ".." anywhere, even in "x..y", which names
    // no parent. The last entry passes its length because a plain literal would end at the zero
    // byte and arrive as "a".
    const std::string refused[] = {"",     ".",    "..",   "../prefs.db", "a/b",
                                   "/etc", "a\\b", "x..y", "sub/..",      std::string("a\0b", 3)};
    for (const auto& name : refused) {
        SCOPED_TRACE(name);
        eng::LogCapture log;
        EXPECT_EQ(eng::data_file(dir, name), fs::path());
        EXPECT_TRUE(log.has_warning("refusing"));
    }
}

}  // namespace

// The folder's path is resolved once, so its stores can refuse any link on the way: a link
// planted where a store's file goes leads nowhere, while a folder named through a link works.
TEST(DataDir, StoresAreNeverOpenedThroughALinkPlantedInTheFolder) {
    test::TestDir dir;
    fs::create_directories(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "linked");
    eng::LogCapture log;
    const fs::path data = eng::resolve_data_dir(kGame, (dir / "linked").string());
    // The link in the folder's own path has been followed already, so the stores receive a path
    // with no link left in it.
    EXPECT_EQ(data, dir / "real");
    {
        // The block closes the store before it is opened again, so the 5000 read back below comes
        // from the file and not from an open connection.
        auto store = eng::SqlitePrefStore::open(eng::data_file(data, "prefs.db"));
        store->set_int("bestscore_classic", 5000);
    }
    EXPECT_EQ(eng::SqlitePrefStore::open(eng::data_file(data, "prefs.db"))
                  ->get_int("bestscore_classic", 0),
              5000);
    // The links point at files that do not exist yet. Opening a store through one would create its
    // target, so the absence of both targets at the end shows that no link was followed.
    for (const char* name : {"profile.db", "other.db"})
        fs::create_symlink(dir / ("elsewhere-" + std::string(name)), data / name);
    {
        auto store = eng::SqlitePrefStore::open(data / "other.db");
        // Both stores are written to as well as opened, in case a file would appear only with the
        // first write.
        store->set_int("bestscore_classic", 1);
        auto profile = eng::SqlitePlayerProfile::open(data / "profile.db");
        profile->add_score("classic", {.score = 10, .when = 1});
    }
    EXPECT_FALSE(fs::exists(dir / "elsewhere-profile.db"));
    EXPECT_FALSE(fs::exists(dir / "elsewhere-other.db"));
}
