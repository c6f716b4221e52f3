/*
 * Loads the built plug-in through JUCE's hosting classes and judges it by what a host can see: its
 * audio, its MIDI and its saved state. load() returns a prepared instance, setTicklaneState()
 * changes its settings inside the state the host keeps, and a ScriptedPlayHead supplies the
 * transport. Blocks of varying size then go through processBlock, and the output is turned back
 * into timecodes or compared sample by sample with the expected timeline. A play head has to be
 * detached before it goes out of scope, since it is declared after the instance that points to it.
 */
#include <gtest/gtest.h>

#include "support/LtcTestSignals.h"
#include "support/TimelineLtcCheck.h"

#include "engine/ltc/HostTimelineGenerator.h"
#include "engine/timecode/TimecodeArithmetic.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <numeric>

using namespace LtcTestSignals;

namespace
{
//==============================================================================
// The plug-in as a host has it: loaded from the built bundle through JUCE's hosting of the
// format. The format outlives the instance it made.
struct HostedTicklane
{
    // Declared first so that it is destroyed last: members go in reverse order, and swapping the
    // two would destroy the format while its instance still lives.
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Gives back a null instance when the format is not known to this build, the bundle holds no
// plug-in or creation fails, so callers must check the instance before using it.
HostedTicklane load (const juce::String& formatName, double rate = sampleRate, int maxBlock = 2048)
{
    HostedTicklane hosted;
    juce::String identifier;

    if (formatName == "VST3")
    {
        hosted.format = std::make_unique<juce::VST3PluginFormat>();
        // As the system spells paths: under Wine the build's path comes with forward slashes.
        const juce::File bundle (TICKLANE_VST3_BUNDLE);
#if JUCE_WINDOWS
        // JUCE 7.0.5's hosting on Windows loads the module inside the bundle by its own path.
        identifier = bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName()).getFullPathName();
#else
        identifier = bundle.getFullPathName();
#endif
    }
#ifdef TICKLANE_LV2_FOLDER
    else if (formatName == "LV2")
    {
        // The identifier is a URI and not a path, so the folder is searched first to let the
        // format find the bundle that declares it.
        auto lv2 = std::make_unique<juce::LV2PluginFormat>();
        lv2->searchPathsForPlugins (juce::FileSearchPath (TICKLANE_LV2_FOLDER), true, false);
        hosted.format = std::move (lv2);
        identifier = TICKLANE_LV2_URI;
    }
#endif

    // Reached for a name that no branch above took, such as LV2 in a build without
    // TICKLANE_LV2_FOLDER.
    if (hosted.format == nullptr)
        return hosted;

    juce::OwnedArray<juce::PluginDescription> types;
    hosted.format->findAllTypesForFile (types, identifier);

    if (types.isEmpty())
        return hosted;

    juce::String error;
    hosted.instance = hosted.format->createInstanceFromDescription (*types[0], rate, maxBlock, error);

    if (hosted.instance != nullptr)
    {
        // The bus layout has to be settled before prepareToPlay, which sets up processing for it.
        hosted.instance->enableAllBuses();
        hosted.instance->prepareToPlay (rate, maxBlock);
    }

    return hosted;
}

// The macro that adds LV2 here also compiles its branch in load(), so each name listed is one that
// load() can handle.
std::vector<juce::String> formatsBuilt()
{
#ifdef TICKLANE_LV2_FOLDER
    return { "VST3", "LV2" };
#else
    return { "VST3" };
#endif
}

//==============================================================================
// The instance's own state inside the VST3 host's: JUCE's host keeps what the plug-in's
// component writes as base64 text under IComponent.
const char* const componentStateTag = "IComponent";

// Unpacks two layers: the host's binary state becomes XML, and the base64 text of its component
// child becomes the bytes of the instance's own XML. Returns null when a layer is missing or does
// not decode.
std::unique_ptr<juce::XmlElement> ticklaneStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = xml != nullptr ? xml->getChildByName (componentStateTag) : nullptr;
    juce::MemoryBlock ours;

    if (component == nullptr || ! ours.fromBase64Encoding (component->getAllSubText()))
        return {};

    return juce::AudioProcessor::getXmlFromBinary (ours.getData(), (int) ours.getSize());
}

