#pragma once

namespace wavelith::render
{
/**
    Ctrl-C (SIGINT) and SIGTERM during a render: the render stops at the next block, removes its
    unfinished file and exits with 128 + the signal's number, as a shell reports a process the
    signal ended. A second signal of the same kind ends the program at once.
*/
struct Interruption
{
    /** Catches the two signals from now on. */
    static void catchSignals();

    /** The signal that asked the render to stop, or 0. Safe to call at any rate. */
    static int pendingSignal() noexcept;

    /** The exit code for a render stopped by `signal`. */
    static int exitCodeFor (int signal) noexcept { return 128 + signal; }
};
} // namespace wavelith::render
