/*
 * Checks the design of halfband filter coefficients from an attenuation in dB and a transition
 * width. A table with one row per cascade stage supplies the transitions, expected counts and
 * tolerances. The double results are compared with a second evaluation in long double, and the
 * counts with those the cascade's types are built for. Two known values and a set of out-of-range
 * inputs complete the checks.
 */
#include "polyrate/iir/HalfbandDesign.h"
#include "polyrate/iir/IirCascadeBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using polyrate::countHalfbandCoefficients;
using polyrate::designHalfbandCoefficients;

namespace
{
//==============================================================================
// The same formulas once more, in long double and with pow() for the powers of q, so that a
// slip in the double code (a sign, a term, the squaring) shows as a difference.

std::vector<long double> designInLongDouble (long double attenuation, long double transition)
{
    const auto pi = 3.141592653589793238462643383279502884L;
    // Maps the transition to k: a transition of 0 gives 1 and 0.5 gives 0. Stage 1 (0.0443) has k
    // of about 0.756, stage 5 only about 0.002.
    const auto root = std::tan ((1.0L - 2.0L * transition) * pi / 4.0L);
    const auto k = root * root;
    const auto r = std::pow (1.0L - k * k, 0.25L);
    const auto e = 0.5L * (1.0L - r) / (1.0L + r);
    const auto e4 = std::pow (e, 4.0L);
    // The nested form of e + 2e^5 + 15e^9 + 150e^13, a quickly converging series for q. Even for
    // stage 1, the widest case in the table, q is only about 0.053.
    const auto q = e * (1.0L + e4 * (2.0L + e4 * (15.0L + 150.0L * e4)));

    const auto p = std::pow (10.0L, -attenuation / 10.0L);
    const auto a = p / (1.0L - p);
    // Both logarithms are negative for the table's designs, so the quotient is positive. At 140 dB
    // p is 1e-14; stage 4 gives about 5.42, which rounds up to 6.
    auto order = (int) std::ceil (std::log (a * a / 16.0L) / std::log (q));
    // The order must be odd, so 6 becomes 7 and yields (7 - 1) / 2 = 3 coefficients. Order 1 would
    // yield none and is raised to 3.
    order += (order % 2 == 0) ? 1 : 0;
    order = order == 1 ? 3 : order;

    std::vector<long double> coefficients;

    for (int c = 1; c <= (order - 1) / 2; ++c)
    {
        // The denominator's term for j = 0 is the 0.5 set here, so its loop starts at 1 while the
        // numerator's starts at 0.
        long double numerator = 0.0L, denominator = 0.5L;

        // A fixed 40 terms need no stopping test: the exponent of q grows with the square of j, so
        // the later terms vanish.
        for (int j = 0; j < 40; ++j)
            numerator += std::pow (-1.0L, (long double) j) * std::pow (q, (long double) (j * (j + 1)))
                       * std::sin ((2 * j + 1) * c * pi / order);

        for (int j = 1; j < 40; ++j)
            denominator += std::pow (-1.0L, (long double) j) * std::pow (q, (long double) (j * j))
                         * std::cos (2 * j * c * pi / order);

        const auto w = std::pow (q, 0.25L) * numerator / denominator;
        const auto w2 = w * w;
        const auto x = std::sqrt ((1.0L - w2 * k) * (1.0L - w2 / k)) / (1.0L + w2);
        coefficients.push_back ((1.0L - x) / (1.0L + x));
    }

    return coefficients;
}

// One row of expectations. Stages count from 1, so the lookup in the cascade's own table subtracts
// 1.
struct StageDesign
{
    int stage;
    double transition;
    int coefficientCount;

    // Towards a transition of 0.5, k gets small and (1 - w²/k) cancels: double keeps about 11
    // digits there, far more than the 140 dB need.
    double tolerance;
};

// The transition of stage s + 1 is (transition of stage s + 0.5) · 0.5.
const StageDesign stageDesigns[] = {
    { 1, 0.0443, 11, 1e-13 },
    { 2, 0.27215, 5, 1e-12 },
    { 3, 0.386075, 3, 1e-12 },
    { 4, 0.4430375, 3, 1e-11 },
    { 5, 0.47151875, 2, 1e-10 },
};
} // namespace

