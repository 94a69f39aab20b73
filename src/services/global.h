#pragma once
// The process-wide services object: game services (sign-in, leaderboard, achievements).
#include <cstdint>

#include "services/singleton_component.h"

namespace tess {

class Global : public SingletonComponent<Global> {
  public:
    static constexpr const char* kTypeName = "Global";

    bool OpenAdFlag = false;

    void start() override;

    void ConneterGoogle();
    void RecordBoard(std::int64_t score);
    void RecordFirstAchievement();
    void RecordAchievement(int score);
};

}  // namespace tess