// Takes the host's current state as a template and replaces only the component's text, so whatever
// else the host stores stays as it was. A failed ASSERT leaves this function but not the test that
// called it.
void setTicklaneState (juce::AudioPluginInstance& instance, const juce::XmlElement& ours)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    ASSERT_NE (xml, nullptr);
    auto* component = xml->getChildByName (componentStateTag);
    ASSERT_NE (component, nullptr);

    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (ours, bytes);
    // addTextElement appends, so the old text has to go first or both would be read back as one
    // string.
    component->deleteAllTextElements();
    component->addTextElement (bytes.toBase64Encoding());

    // hostState can be reused as the target because xml is a parsed tree of its own and does not
    // point into the block.
    juce::AudioProcessor::copyXmlToBinary (*xml, hostState);
    instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

// The round-trip test compares this element with what the instance writes, attribute by attribute
// and in order. A setting added to the instance's state, or written in another order, has to be
// matched here. The flag is stored as 1 or 0, and rate index 0 means 24 frames per second.
juce::XmlElement instanceState (bool hostTimeline, const Timecode& offset, int rateIndex, bool fullFrame)
{
    juce::XmlElement state ("TicklaneInstance");
    state.setAttribute ("generateFrom", hostTimeline ? "hostTimeline" : "startOffset");
    state.setAttribute ("startOffset", offset.toString());
    state.setAttribute ("generatorRate", rateIndex);
    state.setAttribute ("mtcFullFrame", fullFrame);
    return state;
}

//==============================================================================
struct ScriptedPlayHead : public juce::AudioPlayHead
{
    // Hands out the position as the test last set it; time does not advance by itself, so the test
    // must move it before each block.
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    PositionInfo position;
};

// Blocks of 32 to 2048 samples, in an order that repeats from run to run.
struct BlockSizes
{
    // nextInt excludes its bound: 2017 gives 0 to 2016, hence 32 to 2048.
    int next() { return 32 + random.nextInt (2048 - 32 + 1); }
    juce::Random random { 30 };
};

struct Heard
{
    // Channel 0 of the output, all blocks joined, so an index here is also a sample position in
    // the input.
    std::vector<float> left;
    std::vector<MidiEvent> midi;
};

// Runs `input` through in blocks of varying size; `beforeBlock` gets the block's start.
Heard run (juce::AudioPluginInstance& instance, const std::vector<float>& input, BlockSizes& sizes,
           const std::function<void (juce::int64, int)>& beforeBlock = {})
{
    Heard heard;
    juce::AudioBuffer<float> buffer (2, 2048);
    juce::MidiBuffer midi;

    for (size_t start = 0; start < input.size();)
    {
        const int n = (int) std::min<size_t> ((size_t) sizes.next(), input.size() - start);
        // Keeps the memory allocated for 2048 samples, which no block exceeds. The old content is
        // not kept, as both channels are filled again below.
        buffer.setSize (2, n, false, false, true);

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, n);

        // Called before processBlock, so a play head moved here describes the block about to be
        // processed.
        if (beforeBlock)
            beforeBlock ((juce::int64) start, n);

        // The buffer serves as input and output; uncleared, the plug-in would be fed its own
        // messages from the block before.
        midi.clear();
        instance.processBlock (buffer, midi);

        heard.left.insert (heard.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);

        // Positions become absolute: an event at sample 20 of a block that starts at 5000 is kept
        // as 5020.
        for (const auto m : midi)
            heard.midi.push_back ({ (juce::int64) start + m.samplePosition, { m.data, m.data + m.numBytes } });

        start += (size_t) n;
    }

    return heard;
}

// The MTC full-frame message: ten bytes of universal real-time SysEx, with hours, minutes, seconds
// and frames in bytes 5 to 8. Byte 2, the device ID, is left unchecked.
bool isFullFrame (const MidiEvent& e)
{
    return e.bytes.size() == 10 && e.bytes[0] == 0xF0 && e.bytes[1] == 0x7F && e.bytes[3] == 0x01 && e.bytes[4] == 0x01
        && e.bytes[9] == 0xF7;
}

std::vector<Timecode> fullFramesIn (const std::vector<MidiEvent>& midi)
{
    std::vector<Timecode> timecodes;

    for (const auto& e : midi)
        if (isFullFrame (e))
            timecodes.push_back (timecodeOfFullFrame (e));

    return timecodes;
}

