#pragma once

#include <juce_core/juce_core.h>

/** Installs the handler that leaves CrashLog.txt in the user's Quillmarsh/Ticklane folder when
    the process dies of a crash. Call it once, from the standalone application only.
*/
void installCrashLogHandler();
