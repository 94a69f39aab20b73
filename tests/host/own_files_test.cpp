// The files the game keeps and the files it is pointed at, on the real file system: a name that
// someone else may have planted something at is never written through, the temporary folder is
// used only in a part that is the player's alone, and a file read by a name from outside is a
// plain file of a bounded size, found out without waiting on it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/log.h"
#include "host/files/data_dir.h"
#include "host/files/read_file.h"
#include "sqlite/test_dir.h"

namespace {
namespace fs = std::filesystem;

std::string Text(const eng::LogCapture& log) {
    std::string all;
    for (const auto& line : log.lines())
        all += line.text + "\n";
    return all;
}

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Another user's link, hard link or FIFO where the lock file goes: the file it leads to keeps
// every byte, and the game is not held up.
TEST(DataDirLock, WhatIsPlantedAtItsNameIsNeverWrittenThrough) {
    const struct {
        const char* name;
        void (*plant)(const fs::path& at, const fs::path& victim);
    } cases[] = {
        {"a symbolic link",
         [](const fs::path& at, const fs::path& v) { fs::create_symlink(v, at); }},
        {"a hard link", [](const fs::path& at, const fs::path& v) { fs::create_hard_link(v, at); }},
        {"a FIFO",
         [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestDir dir;
        const fs::path data = dir / "data", victim = dir / "profile.db";
        fs::create_directories(data);
        test::write_bytes(victim, "the player's own scores, forty bytes long");
        c.plant(data / "tessaroo.lock", victim);
        eng::LogCapture log;
        {
            const eng::DataDirLock lock(data, "tessaroo.lock");
            EXPECT_FALSE(lock.taken());
        }
        EXPECT_EQ(test::read_bytes(victim), "the player's own scores, forty bytes long");
    }
}

TEST(DataDirLock, NoFolderLocksNothingAndMakesNoFileHere) {
    test::TestDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    {
        const eng::DataDirLock lock({}, "tessaroo.lock");
        EXPECT_FALSE(lock.taken());
    }
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// With no home known, the folder is <temp>/tessaroo-<uid>: made 0700, and used only when it is
// a real folder of this user's and no one else's.
TEST(PrivateTempDir, MadeForThisUserAloneAndRefusedWhenItIsNot) {
    const std::string own = "tessaroo-" + std::to_string(::geteuid());
    const struct {
        const char* name;
        void (*before)(const fs::path& dir);  // what is at the name already
        bool used;
        const char* says;  // in the warning; nullptr: none
    } cases[] = {
        {"none yet: made 0700", [](const fs::path&) {}, true, nullptr},
        {"ours, open to all: closed to them",
         [](const fs::path& d) {
             fs::create_directory(d);
             fs::permissions(d, fs::perms::all);
         },
         true, "was open to others; closed to them"},
        {"a link to a folder of ours",
         [](const fs::path& d) {
             fs::create_directory(d.string() + "-real");
             fs::permissions(d.string() + "-real", fs::perms::owner_all);
             fs::create_directory_symlink(d.string() + "-real", d);
         },
         false, "symbolic link"},
        {"a file", [](const fs::path& d) { test::write_bytes(d, "x"); }, false, "not a folder"},
        {"another user's",
         [](const fs::path& d) {
             fs::create_directory(d);
             fs::permissions(d, fs::perms::owner_all);
             ASSERT_EQ(::chown(d.c_str(), 65534, 65534), 0);
         },
         false, "belongs to user 65534"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "another user's" && ::geteuid() != 0) {
            // Only root can give a folder away; the open one above stands in for it.
            continue;
        }
        test::TestDir temp;
        const fs::path dir = temp / own;
        c.before(dir);
        eng::LogCapture log;
        const fs::path got = eng::private_temp_dir(temp.path(), "tessaroo");
        if (c.used) {
            EXPECT_EQ(got, dir);
            EXPECT_TRUE(fs::is_directory(dir));
            EXPECT_EQ(ModeOf(dir), 0700u);
        } else {
            EXPECT_TRUE(got.empty()) << got;
            EXPECT_TRUE(log.contains("refusing " + dir.string())) << Text(log);
            EXPECT_TRUE(log.contains("--data-dir")) << Text(log);
        }
        if (c.says) {
            EXPECT_TRUE(log.contains(c.says)) << Text(log);
        }
        if (std::string(c.name) == "another user's") {
            EXPECT_EQ(ModeOf(dir), 0700u) << "someone else's folder is left as it was";
        }
    }
}

TEST(ReadRegularFile, OnlyAPlainFileOfBoundedSizeIsRead) {
    test::TestDir dir;
    test::write_bytes(dir / "ten", "0123456789");
    test::write_bytes(dir / "eleven", "0123456789A");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "ten", dir / "link");
    using P = eng::FileRead::Problem;
    const struct {
        std::string path;
        eng::ReadLimits limits;
        P problem;
        const char* says;
    } cases[] = {
        {(dir / "ten").string(), {.max_bytes = 10}, P::none, ""},
        {(dir / "eleven").string(), {.max_bytes = 10}, P::too_large, "larger than the 10 bytes"},
        {(dir / "none").string(), {.max_bytes = 10}, P::missing, "is missing"},
        {(dir / "folder").string(), {.max_bytes = 10}, P::not_regular, "is a folder, not a file"},
        {(dir / "fifo").string(), {.max_bytes = 10}, P::not_regular, "is a FIFO, not a file"},
        {"/dev/zero", {.max_bytes = 10}, P::not_regular, "is a device, not a file"},
        {(dir / "link").string(), {.max_bytes = 10}, P::none, ""},
        {(dir / "link").string(),
         {.max_bytes = 10, .follow_links = false},
         P::not_regular,
         "is a symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const eng::FileRead read = eng::read_regular_file(c.path, c.limits);
        EXPECT_EQ(read.problem, c.problem) << read.error;
        EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
        EXPECT_EQ(read.bytes, c.problem == P::none ? "0123456789" : "");
        EXPECT_EQ(eng::check_regular_file(c.path, c.limits).problem, c.problem);
        EXPECT_TRUE(eng::check_regular_file(c.path, c.limits).bytes.empty());
    }
}

}  // namespace
