/*
 * Keeps the processor's settings in two stores: the sync settings in a global properties file, and
 * a plug-in instance's own state in an XML block for the host's session. Most setters only put a
 * bounded value into an atomic, which the audio thread picks up at its next block. The Art-Net and
 * OSC structures are not atomic and stay on the message thread, so here their outputs get just a
 * wanted flag from them. loadSyncSettings() has to run before anything saves, because it creates
 * the properties object that saveSyncSettings() writes through. A timer at the end frees what the
 * audio thread has retired.
 */
#include "PluginProcessor.h"
#include "engine/settings/SettingsFileCheck.h"
#include "engine/system/UserDataFolder.h"

#include <iostream>

// The sync settings and their file, the instance state a plug-in host keeps, and what the
// framework asks of every processor: all of it off the audio thread but the getters.
void PluginProjectAudioProcessor::loadSyncSettings()
{
    globalsFolder = getUserApplicationDataSubFolder ({ "Quillmarsh", "Ticklane" });

    juce::PropertiesFile::Options options;
    options.applicationName = "Ticklane";
    options.filenameSuffix = ".globals";
    options.folderName = globalsFolder;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // A change left in memory would be written by a timer 3 s later; saveSyncSettings() does not
    // wait for that.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    // This check has to come before the PropertiesFile is made, because its constructor already
    // reads the file. A non-empty result is the message to print, and loading goes on either way.
    if (const auto damaged = SettingsFileCheck::setAsideIfUnreadable (options.getDefaultFile()); damaged.isNotEmpty())
        std::cerr << "Ticklane: " << damaged << std::endl;

    globals = std::make_unique<juce::PropertiesFile> (options);

    // Saving at once creates the folder that the crash log shares.
    globals->save();
    globals->reload();

    const auto sync = SyncSettings::fromProperties (*globals);
    // Loaded values pass through the same setters as live ones, so the limits there hold for an
    // edited file too.
    setFreewheelSeconds (sync.freewheelSeconds);
    setOffset (sync.offset);
    setMidiLatencyMs (sync.midiLatencyMs);
    setSendUserBits (sync.sendUserBits);
    setLtcLevelDbfs (sync.ltcLevelDbfs);
    setTimecodeSources (sync.sources);
    setFailoverSeconds (sync.failoverSeconds);
    setFailbackSeconds (sync.failbackSeconds);
    setGenerateMode (sync.generate);
    // Assigned directly, because setArtNetSettings() would save half-way through loading: the OSC
    // settings and output routes not yet read would be overwritten with defaults.
    artNetSettings = sync.artNet;
    artNetOutput.setWanted (artNetSettings.send);
    timeOfDayPacked.store (sync.timeOfDay.pack(), std::memory_order_relaxed);
    oscSettings = sync.osc;
    oscOutput.setWanted (oscSettings.send || oscSettings.listen);
    setOutputSettings (OutputSettings::fromProperties (*globals));
    ntpShmUnit = sync.ntpShmUnit;
    clockEdgeOutput.setWanted (sync.ntpShmUnit >= 0);
}

void PluginProjectAudioProcessor::setFreewheelSeconds (double seconds) noexcept
{
    // The negated test catches NaN as well as negative values, and both give the default. A value
    // that is too long is cut to the limit instead, so 15 s becomes 10 s.
    if (! (seconds >= 0.0))
        seconds = SyncSettings::defaultFreewheelSeconds;

    freewheelSeconds.store (juce::jmin (seconds, SyncSettings::longestFreewheelSeconds), std::memory_order_relaxed);
}

void PluginProjectAudioProcessor::setOffset (const SyncOffset& newOffset) noexcept
{
    // The whole offset travels in one 64-bit value, so the audio thread cannot see half of a
    // change.
    offset.store (newOffset.pack(), std::memory_order_relaxed);
}

void PluginProjectAudioProcessor::setMidiLatencyMs (double milliseconds) noexcept
{
    // NaN has to be replaced first: it fails every comparison and would pass through jlimit
    // unchanged. Other values are clamped, so 250 ms becomes 100 ms.
    if (std::isnan (milliseconds))
        milliseconds = SyncSettings::defaultMidiLatencyMs;

    midiLatencyMs.store (juce::jlimit (-SyncSettings::largestMidiLatencyMs, SyncSettings::largestMidiLatencyMs, milliseconds),
                         std::memory_order_relaxed);
}

void PluginProjectAudioProcessor::setSendUserBits (bool shouldSend) noexcept
{
    sendUserBits.store (shouldSend, std::memory_order_relaxed);
}