// Eight pieces from piece 0 to piece 7 make one timecode; a piece out of turn starts over.
std::vector<Timecode> quarterFrameTimecodesIn (const std::vector<MidiEvent>& midi)
{
    std::vector<Timecode> timecodes;
    int nibbles[8] {};
    int expectedPiece = 0;

    for (const auto& e : midi)
    {
        if (e.bytes.size() != 2 || e.bytes[0] != 0xF1)
            continue;

        const int piece = (e.bytes[1] >> 4) & 7;
        // A piece out of turn resets the count, and the test below then lets it through only if it
        // is piece 0. After 0, 1, 2 a 5 is dropped and the next 0 is awaited, while after 0, 1
        // another 0 begins a new timecode at once.
        expectedPiece = piece == expectedPiece ? expectedPiece : 0;

        if (piece != expectedPiece)
            continue;

        nibbles[piece] = e.bytes[1] & 15;

        if (++expectedPiece == 8)
        {
            // Even pieces carry the low four bits and odd pieces the high ones. Seconds of 59
            // arrive as 11 and 3: 11 | 48. Piece 7 also carries the rate above its lowest bit, so
            // only that bit counts towards the hours: 17 is 1 | 16.
            timecodes.push_back ({ nibbles[6] | ((nibbles[7] & 1) << 4), nibbles[4] | (nibbles[5] << 4),
                                   nibbles[2] | (nibbles[3] << 4), nibbles[0] | (nibbles[1] << 4) });
            expectedPiece = 0;
        }
    }

    return timecodes;
}

// Compares frame counts, not fields, so a carry is no special case: at 25 fps 01:00:00:24 and
// 01:00:01:00 are one apart. A list of fewer than two timecodes passes unchecked, which is why
// callers test the size first.
void expectConsecutive (const std::vector<Timecode>& timecodes, int step, const FrameRate& rate)
{
    for (size_t i = 1; i < timecodes.size(); ++i)
        EXPECT_EQ (TimecodeArithmetic::toFrameCount (timecodes[i], rate) - TimecodeArithmetic::toFrameCount (timecodes[i - 1], rate), step)
            << timecodes[i - 1].toString() << " then " << timecodes[i].toString();
}

const FrameRate fps25 { 25, false, false };
} // namespace

//==============================================================================
TEST (PluginHost, ReadsLtcOnItsInputAndSendsMidiTimeCodeIntact)
{
    const Timecode start { 1, 0, 0, 0 };
    const auto ltc = encodeLtc (25.0, start, 150);

    for (const auto& formatName : formatsBuilt())
    {
        SCOPED_TRACE (formatName);
        auto hosted = load (formatName);
        ASSERT_NE (hosted.instance, nullptr);
        EXPECT_EQ (hosted.instance->getTotalNumInputChannels(), 2);
        EXPECT_EQ (hosted.instance->getTotalNumOutputChannels(), 2);
        EXPECT_TRUE (hosted.instance->producesMidi());
        // A host delays other tracks to make up for reported latency, so any figure but zero would
        // shift them.
        EXPECT_EQ (hosted.instance->getLatencySamples(), 0);

        BlockSizes sizes;
        const auto heard = run (*hosted.instance, ltc, sizes);

        // What is read never reaches the outputs.
        EXPECT_TRUE (std::all_of (heard.left.begin(), heard.left.end(), [] (float v) { return v == 0.0f; }));

        for (const auto& e : heard.midi)
            EXPECT_TRUE (isFullFrame (e) || (e.bytes.size() == 2 && e.bytes[0] == 0xF1 && e.bytes[1] < 0x80))
                << "a message that is no MIDI Time Code, " << e.bytes.size() << " bytes from " << (int) e.bytes[0];

        // Through VST3 only full frames reach the host whole; LV2 carries quarter-frames as
        // they are.
        const auto timecodes = formatName == "VST3" ? fullFramesIn (heard.midi) : quarterFrameTimecodesIn (heard.midi);
        // Of 150 frames ten may be lost, mainly while the reader locks on. A quarter-frame
        // timecode takes two frames to send, so the same margin leaves 70, and successive ones are
        // two frames apart.
        const auto expectedCount = formatName == "VST3" ? 140 : 70;
        ASSERT_GE ((int) timecodes.size(), expectedCount);
        expectConsecutive (timecodes, formatName == "VST3" ? 1 : 2, fps25);
        EXPECT_GE (TimecodeArithmetic::toFrameCount (timecodes.front(), fps25), TimecodeArithmetic::toFrameCount (start, fps25));
        EXPECT_LE (TimecodeArithmetic::toFrameCount (timecodes.back(), fps25), TimecodeArithmetic::toFrameCount (start, fps25) + 150);

        if (formatName == "VST3")
        {
            EXPECT_TRUE (std::none_of (heard.midi.begin(), heard.midi.end(), [] (const MidiEvent& e) { return e.bytes[0] == 0xF1; }));
        }
    }
}

