// libFuzzer target: arbitrary bytes as the engine's settings file, Ticklane.globals, read as
// the processor reads it at start-up: opened as an XML properties file, saved at once, read
// back, and turned into SyncSettings.

#include "engine/settings/SettingsFileCheck.h"
#include "engine/settings/OutputSettings.h"
#include "engine/settings/SyncSettings.h"
#include "support/FuzzSupport.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
void checkInRange (const SyncSettings& s)
{
    FUZZ_CHECK (s.freewheelSeconds >= 0.0 && s.freewheelSeconds <= SyncSettings::longestFreewheelSeconds);
    FUZZ_CHECK (std::abs (s.midiLatencyMs) <= SyncSettings::largestMidiLatencyMs);
    FUZZ_CHECK (s.ltcLevelDbfs >= -30.0 && s.ltcLevelDbfs <= 0.0);
    FUZZ_CHECK (s.artNet.streamId >= 0 && s.artNet.streamId <= 255);
    FUZZ_CHECK (s.artNet.inputPort >= 1 && s.artNet.inputPort <= 65535);
    FUZZ_CHECK (SyncOffset::parse (s.offset.toString()).has_value());
    FUZZ_CHECK (s.sources.size >= 1 && s.source == s.sources.first());
    FUZZ_CHECK (s.failoverSeconds >= SyncSettings::shortestFailoverSeconds && s.failoverSeconds <= SyncSettings::longestFailoverSeconds);
    FUZZ_CHECK (s.failbackSeconds >= 0.0 && s.failbackSeconds <= SyncSettings::longestFailbackSeconds);
}

bool sameSettings (const SyncSettings& a, const SyncSettings& b)
{
    return a.freewheelSeconds == b.freewheelSeconds && a.offset == b.offset && a.midiLatencyMs == b.midiLatencyMs
        && a.sendUserBits == b.sendUserBits && a.ltcLevelDbfs == b.ltcLevelDbfs && a.source == b.source
        && a.sources == b.sources && a.failoverSeconds == b.failoverSeconds && a.failbackSeconds == b.failbackSeconds
        && a.generate == b.generate && a.artNet == b.artNet;
}

bool sameOutputs (const OutputSettings& a, const OutputSettings& b)
{
    for (int i = 0; i < numOutputIds; ++i)
        if (a[(OutputId) i] != b[(OutputId) i])
            return false;

    return true;
}

void checkOutputsInRange (const OutputSettings& o)
{
    for (const auto& route : o.routes)
    {
        FUZZ_CHECK (SyncOffset::parse (route.offset.toString()).has_value());
        FUZZ_CHECK (OutputSettings::parseRate (OutputSettings::rateName (route.rate)) == route.rate);
        FUZZ_CHECK (OutputRoute::unpack (route.pack()) == route);
    }
}

juce::PropertiesFile::Options fileOptions()
{
    // As the processor opens it, but never saved behind the target's back.
    juce::PropertiesFile::Options options;
    options.applicationName = "Ticklane";
    options.filenameSuffix = ".globals";
    options.ignoreCaseOfKeyNames = false;
    options.millisecondsBeforeSaving = -1;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // JUCE's XML parser asserts on much of what garbage holds (names the element then refuses,
    // tags in another case, bytes that are no UTF-8) and reads on, as the program does; what
    // counts here is a sanitizer report, a failed check or an assertion in Ticklane's own code.
    FuzzSupport::stopOnAssertions ({ "in juce_XmlElement.cpp:", "in juce_XmlDocument.cpp:" });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = FuzzSupport::scratchFile ("Ticklane.globals");
    FuzzSupport::writeScratch (file, data, size);

    // As the program does before it opens the file: what the reader cannot be trusted with is
    // set aside, and the defaults apply.
    const bool readable = SettingsFileCheck::isReadable (data, size);
    const auto damaged = SettingsFileCheck::setAsideIfUnreadable (file);
    FUZZ_CHECK (readable == damaged.isEmpty());
    FUZZ_CHECK (readable == file.existsAsFile());

    juce::PropertiesFile globals (file, fileOptions());
    const auto read = SyncSettings::fromProperties (globals);
    const auto outputs = OutputSettings::fromProperties (globals);
    checkInRange (read);
    checkOutputsInRange (outputs);

    // The processor saves the file at once and reads it again: what it took from the file
    // must survive that, or settings would change by merely starting the program.
    FUZZ_CHECK (globals.save());
    FUZZ_CHECK (globals.reload());
    FUZZ_CHECK (sameSettings (SyncSettings::fromProperties (globals), read));
    FUZZ_CHECK (sameOutputs (OutputSettings::fromProperties (globals), outputs));

    // And what it writes when a setting changes, it reads back as it was.
    read.toProperties (globals);
    outputs.toProperties (globals);
    FUZZ_CHECK (globals.save());
    juce::PropertiesFile reopened (file, fileOptions());
    const auto written = SyncSettings::fromProperties (reopened);
    checkInRange (written);
    FUZZ_CHECK (sameSettings (written, read));
    FUZZ_CHECK (sameOutputs (OutputSettings::fromProperties (reopened), outputs));
    return 0;
}
