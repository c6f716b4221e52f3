#pragma once

#include <optional>
#include <ostream>

namespace ZelStandalone
{

/** Answers the options that only ask for information, --help (or -h) and --version, before the
    framework starts: a shell or a packaging check must get its text without a display, a window
    or an audio device. The first such option among the arguments wins; any other argument
    but --headless is ignored.

    Returns the exit code when one of them was answered, or nothing when the application should
    start.
*/
std::optional<int> answerInformationalOptions (int argc, const char* const* argv, std::ostream& out);

/** The option that runs the engine without a window: no display is needed, nothing of the
    framework's windowing is touched, and the stored settings drive it.
*/
inline constexpr const char* headlessOption = "--headless";

/** Whether the arguments ask for a run without a window. --help and --version still win. */
bool asksForHeadless (int argc, const char* const* argv);

} // namespace ZelStandalone
