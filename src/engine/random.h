#pragma once
// The engine's one random generator. Every uniform draw of the game goes through it, so a seed
// replays a whole session.
#include <cstdint>
#include <random>

namespace eng {

class Random {
  public:
    explicit Random(std::uint64_t seed = 0x7e55a200) : gen_(seed) {}
    void seed(std::uint64_t s) { gen_.seed(s); }
    // Integer in [min, max_exclusive); min when the range is empty.
    int range(int min, int max_exclusive) {
        if (max_exclusive <= min) return min;
        return std::uniform_int_distribution<int>(min, max_exclusive - 1)(gen_);
    }
    // Float in [min, max].
    float range(float min, float max) {
        if (max <= min) return min;
        return std::uniform_real_distribution<float>(min, max)(gen_);
    }
    std::mt19937_64& generator() { return gen_; }

  private:
    std::mt19937_64 gen_;
};

}  // namespace eng
