#include "PluginProcessor.h"
#include "CrashLog.h"
#include "UserDataFolder.h"

PluginProjectAudioProcessor::PluginProjectAudioProcessor()
{
    // A plug-in host has its own crash handling; only our own application installs one.
    if (juce::JUCEApplicationBase::isStandaloneApp())
        installCrashLogHandler();

    globalsFolder = getUserApplicationDataSubFolder ({ "Quillmarsh", "Ticklane" });

    juce::PropertiesFile::Options options;
    options.applicationName = "Ticklane";
    options.filenameSuffix = ".globals";
    options.folderName = globalsFolder;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    globals = std::make_unique<juce::PropertiesFile> (options);

    // Saving at once creates the folder that the crash log shares.
    globals->save();
    globals->reload();

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        housekeeper = std::make_unique<Housekeeper> (*this);
}

PluginProjectAudioProcessor::~PluginProjectAudioProcessor()
{
    housekeeper.reset();

    {
        const juce::ScopedLock sl (globals->getLock());
        globals->saveIfNeeded();
    }

    globals.reset();
}

//==============================================================================
void PluginProjectAudioProcessor::setGenerating (bool shouldGenerate, int hours, int minutes, int seconds, int frames)
{
    if (shouldGenerate)
    {
        if (generator.start (getSampleRate(), generatorRateIndex.load(), { hours, minutes, seconds, frames }))
            generating.store (true, std::memory_order_release);
    }
    else
    {
        generating.store (false, std::memory_order_release);
        generator.stop();
    }
}

void PluginProjectAudioProcessor::releaseRetiredResources()
{
    generator.releaseRetiredEncoders();
    reader.releaseAndReplenish();
}

//==============================================================================
const juce::String PluginProjectAudioProcessor::getName() const { return "Ticklane"; }

void PluginProjectAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Only the decoder is renewed: timecode, detected rate, quarter-frame state and a running
    // generator all carry on across a device restart.
    reader.prepare (sampleRate, maximumExpectedSamplesPerBlock);

    // An encoder made for another rate (the shell's stand-in before any device ran, or the
    // device's rate before a restart) would play its timecode at the wrong speed.
    generator.followSampleRate (sampleRate);

    // The host hands its own MIDI buffer to processBlock, which may have no room yet; this one
    // is swapped in there so that no message grows it on the audio thread.
    midiReserve.ensureSize (midiBytesPerBlock);
    midiReserveReady = true;
}

void PluginProjectAudioProcessor::releaseResources() {}

void PluginProjectAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    midiMessages.clear();

    // A host keeps handing in the same buffer, so one swap gives it room for good.
    if (&midiMessages != midiBufferGivenRoom && midiReserveReady)
    {
        midiMessages.swapWith (midiReserve);
        midiBufferGivenRoom = &midiMessages;
        midiReserveReady = false;
    }

    const int numSamples = buffer.getNumSamples();
    const bool generatedThisBlock = generator.process (buffer);

    // The reader sees the LTC just written while generating, the input otherwise. The written
    // signal sits on a DC offset that no input stage would pass; once the mix is limited to
    // full scale the decoder could not find a single edge in it, so it is centred first.
    const auto mixCentre = generatedThisBlock ? LtcGenerator::centreLevel * (float) juce::jmin (2, buffer.getNumChannels())
                                              : 0.0f;

    // Every frame counts for rate detection, in order; the newest one is left in lastFrame
    // and drives the display and the MIDI Time Code. A frame with impossible digits, or one
    // that nothing around it confirms, was mangled on the way and says nothing about where
    // the tape is. Input audio never reaches the outputs.
    int framesTaken = 0;
    const auto position = (juce::int64) mtcSender.getAccumulator();
    const auto shortestPeriod = juce::jmax (1.0, getSampleRate() / 30.0);

    reader.process (buffer, mixCentre, position, ! generatedThisBlock,
                    [this, &framesTaken, position, shortestPeriod] (const LTCFrameExt& frame)
                    {
                        // libltc places the frame relative to the position it was given. A frame
                        // whose last edge a silence hides is placed where the decoder finally saw
                        // it; the frames after such a silence then wait to be confirmed.
                        const auto start = samplesRead + (frame.off_start - position);
                        const auto periods = lastTakenStart < 0 ? 1 : (int) juce::jlimit (1.0, 1000.0, (double) (start - lastTakenStart) / shortestPeriod);

                        if (! hasPossibleDigits (frame.ltc))
                            return;

                        const auto timecode = timecodeFromLtcFrame (frame.ltc);

                        if (! continuity.take (timecode, periods))
                            return;

                        lastTakenStart = start;

                        lastFrame.frame = frame;
                        applyDecodedFrame (timecode);
                        ++framesTaken;

                        if (onFrameDecoded != nullptr)
                            onFrameDecoded();
                    });

    const bool frameTaken = framesTaken > 0;
    samplesRead += numSamples;

    if (! reader.isReady())
        return;

    mtcSender.process ({ frameTaken,
                         sendFullFrame.load (std::memory_order_relaxed),
                         currentTimecode.load(),
                         mtcRateCode.load (std::memory_order_relaxed),
                         detectedFps.load (std::memory_order_relaxed),
                         getSampleRate(),
                         numSamples },
                       midiMessages);
}

