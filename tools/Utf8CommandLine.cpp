/*
 * Holds the arguments as owned strings, with a null-terminated array of pointers into them.
 */
#include "Utf8CommandLine.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shellapi.h>
#endif

namespace wavelith
{
Utf8CommandLine::Utf8CommandLine (int argc, char** argv)
{
   #if JUCE_WINDOWS
    int count = 0;

    if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 0; i < count; ++i)
            arguments.emplace_back (juce::String (wide[i]).toStdString());

        LocalFree (wide);
    }
    else
   #endif
    {
        arguments.assign (argv, argv + argc);
    }

    // Pointers are taken only once the list is complete, because a growing vector may move its
    // strings and leave earlier pointers dangling.
    for (const auto& argument : arguments)
        pointers.push_back (argument.c_str());

    pointers.push_back (nullptr);
}
} // namespace wavelith
