/*
 * Turns the program's raw arguments into a RenderOptions, or into a one-line reason for refusing
 * them. argumentsFromCommandLine checks and decodes argv into the list that parseCommandLine
 * takes. That one walks the list once, storing each option as it meets it, and afterwards checks
 * that the chosen options go together. The first problem ends the work with an empty result and
 * its reason in `error`. Files are not opened here, and parameter IDs and preset names are passed
 * on unchecked.
 */
#include "render/CommandLine.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace wavelith::render
{
namespace
{
// Gives nothing for text that is not purely decimal digits once trimmed, so "-8", "+8" and "1.5"
// are refused instead of being read in part.
std::optional<int> parseWholeNumber (const juce::String& text)
{
    const auto t = text.trim();

    // At most nine digits keep the value within an int: 999999999 fits, while ten digits could
    // pass 2147483647. Leading zeros count towards the nine.
    if (t.isEmpty() || ! t.containsOnly ("0123456789") || t.length() > 9)
        return std::nullopt;

    return t.getIntValue();
}

// A level such as "-6", "-12.5", "+3 dB" or "-6dBFS".
std::optional<double> parseDecibels (const juce::String& text)
{
    auto t = text.trim();

    // The second trim removes the space before a unit, so that "+3 dB" leaves "+3" for the check
    // on digits.
    for (const char* unit : { "dBFS", "dB" })
        if (t.endsWithIgnoreCase (unit))
            t = t.dropLastCharacters ((int) std::strlen (unit)).trim();

    const auto digits = t.trimCharactersAtStart ("+-");

    // The difference in length is the number of signs: "-12.5" has 5 characters and 4 without its
    // sign, which passes, while "+-3" differs by two and is refused.
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789.") || t.length() - digits.length() > 1 || digits.length() > 12)
        return std::nullopt;

    // Converted from `t`, not from `digits`, which has lost the sign: "-6dBFS" gives -6.
    return t.getDoubleValue();
}
} // namespace

// The defaults and ranges in this text are written out by hand. They repeat RenderOptions (block
// 512, level -6) and the limits in parseCommandLine (1 to 65536, -36 to 12), so a change there
// needs one here.
juce::String getUsage()
{
    return "Usage: wavelith-render [options] <input.wav|aiff> <output.wav|aiff>\n"
           "       wavelith-render --generate-demo <file.wav> [--seconds n]\n"
           "       wavelith-render --analyse [--level dBFS] [--preset <name|file>] [--set ID=value ...]\n"
           "\n"
           "Runs Wavelith over an audio file and writes the result. At the end it prints each\n"
           "channel's output peak and, for integer formats, how many samples clipped.\n"
           "\n"
           "Options:\n"
           "  --set ID=value      set a parameter as a host shows it: --set Oversampling=8x,\n"
           "                      --set Input-Gain_ch0=12dB, --set Wet_ch0=50, --set Mid-Side=on\n"
           "                      (wavelith-inspect lists the IDs; a _ch1 value is not heard\n"
           "                      while its pair is linked, and a warning says so)\n"
           "  --remove-dc on|off  \"Remove DC\", after any preset\n"
           "  --state <file>      load a saved state first (applied before any --set)\n"
           "  --save-state <file> save the state that was rendered with\n"
           "  --preset <name|file> load a factory or user preset, or a preset file, after any\n"
           "                      --state and before any --set (oversampling stays as it is);\n"
           "                      Folder/Name is the user's preset in that folder, /Name the\n"
           "                      user's at the top level\n"
           "  --save-preset <file> save the settings rendered with as a preset file\n"
           "  --list-presets      list the factory and user presets, and render nothing\n"
           "  --block <n>         block length in samples (1 to 65536, default 512)\n"
           "  --bits <n>          output bit depth (default: as the input); 32-bit WAV is float\n"
           "  --keep-latency      keep the linear-phase delay instead of removing it\n"
           "  --allow-truncated   render the frames a cut-off input holds (with a warning)\n"
           "                      instead of refusing it\n"
           "  --no-progress       no progress line\n"
           "  --analyse           print, per channel, what the plug-in makes of a sine and write\n"
           "                      no audio: the whole path at 1x, that is the input gain, the\n"
           "                      curve, the output gain, the wet blend with the dry signal, and\n"
           "                      \"Remove DC\" in its settled state (the offset taken out). It gives\n"
           "                      the harmonics in dB re the output's fundamental (re the input's\n"
           "                      level when the output has no fundamental, and it says so), the\n"
           "                      THD, the DC and the output level: what the editor's harmonics\n"
           "                      view shows. With Mid-Side on, channel 0 is mid, 1 side.\n"
           "  --level <dBFS>      the analysed sine's peak at the plug-in's input, -36 to 12\n"
           "                      (default -6)\n"
           "  -h, --help          this text\n"
           "\n"
           "Exit codes: 0 done, 2 bad command line or state, 3 bad input file, 4 output not\n"
           "written, 130 stopped by Ctrl-C (SIGINT), 143 by SIGTERM: an interrupted render\n"
           "leaves no file behind and an existing output as it was.\n";
}

// A repeated option keeps its last value, except --set, whose entries add up in the order given.
// `error` is not cleared here, so it has a meaning only when the result is empty and `wantsHelp`
// is false.
std::optional<RenderOptions> parseCommandLine (const juce::StringArray& arguments, juce::String& error, bool& wantsHelp)
{
    RenderOptions options;
    juce::StringArray positional;
    // The default level is -6 too, so the stored value alone could not tell whether --level was
    // given.
    bool levelGiven = false;
    wantsHelp = false;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // A relative path is resolved against the directory read above; an absolute one stays as it
    // is.
    const auto fileArgument = [&cwd] (const juce::String& path) { return cwd.getChildFile (path); };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // Takes the next argument whatever it looks like, so that "--level -6" works although the
        // value starts with a dash.
        const auto needsValue = [&] (juce::String& value) -> bool
        {
            if (i + 1 >= arguments.size())
            {
                error = argument + " needs a value";
                return false;
            }

            // Moving `i` on keeps the loop from reading the value again as an option or a file.
            // `argument` still refers to the option's own element, so later messages name the
            // option and not its value.
            value = arguments[++i];
            return true;
        };

        juce::String value;

        const auto takeFile = [&] (juce::File& target)
        {
            if (! needsValue (value))
                return false;

            target = fileArgument (value);
            return true;
        };

        // A whole number from `allowed` (or, with two entries, from the first to the second).
        const auto takeNumber = [&] (std::initializer_list<int> allowed, bool isRange, const juce::String& wording, int& target)
        {
            if (! needsValue (value))
                return false;

            const auto n = parseWholeNumber (value);
            // As a range, { 1, 65536 } lets 512 through; as a list, { 8, 16, 24, 32 } refuses 20.
            // has_value() has to be tested first, since both forms read *n.
            const auto ok = n.has_value() && (isRange ? (*n >= *allowed.begin() && *n <= *(allowed.end() - 1))
                                                      : std::find (allowed.begin(), allowed.end(), *n) != allowed.end());
            if (! ok)
            {
                error = argument + " takes " + wording + ", not \"" + value + "\"";
                return false;
            }

            // Reached only by an accepted number, so a refused one leaves the target untouched.
            target = *n;
            return true;
        };

        if (argument == "-h" || argument == "--help")
        {
            // Ends the parse with no reason given; `wantsHelp` tells the caller this is not a
            // failure. A mistake in an earlier argument has already returned its error and wins
            // over the help.
            wantsHelp = true;
            return std::nullopt;
        }
        else if (argument == "--set")
        {
            if (! needsValue (value))
                return std::nullopt;

            // The ID may not be empty but the value may: "X=" passes and "=1" does not.
            if (! value.containsChar ('=') || value.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
            {
                error = "--set takes ID=value, not \"" + value + "\"";
                return std::nullopt;
            }

            // Splitting at the first '=' lets a value contain more of them: "X=a=b" gives the ID
            // "X" and the value "a=b". The ID is trimmed, the value kept as typed.
            options.settings.emplace_back (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                           value.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (argument == "--preset")
        {
            // Stays text instead of becoming a file here, because it may be a preset's name.
            if (! needsValue (options.preset))
                return std::nullopt;
        }
        else if (argument == "--remove-dc")
        {
            if (! needsValue (value))
                return std::nullopt;

            const auto t = value.trim().toLowerCase();

            if (t != "on" && t != "off")
            {
                error = "--remove-dc takes on or off, not \"" + value + "\"";
                return std::nullopt;
            }

            // The field stays empty without this option, which keeps "off" distinct from "not
            // asked for".
            options.removeDc = t == "on";
        }
        else if (argument == "--list-presets")
        {
            options.listPresets = true;
        }
        else if (argument == "--state" || argument == "--save-state" || argument == "--save-preset" || argument == "--generate-demo")
        {
            // The last branch takes whatever is left, so an option added to the condition above
            // needs its own line here, or its path would land in demoOutput.
            auto& target = argument == "--state" ? options.stateFile
                         : argument == "--save-state" ? options.saveStateFile
                         : argument == "--save-preset" ? options.savePresetFile
                                                       : options.demoOutput;
            if (! takeFile (target))
                return std::nullopt;
        }
        else if (argument == "--block")
        {
            if (! takeNumber ({ 1, 65536 }, true, "a whole number from 1 to 65536", options.blockLength))
                return std::nullopt;
        }
        else if (argument == "--bits")
        {
            if (! takeNumber ({ 8, 16, 24, 32 }, false, "8, 16, 24 or 32", options.bitDepth))
                return std::nullopt;
        }
        else if (argument == "--seconds")
        {
            // takeNumber writes to an int, while demoSeconds is a double.
            int seconds = 0;

            if (! takeNumber ({ 1, 60 }, true, "a whole number from 1 to 60", seconds))
                return std::nullopt;

            options.demoSeconds = seconds;
        }
        else if (argument == "--keep-latency")
        {
            options.compensateLatency = false;
        }
        else if (argument == "--allow-truncated")
        {
            options.allowTruncated = true;
        }
        else if (argument == "--no-progress")
        {
            options.showProgress = false;
        }
        else if (argument == "--analyse")
        {
            options.analyse = true;
        }
        else if (argument == "--level")
        {
            if (! needsValue (value))
                return std::nullopt;

            const auto level = parseDecibels (value);

            // Both ends are allowed; text that is no level and a level out of range get the same
            // message.
            if (! level.has_value() || *level < -36.0 || *level > 12.0)
            {
                error = "--level takes a level from -36 to 12 dBFS, not \"" + value + "\"";
                return std::nullopt;
            }

            options.analysisLevelDb = *level;
            levelGiven = true;
        }
        else if (argument.startsWith ("-") && argument != "-")
        {
            // A lone "-" does not come here but counts as a file name. A file whose name starts
            // with a dash needs a path in front, such as ./-take.wav.
            error = "unknown option " + argument;
            return std::nullopt;
        }
        else
        {
            positional.add (argument);
        }
    }

    // Listing needs no files, so it returns ahead of the checks on combinations: file names or a
    // --level given with it are ignored.
    if (options.listPresets)
        return options;

    // Tested after the loop, so that --level may stand before or after --analyse.
    if (levelGiven && ! options.analyse)
    {
        error = "--level goes with --analyse";
        return std::nullopt;
    }

    if (options.analyse)
    {
        // A default-constructed File means that the option was not given.
        if (! positional.isEmpty() || options.demoOutput != juce::File())
        {
            error = "--analyse takes no input, output or demo file";
            return std::nullopt;
        }

        return options;
    }

    if (options.demoOutput != juce::File())
    {
        if (! positional.isEmpty())
        {
            error = "--generate-demo takes no input or output file";
            return std::nullopt;
        }

        return options;
    }

    if (positional.size() != 2)
    {
        error = positional.size() < 2 ? "an input and an output file are needed" : "too many files: " + positional.joinIntoString (" ");
        return std::nullopt;
    }

    options.input = fileArgument (positional[0]);
    options.output = fileArgument (positional[1]);

    // Both paths are resolved by now, so a relative and an absolute spelling of the same path are
    // caught as equal.
    if (options.input == options.output)
    {
        error = "the output would overwrite the input";
        return std::nullopt;
    }

    return options;
}

std::optional<juce::StringArray> argumentsFromCommandLine (int argc, const char* const* argv, juce::String& error)
{
    juce::StringArray arguments;

    // Starts at 1 to skip the program's name, so the number in the message counts the arguments as
    // the user typed them.
    for (int i = 1; i < argc; ++i)
    {
        // The framework's UTF-8 decoder writes past its buffer on some malformed sequences, and
        // its check lets overlong forms (such as C0 80 for a NUL) through; given the length, it
        // re-encodes instead, so a form that is not the one canonical encoding no longer matches.
        const auto length = std::strlen (argv[i]);
        // The framework takes the length as an int. The test on `fits` comes first in the line
        // below, so a longer argument never reaches the casts.
        const bool fits = length <= (std::size_t) std::numeric_limits<int>::max();
        const auto argument = fits && juce::CharPointer_UTF8::isValidString (argv[i], (int) length)
                                  ? juce::String::fromUTF8 (argv[i], (int) length)
                                  : juce::String();

        // An argument that failed the check is an empty string here, and its 0 bytes differ from
        // `length`. A truly empty argument passes, as 0 equals 0.
        if (! fits || argument.getNumBytesAsUTF8() != length || std::memcmp (argument.toRawUTF8(), argv[i], length) != 0)
        {
            error = "argument " + juce::String (i) + " is not valid UTF-8";
            return std::nullopt;
        }

        arguments.add (argument);
    }

    return arguments;
}
} // namespace wavelith::render
