// The renderer's command line and parameter values come from users and scripts: any argument
// list parses into options or a clear error, and every --set value into a legal normalised value
// or a clear error. Nothing is rendered or written here.

#include "FuzzSupport.h"
#include "processor/WavelithAudioProcessor.h"
#include "render/ParameterText.h"
#include "render/CommandLine.h"

#include <string>
#include <vector>

using namespace wavelith;

namespace
{
WavelithAudioProcessor* processor = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    processor = &wavelith::fuzz::sharedProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;

    // One argument per line, as NUL-terminated C strings, the way main() receives them.
    std::vector<std::string> lines (1);

    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == '\n')
            lines.emplace_back();
        else if (data[i] != 0)
            lines.back().push_back ((char) data[i]);
    }

    std::vector<const char*> argv { "wavelith-render" };

    for (const auto& line : lines)
        argv.push_back (line.c_str());

    juce::String error;
    const auto arguments = wavelith::render::argumentsFromCommandLine ((int) argv.size(), argv.data(), error);

    if (! arguments.has_value())
        return 0;

    bool wantsHelp = false;
    const auto options = wavelith::render::parseCommandLine (*arguments, error, wantsHelp);

    if (! options.has_value())
    {
        if (! wantsHelp && error.isEmpty())
            wavelith::fuzz::fail ("a refused command line gave no reason");

        return 0;
    }

    if (options->blockLength < 1 || options->blockLength > 65536)
        wavelith::fuzz::fail ("a block length outside 1..65536 was accepted");

    for (const auto& [id, text] : options->settings)
    {
        auto* parameter = processor->parameters.valueTreeState->getParameter (id);

        if (parameter == nullptr)
            continue;

        juce::String problem;
        const auto value = wavelith::render::parseParameterText (*parameter, text, problem);

        if (value.has_value() && ! (*value >= 0.0f && *value <= 1.0f))
            wavelith::fuzz::fail ("a parameter text gave a value outside 0..1");

        if (! value.has_value() && problem.isEmpty())
            wavelith::fuzz::fail ("a refused parameter text gave no reason");
    }

    return 0;
}
