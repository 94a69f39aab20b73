#pragma once
// The preference store: integers and texts by key, deleting a key, and waiting for the changes
// to be durable. Nothing more.
#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace eng {

class PrefStore {
  public:
    virtual ~PrefStore() = default;
    // An absent key (or one holding the other type) reads as the default.
    virtual int get_int(std::string_view key, int default_value = 0) = 0;
    virtual void set_int(std::string_view key, int value) = 0;
    virtual std::string get_string(std::string_view key, std::string_view default_value = {}) = 0;
    virtual void set_string(std::string_view key, std::string_view value) = 0;
    virtual void delete_key(std::string_view key) = 0;
    // Waits up to `limit` for every change made so far to survive a crash; true when they do.
    // What must not be lost before the next write elsewhere (a best before the game is counted)
    // asks for it; every other change reaches the disk moments later by itself.
    virtual bool flush(std::chrono::milliseconds limit) = 0;
};

// For tests and for runs that must not touch the disk.
class MemoryPrefStore final : public PrefStore {
  public:
    int get_int(std::string_view key, int default_value = 0) override;
    void set_int(std::string_view key, int value) override;
    std::string get_string(std::string_view key, std::string_view default_value = {}) override;
    void set_string(std::string_view key, std::string_view value) override;
    void delete_key(std::string_view key) override;
    bool flush(std::chrono::milliseconds) override { return true; }

    bool has(std::string_view key) const { return values_.find(key) != values_.end(); }
    int writes() const { return writes_; }

  private:
    std::map<std::string, std::variant<int, std::string>, std::less<>> values_;
    int writes_ = 0;
};

}  // namespace eng
