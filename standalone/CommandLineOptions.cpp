/*
 * Looks for the few options the program knows and skips everything else without complaint.
 * answerInformationalOptions() prints the help or the version and yields an exit code, or no value
 * when neither was asked for; asksForHeadless() only reports. The two scan the arguments
 * independently and keep no state.
 */
#include "CommandLineOptions.h"

#include <cstring>

namespace ZelStandalone
{

namespace
{
const char* const helpText =
    "Usage: ticklane [--headless | --help | --version]\n"
    "\n"
    "Ticklane generates SMPTE linear timecode (LTC) on an audio output, reads LTC from an\n"
    "audio input and sends the decoded timecode on as MIDI Time Code. It opens its own\n"
    "window; the devices, the frame rate and the start offset are chosen there.\n"
    "\n"
    "Options:\n"
    "      --headless run without a window and without a display, with the settings the\n"
    "                 window stored (devices, sync, generator); OSC and the settings file\n"
    "                 control it. SIGTERM or SIGINT (Ctrl+C) quits, writing the settings\n"
    "                 as a close of the window does.\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Any other argument is ignored.\n"
    "\n"
    "Files:\n"
    "  ~/.config/Ticklane/Ticklane.settings   window position and audio/MIDI devices\n"
    "  ~/.config/Quillmarsh/Ticklane/         engine settings and the crash log\n"
    "\n"
    "Examples:\n"
    "  ticklane              start the application\n"
    "  ticklane --headless   run as a timecode box with no screen, e.g. from the service:\n"
    "                        systemctl --user enable --now ticklane\n"
    "  ticklane --version    print the version, e.g. for a bug report\n";
}

// The first match from the left wins, so "--version --help" prints the version only. Callers must
// test whether there is a value, not whether it is non-zero, since 0 means the answer was written.
std::optional<int> answerInformationalOptions (int argc, const char* const* argv, std::ostream& out)
{
    for (int i = 1; i < argc; ++i)
    {
        if (argv[i] == nullptr)
            continue;

        if (std::strcmp (argv[i], "--help") == 0 || std::strcmp (argv[i], "-h") == 0)
        {
            // The flush comes before good() is asked, so a failure to write out buffered text also
            // gives exit code 1.
            out << helpText << std::flush;
            return out.good() ? 0 : 1;
        }

        if (std::strcmp (argv[i], "--version") == 0)
        {
            out << JUCE_APPLICATION_NAME_STRING " " JUCE_APPLICATION_VERSION_STRING "\n"
                << std::flush;
            return out.good() ? 0 : 1;
        }
    }

    return std::nullopt;
}

// The whole argument must match, at any position after the program name.
bool asksForHeadless (int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr && std::strcmp (argv[i], headlessOption) == 0)
            return true;

    return false;
}

} // namespace ZelStandalone