void PluginProjectAudioProcessor::setMidiLead (int readingSamples, int generatingSamples) noexcept
{
    // Two separate stores are enough, as a block reads just one of the two leads.
    midiLeadReading.store (readingSamples, std::memory_order_relaxed);
    midiLeadGenerating.store (generatingSamples, std::memory_order_relaxed);
}

int PluginProjectAudioProcessor::getMidiLead (bool whileGenerating) const noexcept
{
    return (whileGenerating ? midiLeadGenerating : midiLeadReading).load (std::memory_order_relaxed);
}

void PluginProjectAudioProcessor::setArtNetSettings (const ArtNetSettings& newSettings)
{
    // Setting equal values again neither writes the file nor calls the callback.
    if (newSettings == artNetSettings)
        return;

    artNetSettings = newSettings;
    artNetSettings.streamId = juce::jlimit (0, 255, artNetSettings.streamId);
    artNetOutput.setWanted (artNetSettings.send);
    // Saved before the callback, so that its receiver finds the stored settings, the output flag
    // and the file already updated.
    saveSyncSettings();

    if (onArtNetSettingsChanged != nullptr)
        onArtNetSettingsChanged();
}

void PluginProjectAudioProcessor::setOscSettings (const OscSettings& newSettings)
{
    if (newSettings == oscSettings)
        return;

    oscSettings = newSettings;
    oscOutput.setWanted (oscSettings.send || oscSettings.listen);
    saveSyncSettings();
}

void PluginProjectAudioProcessor::setNtpShmUnit (int unit)
{
    // A unit outside 0 to 3 turns the output off, so 7 and -5 are both stored as -1.
    unit = unit >= 0 && unit <= 3 ? unit : SyncSettings::ntpShmOff;
    clockEdgeOutput.setWanted (unit >= 0);

    // exchange() returns the previous unit, so storing and comparing are one step and the file is
    // written only on a change.
    if (ntpShmUnit.exchange (unit) != unit)
        saveSyncSettings();
}

void PluginProjectAudioProcessor::setGenerateMode (GenerateMode mode) noexcept
{
    generateMode.store (mode, std::memory_order_relaxed);
}

void PluginProjectAudioProcessor::saveSyncSettings()
{
    SyncSettings sync;
    sync.freewheelSeconds = getFreewheelSeconds();
    sync.offset = getOffset();
    sync.midiLatencyMs = getMidiLatencyMs();
    sync.sendUserBits = getSendUserBits();
    sync.ltcLevelDbfs = getLtcLevelDbfs();
    sync.sources = getTimecodeSources();
    // Derived from the list, so the single source cannot disagree with it.
    sync.source = sync.sources.first();
    sync.failoverSeconds = getFailoverSeconds();
    sync.failbackSeconds = getFailbackSeconds();
    sync.generate = getGenerateMode();
    sync.artNet = artNetSettings;
    sync.timeOfDay = getTimeOfDaySettings();
    sync.osc = oscSettings;
    sync.ntpShmUnit = getNtpShmUnit();
    sync.toProperties (*globals);
    getOutputSettings().toProperties (*globals);

    // Written at once: the next start of the app or the file tool reads it from the file.
    globals->saveIfNeeded();
}

FrameRate PluginProjectAudioProcessor::getDetectedRate() const noexcept
{
    // Drop-frame comes from the rate code, not from the count: 30 with the drop-frame code and the
    // pull-down flag is 29.97 drop-frame.
    return { detectedFps.load (std::memory_order_relaxed), mtcRateCode.load (std::memory_order_relaxed) == MtcRateCode::fps30Drop,
             ratePulledDown.load (std::memory_order_relaxed) };
}

bool PluginProjectAudioProcessor::releaseRetiredResources()
{
    const bool released = generator.releaseRetiredEncoders();
    // The reader's call stands on the left of the || so that it runs every time; the other way
    // round, freeing an encoder would skip making fresh decoders.
    return reader.releaseAndReplenish() || released;
}

//==============================================================================
double PluginProjectAudioProcessor::getTailLengthSeconds() const { return 0.0; }
// Incoming MIDI Time Code enters through takeExternalFrame(), so the host is asked for no MIDI.
bool PluginProjectAudioProcessor::acceptsMidi() const { return false; }
bool PluginProjectAudioProcessor::producesMidi() const { return true; }
bool PluginProjectAudioProcessor::isMidiEffect() const { return false; }

