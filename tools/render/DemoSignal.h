#pragma once

#include "render/CommandLine.h"

#include <iosfwd>

namespace wavelith::render
{
/** Writes the demo signal to `options.demoOutput`: a few seconds that show what a curve does, a
    decaying chord and then a slow sine sweep, in stereo at 48 kHz and 24 bits.

    @returns an ExitCode; messages go to `out`, errors to `err`
*/
int writeDemo (const RenderOptions& options, std::ostream& out, std::ostream& err);
} // namespace wavelith::render
