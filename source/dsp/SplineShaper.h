#pragma once

#include "dsp/SplineKnot.h"
#include "dsp/SplineShaperTable.h"

#include <array>
#include <cstdint>
#include <memory>

namespace wavelith
{
//==============================================================================
/**
    The waveshaper: maps every oversampled frame through the user's transfer curve, both channels
    at once, while gliding the curve's knots toward the values the parameters ask for.

    The curve runs through the first n knot slots (n = the number of active knots, in no
    particular x order): between two neighbouring knots it blends the straight segment with the
    cubic that has the knots' tangents, weighted by the knots' smoothness; beyond the outermost
    knots it follows their tangent lines. A symmetric lane evaluates the curve at |x| and gives
    the result the sign of x, so that f(-x) = -f(x).

    The processor owns one shaper on the heap (it is 64-byte aligned: use create() or plain new).
    Per block it hands it the knot set the parameters give (setTargets, when the set changed),
    writes `symmetryFlags` and `smoothingCoefficient`, and runs processBuffer() on the
    up-sampled frames.
    The editor draws the curve with evaluate(), which runs the evaluation of the audio path.

    Nothing here allocates, locks or throws.
*/
class alignas (64) SplineShaper
{
public:
    /** The number of knot slots: one per knot parameter set. */
    static constexpr int numKnotSlots = 15;

    /** All current knots and the symmetry flags zero, targets and coefficient zero as well. */
    SplineShaper() noexcept = default;

    /** A new shaper on 64-byte-aligned heap storage. Throws std::bad_alloc when out of memory. */
    static std::unique_ptr<SplineShaper> create();

    //==============================================================================
    /** Takes the knots the curve is to reach: `numKnots` of them (at most numKnotSlots) into
        the first target slots. The first `numFixed` are fixed knots, written to the current
        slots as well, so they never glide. With `snap`, every current slot then jumps to its
        target (snapToTargets): a knot appeared, vanished or changed its lane, and gliding
        between unrelated knots would sweep the curve through random shapes.
    */
    void setTargets (const SplineKnot* newTargets, int numKnots, int numFixed, bool snap) noexcept;

    /** Copies all target slots over the current slots, ending any glide at once. */
    void snapToTargets() noexcept;

    /** Moves the first numActiveKnots current slots one smoothing step toward their targets, then
        returns the curve of those slots at x.

        @param x                the input frame, lane 0 = channel 0
        @param numActiveKnots   n, the number of targets last set (setTargets); values above
                                numKnotSlots count as numKnotSlots, and with n < 1 the frame is
                                returned as it is and no knot moves (the processor does not
                                shape then anyway)
    */
    Double2 processFrame (Double2 x, int numActiveKnots) noexcept;

    /** Replaces every frame of an interleaved two-channel buffer (frame k = channel 0, channel 1
        at interleaved[2k], interleaved[2k + 1]), in order, by processFrame of it.

        The frame loop runs two frames at a time (in a kernel compiled for AVX2 where the
        processor has it); the result is that of calling processFrame on every frame, bit for bit.
        Gliding knots move on a copy on the stack that is written back at the end. When a
        smoothing step would leave every active knot as it is (the knots rest), the block looks
        its frames up in a table of the knots sorted by x instead of scanning them; the shaper
        keeps that table from block to block until the knots change.
    */
    void processBuffer (double* interleaved, std::uint32_t numFrames, int numActiveKnots) noexcept;

    /** The instruction sets the frame loop of processBuffer is compiled for. */
    enum class InstructionSet
    {
        baseline,   /**< SSE2 on x86 (plain code elsewhere): runs on every processor */
        avx2        /**< both frames of a pair in one register, where the processor has AVX2 */
    };

    /** How the frame loop finds the neighbours of a frame while the knots rest. */
    enum class RestingLookup
    {
        sortedTable,    /**< counts the knots below the frame in a table sorted by x, kept while the knots rest */
        scan            /**< scans every knot as the gliding loop does */
    };

    /** True where this processor can run the given instruction set (the baseline everywhere). */
    static bool supports (InstructionSet instructionSet) noexcept;

    /** processBuffer with the frame loop chosen by the caller, for tests and benchmarks: every
        choice gives the same bits. An instruction set the processor lacks runs as the baseline;
        the sorted table is only used where every active knot's x lies strictly inside the range
        of finite single-precision values (otherwise the scan runs).
    */
    void processBuffer (double* interleaved, std::uint32_t numFrames, int numActiveKnots,
                        InstructionSet instructionSet, RestingLookup restingLookup) noexcept;

    /** The curve through the first numKnots of the given knots at x, per lane, without smoothing.

        The transfer curve has one evaluation in the code base: processFrame and processBuffer run
        it on the smoothed knots, the editor through this function on the parameter values.

        @param knots            numKnots records, in any x order; ties in x go to the lowest index
        @param numKnots         any count; with none (or a negative count) x is returned unchanged
        @param x                the input, lane 0 = channel 0
        @param symmetryFlags    per lane, anything but 0.0 makes the lane odd-symmetric
    */
    static Double2 evaluate (const SplineKnot* knots, int numKnots, Double2 x, Double2 symmetryFlags) noexcept;

    //==============================================================================
    /** Per lane 1.0 while the channel's "Symmetry" switch is on, 0.0 while it is off. */
    Double2 symmetryFlags;

    /** The knots the curve is evaluated with; they glide toward `targets`. */
    std::array<SplineKnot, numKnotSlots> knots {};

    /** The one-pole coefficient of the knot glide per processed frame, the same in both lanes;
        0 makes the knots jump to their targets.
    */
    Double2 smoothingCoefficient;

    /** The knot values the parameters ask for, written by setTargets. */
    std::array<SplineKnot, numKnotSlots> targets {};

private:
    /** The resting knots as processBuffer last looked them up. */
    SplineShaperTable restingTable;
};

} // namespace wavelith
