/*
 * Ties a scratch folder's lifetime to an object and moves whole files as raw bytes, so tests can
 * damage them and compare.
 */
#pragma once
// A fresh folder per test under the system temp folder, removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace test {

class TestDir {
  public:
    TestDir() {
        // Null outside a running test, so construct this only inside one.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A second TestDir alive in the same test gets the same path and wipes the first.
        std::string name = std::string("tess-") + info->test_suite_name() + "-" + info->name() +
                           "-" + std::to_string(getpid());
        // Parameterized test names contain slashes, which would nest folders.
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TestDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TestDir(const TestDir&) = delete;
    TestDir& operator=(const TestDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// A file that cannot be opened reads as empty.
inline std::string read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace test
