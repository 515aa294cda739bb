#pragma once

#include "render/CommandLine.h"

#include <iosfwd>

namespace wavelith::render
{
/** Renders a file through the processor, or writes the demo signal, as the options say.
    Messages go to `out`, errors to `err`. Nothing is left at the output path unless the whole
    render succeeded.

    @returns an ExitCode
*/
int runRender (const RenderOptions& options, std::ostream& out, std::ostream& err);

/** Command line in, exit code out: what main() of wavelith-render does. */
int renderMain (const juce::StringArray& arguments, std::ostream& out, std::ostream& err);
} // namespace wavelith::render