//==============================================================================
// A host playing from 00:59:58:00 at 25 frames per second (the instance's own rate is 24, so
// only the host's rate can give 25), then locating, looping over two seconds and stopping; the
// same again after the host changes its sample rate and block size.
TEST (PluginHost, LaysLtcOnTheHostTimelineThroughLocatesAndLoops)
{
    auto hosted = load ("VST3");
    ASSERT_NE (hosted.instance, nullptr);
    auto& instance = *hosted.instance;

    // This is the timecode at timeline sample 0. Playing from 8 seconds therefore starts at
    // 00:59:58:00, and two seconds later the hour turns over.
    const Timecode offset { 0, 59, 50, 0 };
    setTicklaneState (instance, instanceState (true, offset, 0, true));

    ScriptedPlayHead playHead;
    instance.setPlayHead (&playHead);

    for (const auto rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        // The instance is released before its rate changes and prepared again after it, the order
        // a host has to keep.
        instance.releaseResources();
        instance.setRateAndBufferSizeDetails (rate, 2048);
        instance.prepareToPlay (rate, 2048);

        const auto samplesPerBeat = rate / 2.0; // 120 beats a minute
        const auto second = (juce::int64) rate;
        // The extra 777 samples are less than one frame at either rate (1920 or 1764), so the
        // locate lands inside a frame and not on its edge.
        const auto locateTo = 30 * second + 777;
        const auto loopStart = 40 * second, loopEnd = 42 * second;

        juce::int64 timelinePosition = 8 * second;
        bool playing = true, located = false, looping = false;
        TimelineLtcCheck::TimelineOfSamples timeline;
        BlockSizes sizes;

        // The input is silence, so whatever is heard was generated. By input time the transport
        // plays from 8 seconds, locates at 2, loops from 3 and stops at 8, each change taking
        // effect with the first block that starts at or after that time.
        const auto heard = run (instance, std::vector<float> ((size_t) (12 * second), 0.0f), sizes, [&] (juce::int64 start, int n) {
            // Where the transport goes between blocks, as a host moves it.
            if (! located && start >= 2 * second)
            {
                located = true;
                timelinePosition = locateTo;
            }
            else if (located && ! looping && start >= 3 * second)
            {
                looping = true;
                timelinePosition = loopStart;
            }
            else if (looping && start >= 8 * second)
            {
                playing = false;
            }

            auto& p = playHead.position;
            p.setIsPlaying (playing);
            p.setTimeInSamples (timelinePosition);
            // At 48 kHz a beat is 24000 samples, so 8 seconds is beat 16 and the loop runs from
            // beat 80 to 84.
            p.setPpqPosition ((double) timelinePosition / samplesPerBeat);
            p.setBpm (120.0);
            p.setIsLooping (looping);
            p.setLoopPoints (juce::AudioPlayHead::LoopPoints { (double) loopStart / samplesPerBeat, (double) loopEnd / samplesPerBeat });
            p.setFrameRate (juce::AudioPlayHead::FrameRate().withBaseRate (25));
            p.setEditOriginTime (0.0);

            // Notes for each output sample which timeline sample it belongs to, with -1 for
            // stopped. A block may run past the loop end: at 48 kHz, 2016010 becomes 1920010. One
            // subtraction is enough, as a block is far shorter than the two-second loop.
            for (int i = 0; i < n; ++i)
            {
                auto t = timelinePosition + i;

                if (looping && t >= loopEnd)
                    t = loopStart + (t - loopEnd);

                timeline.push_back (playing ? t : -1);
            }

            // Continues from the last sample noted, so a wrap inside the block carries over to the
            // next one. While stopped the last entry is -1 and must not be used.
            if (playing)
                timelinePosition = timeline.back() + 1;
        });

        const auto result = TimelineLtcCheck::check (heard.left, timeline, offset, fps25, rate);

        for (const auto& failure : result.failures)
            ADD_FAILURE() << failure;

        // Two seconds from 00:59:58:00, a second after the locate, five seconds of the loop.
        EXPECT_GE (result.framesChecked, 8 * 25 - 8);
        EXPECT_GE (result.framesDecoded, result.framesChecked / 2);
        // Eight seconds after 00:59:50:00, whatever the sample rate.
        EXPECT_EQ (HostTimelineGenerator::timecodeAt (8 * second, offset, fps25, rate), (Timecode { 0, 59, 58, 0 }));

        // Stopped, nothing goes out.
        for (size_t i = 0; i < timeline.size(); ++i)
        {
            if (timeline[i] < 0)
            {
                // Fatal, so sound after the stop is reported once and not for each sample.
                ASSERT_EQ (heard.left[i], 0.0f) << "sample " << i << " after the stop";
            }
        }
    }

    instance.setPlayHead (nullptr);
}

