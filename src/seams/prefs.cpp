/*
 * Holds preferences in memory, each key mapped to either an int or a text, and counts the calls
 * that write. A getter returns the stored value only when it has the type asked for; a setter
 * replaces whatever the key held, type included.
 */
#include "seams/prefs.h"

namespace eng {

int MemoryPrefStore::get_int(std::string_view key, int default_value) {
    auto it = values_.find(key);
    if (it == values_.end()) return default_value;
    if (const int* v = std::get_if<int>(&it->second)) return *v;
    return default_value;
}

void MemoryPrefStore::set_int(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), value);
    ++writes_;
}

std::string MemoryPrefStore::get_string(std::string_view key, std::string_view default_value) {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(default_value);
    if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(default_value);
}

void MemoryPrefStore::set_string(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), std::string(value));
    ++writes_;
}

void MemoryPrefStore::delete_key(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
    // Counted even when the key was absent, as writes_ counts calls, not changes.
    ++writes_;
}

}  // namespace eng
