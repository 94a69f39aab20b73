// Colour equality: within the engine's tolerance, summed over all four components.
#include <gtest/gtest.h>

#include "engine/math.h"

namespace {

TEST(ColorEquality, HoldsBelowTheToleranceOfTheSummedSquaredDifferences) {
    const eng::Color half{0.5f, 0.5f, 0.5f, 0.5f};
    const eng::Color fifth{0.2f, 0.2f, 0.2f, 0.2f};
    const eng::Color clear{0, 0, 0, 0};
    // The limit is 1e-10 on the sum of squares. Four steps of 0.49e-5 give 4 * 0.2401e-10, about
    // 0.96e-10, and count as equal; four of 0.51e-5 give about 1.04e-10 and do not. Near 0.5
    // floats lie about 6e-8 apart, so the step of 1e-5 rounds up slightly and lands over the
    // limit, not on it.
    const struct {
        const char* what;
        eng::Color p, q;
        bool equal;
    } cases[] = {
        {"the same colour", half, half, true},
        {"one component just inside", half, {0.5f + 0.99e-5f, 0.5f, 0.5f, 0.5f}, true},
        {"one component at 1e-5: squared, just over",
         half,
         {0.5f + 1e-5f, 0.5f, 0.5f, 0.5f},
         false},
        {"four small steps that add up to less",
         fifth,
         {0.2f + 0.49e-5f, 0.2f - 0.49e-5f, 0.2f + 0.49e-5f, 0.2f - 0.49e-5f},
         true},
        {"four small steps that add up to more",
         fifth,
         {0.2f + 0.51e-5f, 0.2f - 0.51e-5f, 0.2f + 0.51e-5f, 0.2f - 0.51e-5f},
         false},
        {"alpha counts like the others", clear, {0, 0, 0, 1.01e-5f}, false},
        {"transparent black and transparent white differ", clear, {1, 1, 1, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.p == c.q, c.equal);
        // Equality must not depend on which side a colour stands, and != must agree with ==.
        EXPECT_EQ(c.q == c.p, c.equal);
        EXPECT_EQ(c.p != c.q, !c.equal);
    }
}

}  // namespace
