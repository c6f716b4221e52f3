#pragma once

#include <optional>
#include <ostream>

namespace ZelStandalone
{

/** Answers the options that only ask for information, --help (or -h) and --version, before the
    framework starts: a shell or a packaging check must get its text without a display, a window
    or an audio device. The first such option among the arguments wins; any other argument is
    ignored, as the application reads no command line.

    Returns the exit code when one of them was answered, or nothing when the application should
    start.
*/
std::optional<int> answerInformationalOptions (int argc, const char* const* argv, std::ostream& out);

} // namespace ZelStandalone
