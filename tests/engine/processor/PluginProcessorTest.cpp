/*
 * Drives the whole plugin processor as a host would, either directly or through the Rig, which
 * feeds it blocks and keeps the audio, MIDI and timecodes that come out. The tests go from the
 * fixed answers a host asks for to the settings file, the decoder's sizes, a device restart,
 * generation toggled from a second thread and offsets read from disk. The settings file is shared
 * by every processor the account runs, and two tests delete or rewrite it, so they must not run
 * side by side.
 */
#include <gtest/gtest.h>

#include "support/LtcTestSignals.h"

#include <algorithm>
#include <thread>

using namespace LtcTestSignals;

TEST (PluginProcessor, AnswersTheFrameworkAsAProcessorWithoutState)
{
    PluginProjectAudioProcessor p;

    EXPECT_EQ (p.getName(), juce::String ("Ticklane"));
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.getProgramName (0).isEmpty());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.getParameters().isEmpty());

    juce::MemoryBlock state;
    p.getStateInformation (state);
    // Nothing is saved into the host's session; the stored offset tested further down comes from
    // the globals file instead.
    EXPECT_EQ (state.getSize(), 0u);

    EXPECT_FALSE (p.generating.load());
    EXPECT_FALSE (p.sendFullFrame.load());
    EXPECT_EQ (p.currentTimecode.load(), Timecode());
    EXPECT_EQ (p.detectedFps.load(), 0);
    EXPECT_EQ (p.mtcRateCode.load(), 0);
    EXPECT_LE (p.lastFrame.volume.load(), -72.0);

    // createEditor() hands the editor over to the caller. It is released before the processor it
    // was made for goes out of scope.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1024);
    EXPECT_EQ (editor->getHeight(), 512);
    editor.reset();
    p.editorBeingDeleted (nullptr);
}

TEST (PluginProcessor, CreatesAnEmptyGlobalSettingsFile)
{
#if JUCE_WINDOWS
    const auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("APPDATA", {}))
                            .getChildFile ("Quillmarsh\\Ticklane");
#else
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getChildFile (".config/Quillmarsh/Ticklane");
#endif
    const auto file = folder.getChildFile ("Ticklane.globals");
    // Removed before the processor is built, so a file found afterwards must have been made by the
    // constructor. This is the real settings folder of the account running the tests, and whatever
    // is stored there goes with it.
    folder.deleteRecursively();

    PluginProjectAudioProcessor p;

    EXPECT_EQ (p.getGlobalsFolder(), folder.getFullPathName() + juce::File::getSeparatorString());
    ASSERT_TRUE (file.existsAsFile());

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), juce::String ("PROPERTIES"));
    EXPECT_EQ (xml->getNumChildElements(), 0);
}

TEST (PluginProcessor, PrepareSizesTheDecoder)
{
    // The queue holds a block's frames at twelve times 30 fps, and four more: libltc keeps one
    // slot free, and a block may end just after a frame.
    struct Case
    {
        double rate;
        int blockSize;
        int samplesPerFrame;
        int queueLength;
    };
    // The samples per frame are those of 25 fps: 48000 / 25 = 1920. For the queue, 512 samples at
    // 48000 hold 512 * 360 / 48000 = 3.84 frames, rounded up to 4, plus 4 makes 8. A block size of
    // zero or below adds no frames and leaves the 4.
    const Case cases[] = {
        { 48000.0, 512, 1920, 8 },
        { 44100.0, 0, 1764, 4 },
        { 96000.0, 64, 3840, 5 },
        { 22050.0, -5, 882, 4 },
        { 48000.0, 1, 1920, 5 },
        { 48000.0, 8192, 1920, 66 },
    };

    PluginProjectAudioProcessor p;

    for (const auto& c : cases)
    {
        // The same processor is prepared again for each case, so the sizes must follow the latest
        // call, down as well as up.
        p.prepareToPlay (c.rate, c.blockSize);
        EXPECT_EQ (p.getDecoderSamplesPerFrame(), c.samplesPerFrame);
        EXPECT_EQ (p.getDecoderQueueLength(), c.queueLength);
    }
}

