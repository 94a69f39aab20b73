// Where the log's lines go: quiet keeps the warnings, silent keeps nothing, a capture records
// whatever either prints.
#include <gtest/gtest.h>

#include <string>

#include "engine/log.h"

namespace {

std::string Printed(void (*mode)()) {
    testing::internal::CaptureStderr();
    mode();
    eng::log_info("a plain line");
    eng::log_warning("a warning");
    eng::set_log_quiet(false);
    eng::set_log_silent(false);
    return testing::internal::GetCapturedStderr();
}

TEST(Log, QuietKeepsTheWarningsAndSilentKeepsNothing) {
    EXPECT_EQ(Printed([] {}), "a plain line\nwarning: a warning\n");
    EXPECT_EQ(Printed([] { eng::set_log_quiet(true); }), "warning: a warning\n");
    EXPECT_EQ(Printed([] { eng::set_log_silent(true); }), "");
}

TEST(Log, ACaptureRecordsEvenWhenSilent) {
    eng::set_log_silent(true);
    {
        eng::LogCapture log;
        eng::log_warning("still recorded");
        EXPECT_TRUE(log.has_warning("still recorded"));
    }
    eng::set_log_silent(false);
}

}  // namespace
