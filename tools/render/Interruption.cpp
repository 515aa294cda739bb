/*
 * The handler only stores the signal's number, for the render to poll between blocks, and puts the
 * default action back.
 */
#include "render/Interruption.h"

#include <csignal>

namespace wavelith::render
{
namespace
{
volatile std::sig_atomic_t caught = 0;

void onSignal (int signal)
{
    caught = signal;
    std::signal (signal, SIG_DFL);
}
} // namespace

void Interruption::catchSignals()
{
    std::signal (SIGINT, onSignal);
    std::signal (SIGTERM, onSignal);
}

int Interruption::pendingSignal() noexcept
{
    return (int) caught;
}
} // namespace wavelith::render