TEST (PluginProcessor, ADeviceRestartKeepsGenerationAndReadOuts)
{
    Rig rig;
    rig.processor.sendFullFrame = false;
    rig.processor.generatorRateIndex = 2;
    // Starts at frame 10, not 0, so a generator that began again from its start time after the
    // restart would show in the labels.
    rig.processor.setGenerating (true, 7, 0, 0, 10);
    rig.runSilence (48000);

    const auto timecode = rig.processor.currentTimecode.load();
    rig.processor.prepareToPlay (sampleRate, 256);
    // The rig has to feed blocks of the size the processor was just prepared for.
    rig.blockSize = 256;

    EXPECT_TRUE (rig.processor.generating.load());
    EXPECT_EQ (rig.processor.currentTimecode.load(), timecode);
    EXPECT_EQ (rig.processor.detectedFps.load(), 30);
    EXPECT_EQ (rig.processor.mtcRateCode.load(), 3);

    rig.runSilence (48000);

    // The generator runs on as if nothing happened.
    const auto frames = parseFrames (rig.out0, 1600.0);
    // Two seconds at 1600 samples a frame hold 60 frames; the last may lack the end that the
    // parser needs.
    ASSERT_GE (frames.size(), 59u);

    for (size_t k = 0; k < frames.size(); ++k)
    {
        EXPECT_EQ (frames[k].startSample, (int) k * 1600);
        // Frame k is k + 10 frames after 7:00:00:00: k = 20 gives 30, which is 7:00:01:00. The
        // start samples run on through the restart without a gap.
        EXPECT_EQ (frames[k].timecode, (Timecode { 7, 0, (int) (k + 10) / 30, (int) (k + 10) % 30 }));
    }

    EXPECT_EQ (rig.processor.currentTimecode.load().seconds, 2);

    // The stream the clock counted in has a hole where the device stopped: the clock locks
    // afresh, tells the receiver where it is, and the pieces start again from piece 0.
    const auto fullFrames = rig.fullFrames();
    ASSERT_EQ (fullFrames.size(), 2u);
    EXPECT_GE (fullFrames[1].position, 48000);
    // The label is worked out from where the message lies: one at sample 51200 is in generated
    // frame 32, and 32 + 10 = 42 gives 7:00:01:12.
    EXPECT_EQ (timecodeOfFullFrame (fullFrames[1]), (Timecode { 7, 0, (int) (fullFrames[1].position / 1600 + 10) / 30, (int) (fullFrames[1].position / 1600 + 10) % 30 }));

    // Looks at the quarter frames before the second full frame, then at those from it on. Each
    // group must count its pieces from 0 without a break.
    for (const auto restarted : { false, true })
    {
        std::vector<MidiEvent> pieces;

        for (const auto& e : rig.quarterFrames())
            if ((e.position >= fullFrames[1].position) == restarted)
                pieces.push_back (e);

        ASSERT_GT (pieces.size(), 100u);

        // The high four bits of the data byte are the piece number, 0 to 7, so the tenth piece, i
        // = 9, must carry 1.
        for (size_t i = 0; i < pieces.size(); ++i)
            ASSERT_EQ (pieces[i].bytes[1] >> 4, (int) i % 8) << "piece " << i << (restarted ? " after" : " before") << " the restart";
    }
}

TEST (PluginProcessor, DiscardsIncomingMidi)
{
    Rig rig;
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 10);
    // Time code from the host is thrown away like notes are, so it cannot mix with what the
    // processor sends. With silence as input, nothing of its own is added either.
    midi.addEvent (juce::MidiMessage::quarterFrame (0, 1), 20);

    rig.processor.processBlock (buffer, midi);
    EXPECT_TRUE (midi.isEmpty());
}