//==============================================================================
// One instance reads a track while the other stripes its own timeline; neither hears the other.
TEST (PluginHost, TwoInstancesStayApart)
{
    auto reading = load ("VST3");
    auto striping = load ("VST3");
    ASSERT_NE (reading.instance, nullptr);
    ASSERT_NE (striping.instance, nullptr);

    const Timecode stripeOffset { 10, 0, 0, 0 };
    // The stripe starts at hour 10 and the recorded track at hour 1, so the hour alone tells which
    // instance a timecode came from.
    setTicklaneState (*striping.instance, instanceState (true, stripeOffset, 1, true));

    ScriptedPlayHead playHead;
    playHead.position.setIsPlaying (true);
    playHead.position.setFrameRate (juce::AudioPlayHead::FrameRate().withBaseRate (25));
    playHead.position.setEditOriginTime (0.0);
    // Both instances share one transport, and only the state set above makes them behave
    // differently.
    reading.instance->setPlayHead (&playHead);
    striping.instance->setPlayHead (&playHead);

    const auto ltc = encodeLtc (25.0, { 1, 0, 0, 0 }, 100);
    juce::AudioBuffer<float> buffer (2, 2048);
    juce::MidiBuffer midi;
    BlockSizes sizes;
    std::vector<MidiEvent> readingMidi, stripingMidi;
    std::vector<float> stripe;

    for (size_t start = 0; start < ltc.size();)
    {
        const int n = (int) std::min<size_t> ((size_t) sizes.next(), ltc.size() - start);
        playHead.position.setTimeInSamples ((juce::int64) start);

        for (auto* hosted : { &reading, &striping })
        {
            // Refilled for each instance, since processBlock overwrites the buffer and the second
            // would otherwise receive the first one's output.
            buffer.setSize (2, n, false, false, true);

            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, ltc.data() + start, n);

            midi.clear();
            hosted->instance->processBlock (buffer, midi);
            auto& heardMidi = hosted == &reading ? readingMidi : stripingMidi;

            for (const auto m : midi)
                heardMidi.push_back ({ (juce::int64) start + m.samplePosition, { m.data, m.data + m.numBytes } });

            if (hosted == &striping)
                stripe.insert (stripe.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            else
                EXPECT_EQ (buffer.getMagnitude (0, n), 0.0f);
        }

        start += (size_t) n;
    }

    const auto read = fullFramesIn (readingMidi);
    const auto striped = fullFramesIn (stripingMidi);
    // Of the 100 frames fed in, ten may be lost at the start and the end.
    ASSERT_GE (read.size(), 90u);
    ASSERT_GE (striped.size(), 90u);
    EXPECT_TRUE (std::all_of (read.begin(), read.end(), [] (const Timecode& t) { return t.hours == 1; }));
    EXPECT_TRUE (std::all_of (striped.begin(), striped.end(), [] (const Timecode& t) { return t.hours == 10; }));

    // The transport runs from 0 without a jump, so output sample i belongs to timeline sample i.
    TimelineLtcCheck::TimelineOfSamples timeline (stripe.size());
    std::iota (timeline.begin(), timeline.end(), 0);
    const auto result = TimelineLtcCheck::check (stripe, timeline, stripeOffset, fps25, sampleRate);
    // front() is evaluated only when the expectation fails, and then the list is not empty.
    EXPECT_TRUE (result.failures.empty()) << result.failures.front();
    EXPECT_GE (result.framesChecked, 99);

    reading.instance->setPlayHead (nullptr);
    striping.instance->setPlayHead (nullptr);
}

//==============================================================================
TEST (PluginHost, StateSurvivesARoundTripThroughTheHost)
{
    auto first = load ("VST3");
    auto second = load ("VST3");
    ASSERT_NE (first.instance, nullptr);
    ASSERT_NE (second.instance, nullptr);

    // Read before anything is restored: it shows that the second instance starts with a different
    // source, so the match at the end has to come from the saved state.
    const auto fresh = ticklaneStateOf (*second.instance);
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (fresh->getStringAttribute ("generateFrom"), "startOffset");

    const auto wanted = instanceState (true, { 1, 0, 0, 0 }, 3, true);
    setTicklaneState (*first.instance, wanted);

    // The host's whole state is handed over, as a saved project would do, and not just the
    // instance's part of it.
    juce::MemoryBlock saved;
    first.instance->getStateInformation (saved);
    second.instance->setStateInformation (saved.getData(), (int) saved.getSize());

    const auto restored = ticklaneStateOf (*second.instance);
    ASSERT_NE (restored, nullptr);
    // With false the order of the attributes counts as well as their values.
    EXPECT_TRUE (restored->isEquivalentTo (&wanted, false)) << restored->toString();
}
