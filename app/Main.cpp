#include "standalone/StandaloneFilterApp.h"

START_JUCE_APPLICATION (ZelStandalone::StandaloneFilterApp)