void PluginProjectAudioProcessor::applyDecodedFrame (const Timecode& timecode) noexcept
{
    currentTimecode.store (timecode);

    // A frame lost just before the count wraps looks like a slower rate for one second, so
    // once a rate is known, a slower one is believed only when two wraps in a row agree on it.
    // Only the rates LTC has count.
    const auto known = detectedFps.load (std::memory_order_relaxed);
    const auto seen = detectFramesPerSecond (previousFrames, timecode.frames, 0, lastFrame.frame.reverse != 0);
    auto fps = known;

    if (seen == 24 || seen == 25 || seen == 30)
    {
        if (known == 0 || seen >= known || seen == unconfirmedFps)
        {
            fps = seen;
            unconfirmedFps = 0;
        }
        else
        {
            unconfirmedFps = seen;
        }
    }

    previousFrames = timecode.frames;
    detectedFps.store (fps, std::memory_order_relaxed);

    const auto rateCode = mtcRateCodeFor (fps, lastFrame.frame.ltc.dfbit != 0, mtcRateCode.load (std::memory_order_relaxed));
    mtcRateCode.store (rateCode, std::memory_order_relaxed);

    lastFrame.volume.store (lastFrame.frame.volume, std::memory_order_relaxed);
}

//==============================================================================
double PluginProjectAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool PluginProjectAudioProcessor::acceptsMidi() const { return false; }
bool PluginProjectAudioProcessor::producesMidi() const { return true; }
bool PluginProjectAudioProcessor::isMidiEffect() const { return false; }

bool PluginProjectAudioProcessor::hasEditor() const { return true; }

int PluginProjectAudioProcessor::getNumPrograms() { return 1; }
int PluginProjectAudioProcessor::getCurrentProgram() { return 0; }
void PluginProjectAudioProcessor::setCurrentProgram (int) { updateHostDisplay(); }
const juce::String PluginProjectAudioProcessor::getProgramName (int) { return {}; }
void PluginProjectAudioProcessor::changeProgramName (int, const juce::String&) {}

void PluginProjectAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void PluginProjectAudioProcessor::setStateInformation (const void*, int) {}

void PluginProjectAudioProcessor::parameterValueChanged (int, float) {}
void PluginProjectAudioProcessor::parameterGestureChanged (int, bool) {}

//==============================================================================
PluginProjectAudioProcessor::Housekeeper::Housekeeper (PluginProjectAudioProcessor& p)
    : owner (p)
{
    startTimer (100);
}

PluginProjectAudioProcessor::Housekeeper::~Housekeeper()
{
    stopTimer();
}

void PluginProjectAudioProcessor::Housekeeper::timerCallback()
{
    owner.releaseRetiredResources();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProjectAudioProcessor();
}