//==============================================================================
TEST (HalfbandDesign, TheFiveStagesNeedElevenFiveThreeThreeAndTwoCoefficients)
{
    auto transition = polyrate::IirCascadeBase::firstStageTransition;

    for (const auto& design : stageDesigns)
    {
        SCOPED_TRACE (design.stage);
        // Follows the chain from the cascade's own first transition, so a changed starting value
        // shows up here. The first step is (0.0443 + 0.5) * 0.5 = 0.27215.
        EXPECT_DOUBLE_EQ (transition, design.transition);
        EXPECT_EQ (countHalfbandCoefficients (140.0, design.transition), design.coefficientCount);
        EXPECT_EQ (designHalfbandCoefficients (140.0, design.transition).size(), (std::size_t) design.coefficientCount);

        const auto record = polyrate::makeHalfbandDesign (140.0, design.transition);
        EXPECT_EQ (record.coefficientCount, design.coefficientCount);
        EXPECT_EQ (polyrate::IirCascadeBase::stageCoefficientCounts[(size_t) design.stage - 1], design.coefficientCount)
            << "the stage's type is instantiated for what its design takes";
        transition = (transition + 0.5) * 0.5;
    }
}

TEST (HalfbandDesign, CoefficientsMatchALongDoubleEvaluationAndGrowWithinZeroToOne)
{
    for (const auto& design : stageDesigns)
    {
        SCOPED_TRACE (design.stage);
        const auto coefficients = designHalfbandCoefficients (140.0, design.transition);
        const auto reference = designInLongDouble (140.0L, (long double) design.transition);
        // Stops the test on a length mismatch, because the loop below indexes both vectors with
        // the same i.
        ASSERT_EQ (coefficients.size(), reference.size());

        for (std::size_t i = 0; i < coefficients.size(); ++i)
        {
            EXPECT_NEAR (coefficients[i], (double) reference[i], design.tolerance) << "coefficient " << i;
            EXPECT_GT (coefficients[i], 0.0);
            EXPECT_LT (coefficients[i], 1.0);

            if (i > 0)
            {
                // Strictly greater, so two equal neighbours fail as well as a wrong order.
                EXPECT_GT (coefficients[i], coefficients[i - 1]);
            }
        }
    }
}

// Fixed numbers catch what the long double comparison cannot: a mistake made alike in both
// evaluations. The tolerance is half a unit in the fourth decimal.
TEST (HalfbandDesign, StageFiveCoefficientsAreAboutPointOneZeroFiveNineAndPointFiveTwoEightFive)
{
    const auto coefficients = designHalfbandCoefficients (140.0, 0.47151875);
    ASSERT_EQ (coefficients.size(), 2u);
    EXPECT_NEAR (coefficients[0], 0.1059, 5e-5);
    EXPECT_NEAR (coefficients[1], 0.5285, 5e-5);
}

TEST (HalfbandDesign, InputsOutsideTheDesignRangeGiveAtLeastOneCoefficient)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    // By the formula, 0.5 dB gives p of about 0.89 and a*a/16 of about 4.2, whose logarithm is
    // positive and turns the order negative. Transitions of -1 and 2 both bring k to 1, the edge
    // of its range.
    const struct
    {
        double attenuation, transition;
    } cases[] = {
        { 0.0, 0.1 },   // no attenuation: the formula's order would be negative
        { 0.5, 0.1 },
        { -20.0, 0.1 },
        { 140.0, nan }, // NaN must neither convert to int nor keep a series running
        { nan, 0.1 },
        { 140.0, -1.0 },
        { 140.0, 2.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.attenuation << " dB, transition " << c.transition);
        const auto count = countHalfbandCoefficients (c.attenuation, c.transition);
        EXPECT_GE (count, 1);
        // The count and the design must agree for unusable inputs too, since a caller may size its
        // storage by the count.
        EXPECT_EQ (designHalfbandCoefficients (c.attenuation, c.transition).size(), (std::size_t) count);
    }
}
