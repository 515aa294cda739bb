#pragma once

// The tools' command line as UTF-8 on every platform.

#include <string>
#include <vector>

namespace wavelith
{
/** A program's arguments in UTF-8, as the tools' parsers expect them.

    On Windows, `main` receives its arguments in the system's ANSI code page, which cannot hold
    most non-ASCII file names (a folder "Música" may survive, "Préréglage ✓" never does); this
    takes them from the wide command line instead. Elsewhere it passes `argv` through.
*/
class Utf8CommandLine
{
public:
    Utf8CommandLine (int argc, char** argv);

    int argc() const noexcept { return (int) pointers.size() - 1; }

    /** The arguments, null-terminated as `main`'s are; valid while this object lives. */
    const char* const* argv() const noexcept { return pointers.data(); }

private:
    std::vector<std::string> arguments;
    std::vector<const char*> pointers;
};
} // namespace wavelith
