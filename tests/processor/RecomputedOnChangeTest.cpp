/*
 * Drives RecomputedOnChange with lambdas that count their own calls, so a test sees both the value
 * returned and whether it was computed afresh. Only the latest arguments are expected to be
 * remembered.
 */
#include "processor/RecomputedOnChange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace wavelith;

// The processor reuses a conversion only for the very same bits: values that compare equal but
// convert differently (the two zeros), and NaN, which equals nothing, must not fool it.
TEST (RecomputedOnChange, GivesWhatTheFunctionGivesForEveryArgument)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const double sequence[] { 2.0, 2.0, 0.0, -0.0, -0.0, 0.0, nan, nan, 2.0, -1.0e-300, -1.0e-300 };
    // Running totals, not calls per step: 0.0 at index 5 raises the count to 4 because -0.0 came
    // between, while the repeated NaN at index 7 leaves it at 5.
    const int expectedCalls[] { 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7 };

    int calls = 0;
    const auto reciprocal = [&calls] (double x) { ++calls; return 1.0 / x; };
    RecomputedOnChange<1> conversion;

    for (size_t i = 0; i < std::size (sequence); ++i)
    {
        const auto got = conversion.get (reciprocal, { sequence[i] });
        const auto expected = 1.0 / sequence[i];
        // Bytes are compared because a NaN result would fail an == check even against itself.
        EXPECT_EQ (std::memcmp (&got, &expected, sizeof (got)), 0) << "call " << i << ": " << got << " for " << expected;
        EXPECT_EQ (calls, expectedCalls[i]) << "call " << i;
    }
}

TEST (RecomputedOnChange, AnyOneArgumentChangingRecomputes)
{
    int calls = 0;
    const auto product = [&calls] (double a, double b, double c) { ++calls; return a * b * c; };
    RecomputedOnChange<3> conversion;

    EXPECT_EQ (conversion.get (product, { 1.0, 2.0, 3.0 }), 6.0);
    EXPECT_EQ (conversion.get (product, { 1.0, 2.0, 3.0 }), 6.0);
    EXPECT_EQ (calls, 1);
    // From here one argument changes per call, last to first, so the total becomes 1 + 3 = 4.
    EXPECT_EQ (conversion.get (product, { 1.0, 2.0, 4.0 }), 8.0);
    EXPECT_EQ (conversion.get (product, { 1.0, 5.0, 4.0 }), 20.0);
    EXPECT_EQ (conversion.get (product, { 3.0, 5.0, 4.0 }), 60.0);
    EXPECT_EQ (calls, 4);
}