TEST (PluginProcessor, GenerationTogglesSafelyWhileBlocksRun)
{
    // One thread plays the audio device, the other is the user hammering GENERATE/STOP and
    // the rate box; every block must hold silence or clean LTC from a live encoder.
    PluginProjectAudioProcessor p;
    p.setRateAndBufferSizeDetails (sampleRate, 64);
    p.prepareToPlay (sampleRate, 64);

    std::atomic<bool> running { true };
    std::atomic<int> badBlocks { 0 }, blocks { 0 }, generatedBlocks { 0 };
    // The default level's peak, give or take a frame's DC correction.
    const auto peak = (float) juce::Decibels::decibelsToGain (LtcLevel::defaultDbfs());
    // LTC swings between plus and minus the peak, so the size of each sample must be within 1.2
    // percent of it. A peak of 0.5 would let 0.494 to 0.506 pass.
    const auto isLtc = [peak] (float v) { return std::abs (std::abs (v) - peak) <= 0.012f * peak; };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;

        while (running.load())
        {
            buffer.clear();
            p.processBlock (buffer, midi);
            blocks.fetch_add (1);

            const auto* l = buffer.getReadPointer (0);
            const auto* r = buffer.getReadPointer (1);
            // A block must be silent or LTC from end to end. One that changes over partway has
            // zeros among its LTC and is counted as bad, so generation may start and stop at block
            // edges alone.
            const bool silent = buffer.getMagnitude (0, 64) == 0.0f;

            if (! silent)
                generatedBlocks.fetch_add (1);

            for (int j = 0; j < 64; ++j)
                if (l[j] != r[j] || (! silent && ! isLtc (l[j])))
                    badBlocks.fetch_add (1);
        }
    });

    juce::Random random (11);

    for (int i = 0; i < 2000; ++i)
    {
        p.generatorRateIndex = random.nextInt (4);
        // Frames stay below 24, which every rate has, so the start time is valid whichever rate
        // was just picked.
        p.setGenerating (i % 2 == 0, 1, 2, 3, random.nextInt (24));

        // This test holds up the message thread, so messages posted to it wait until the loop is
        // run here for 2 ms.
        if (i % 50 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    // Leaves generation on and waits for 200 more blocks. Without this, the toggling could end
    // before the audio thread had met a generating block, and the last check would fail by chance.
    p.setGenerating (true, 0, 0, 0, 0);
    const auto target = blocks.load() + 200;

    while (blocks.load() < target)
        std::this_thread::yield();

    running = false;
    audio.join();

    EXPECT_EQ (badBlocks.load(), 0);
    EXPECT_GT (generatedBlocks.load(), 0);
}

TEST (PluginProcessor, AStoredOffsetTheRateCannotHaveCountsAsNone)
{
    struct Case
    {
        FrameRate rate;
        const char* stored;
        juce::int64 shift;
    };
    const FrameRate fps24 { 24, false }, fps25 { 25, false }, fps30 { 30, false }, fps30df { 30, true };
    // At 25 fps the frames go from 0 to 24, so 27 gives no shift. In drop-frame, 00:01:00:00 and
    // 00:01:00:01 are labels the count skips, yet they are not refused: both stand for 1800
    // frames, the same as 00:01:00:02.
    const Case cases[] = {
        { fps25, "00:00:00:27", 0 },
        { fps25, "-00:00:00:27", 0 },
        { fps24, "00:00:00:24", 0 },
        { { 24, false, true }, "00:00:00:24", 0 },
        { fps25, "00:00:00:20", 20 },
        { fps30, "00:00:00:27", 27 },
        { fps30df, "00:01:00:00", 1800 },
        { fps30df, "-00:01:00:01", -1800 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stored) + " at " + c.rate.toLabel());
        juce::File globals;

        {
            // This processor is here to tell where the globals file lies. It and the properties
            // file are gone before the Rig builds the processor under test, which reads the stored
            // offset.
            PluginProjectAudioProcessor p;
            globals = juce::File (p.getGlobalsFolder()).getChildFile ("Ticklane.globals");
            juce::PropertiesFile::Options options;
            options.applicationName = "Ticklane";
            options.filenameSuffix = ".globals";
            options.folderName = p.getGlobalsFolder();
            juce::PropertiesFile file (options);
            file.setValue (SyncSettings::offsetKey, c.stored);
            ASSERT_TRUE (file.save());
        }

        Rig rig (512);
        // The offset is kept as it was stored even where the rate cannot have it; just the shift
        // applied to the frames becomes zero.
        EXPECT_EQ (rig.processor.getOffset().toString(), juce::String (c.stored));

        const auto labels = labelsFrom ({ 1, 0, 30, 0 }, 3 * c.rate.framesPerSecond, c.rate);
        rig.run (encodeLabels (c.rate, labels), {});

        // Counted on for a second past the last label: the clock freewheels there.
        std::vector<Timecode> expected;

        for (const auto& l : labelsFrom (labels.front(), 4 * c.rate.framesPerSecond, c.rate))
            expected.push_back (TimecodeArithmetic::offset (l, c.shift, c.rate));

        // The rate is read at the first wrap of the frames, a second in. Before it only frames
        // that every rate has count: the first frame of the 30 fps tape shows no offset yet.
        const auto second = (size_t) c.rate.framesPerSecond;
        ASSERT_GE (rig.taken.size(), labels.size() - 2);
        EXPECT_TRUE (std::equal (rig.taken.begin() + (long) second, rig.taken.end(), expected.begin() + (long) second));
        // The two sides differ for one case alone, 00:00:00:27 at 30 fps. The other offsets with
        // 24 frames or more have a shift of 0, so the shifted and the plain label are the same.
        const bool everyRateHasIt = SyncOffset::parse (c.stored)->timecode.frames < 24;
        EXPECT_EQ (rig.taken.front(), everyRateHasIt ? expected.front() : labels.front());
        EXPECT_EQ (rig.processor.currentTimecode.load(), expected[labels.size() - 2]);

        // What is sent carries the same offset as what is shown.
        const auto sent = rig.fullFrames();
        ASSERT_FALSE (sent.empty());

        for (const auto& m : sent)
            EXPECT_NE (std::find (expected.begin(), expected.end(), timecodeOfFullFrame (m)), expected.end())
                << timecodeOfFullFrame (m).toString();

        // Removed so that the next case, and any processor made later, does not start with this
        // offset.
        EXPECT_TRUE (globals.deleteFile());
    }
}