bool PluginProjectAudioProcessor::hasEditor() const { return true; }

// One program rather than none, because some hosts cope badly with zero.
int PluginProjectAudioProcessor::getNumPrograms() { return 1; }
int PluginProjectAudioProcessor::getCurrentProgram() { return 0; }
void PluginProjectAudioProcessor::setCurrentProgram (int) { updateHostDisplay(); }
const juce::String PluginProjectAudioProcessor::getProgramName (int) { return {}; }
void PluginProjectAudioProcessor::changeProgramName (int, const juce::String&) {}

bool PluginProjectAudioProcessor::runsAsPlugIn() const noexcept
{
    return wrapperType != wrapperType_Undefined && wrapperType != wrapperType_Standalone;
}

namespace
{
// These strings are stored in host sessions. With another tag, setStateInformation() ignores the
// whole saved state; with another attribute name, that value is no longer found.
const char* const stateTag = "TicklaneInstance";
const char* const generateFromAttribute = "generateFrom";
const char* const hostTimelineValue = "hostTimeline";
const char* const startOffsetValue = "startOffset";
const char* const startOffsetAttribute = "startOffset";
const char* const generatorRateAttribute = "generatorRate";
const char* const fullFrameAttribute = "mtcFullFrame";
} // namespace

// Our own program keeps its settings as it always has, in its settings file; only a plug-in
// instance has a state of its own, which the host keeps in its session.
void PluginProjectAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (! runsAsPlugIn())
        return;

    juce::XmlElement state (stateTag);
    state.setAttribute (generateFromAttribute, isHostTimelineMode() ? hostTimelineValue : startOffsetValue);
    // Kept as text, which can only be read back together with the generator rate saved beside it.
    state.setAttribute (startOffsetAttribute, getStartOffset().toString());
    state.setAttribute (generatorRateAttribute, generatorRateIndex.load());
    state.setAttribute (fullFrameAttribute, sendFullFrame.load());
    copyXmlToBinary (state, destData);
}

void PluginProjectAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! runsAsPlugIn())
        return;

    const auto state = getXmlFromBinary (data, sizeInBytes);

    // Data that is no XML block, or has another tag, leaves the instance as it was.
    if (state == nullptr || ! state->hasTagName (stateTag))
        return;

    // A missing or unknown value selects the start-offset generator.
    setHostTimelineMode (state->getStringAttribute (generateFromAttribute) == hostTimelineValue);
    // Limited to the rate table, since the index is used for a lookup just below; a missing
    // attribute reads as 0, the first rate.
    generatorRateIndex.store (juce::jlimit (0, numGeneratorRates - 1, state->getIntAttribute (generatorRateAttribute)));
    sendFullFrame.store (state->getBoolAttribute (fullFrameAttribute));

    // The rate has to be restored before the offset is parsed: frame 27 exists at 30 frames per
    // second but not at 25.
    const auto rate = getGeneratorRate (generatorRateIndex.load()).toFrameRate();

    // Text that does not parse, or an offset of 24 hours or more, keeps the present offset, while
    // the mode, rate and message type restored above stand.
    if (const auto restored = TimecodeArithmetic::parseStrict (state->getStringAttribute (startOffsetAttribute), rate))
        if (restored->hours < 24)
            setStartOffset (*restored);
}

// The listener interface requires both methods; no setting here is a host parameter they would
// have to follow.
void PluginProjectAudioProcessor::parameterValueChanged (int, float) {}
void PluginProjectAudioProcessor::parameterGestureChanged (int, bool) {}

//==============================================================================
PluginProjectAudioProcessor::Housekeeper::Housekeeper (PluginProjectAudioProcessor& p)
    : owner (p)
{
    startTimer (busyIntervalMs);
}

PluginProjectAudioProcessor::Housekeeper::~Housekeeper()
{
    // Stopped before the object goes, as a tick would still call into the owner.
    stopTimer();
}

void PluginProjectAudioProcessor::Housekeeper::timerCallback()
{
    // Relocks come in bursts, while the spares last for several seconds of the fastest
    // relocking: after work, look again soon; otherwise rarely, so an idle app hardly wakes.
    const auto interval = owner.releaseRetiredResources() ? busyIntervalMs : idleIntervalMs;

    // startTimer() restarts the countdown, so it is called only on a change: work found at a 1000
    // ms tick brings the next after 100 ms, and the first tick without work goes back to 1000 ms.
    if (getTimerInterval() != interval)
        startTimer (interval);
}
