#pragma once

// What a child process the tests start printed, all of it.

#include <juce_core/juce_core.h>

namespace wavelith::test
{
/** Everything `process` writes to the streams it was started with, up to its exit, which is
    waited for up to `timeoutMilliseconds` once the output has closed.

    The framework's reader on Windows stops once it finds the pipe empty and the child gone, and
    the child may have written its last output between those two looks: it is still in the pipe,
    and a second read after the exit takes it. Ask for the exit code afterwards without waiting
    again: the framework reports 0 for a child it is asked about once more after reaping it.
*/
inline juce::String readWholeOutput (juce::ChildProcess& process, int timeoutMilliseconds = 60000)
{
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (timeoutMilliseconds);
    return output + process.readAllProcessOutput();
}
} // namespace wavelith::test
