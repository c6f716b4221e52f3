#pragma once

#include "MidiFileTimeCode.h"
#include "engine/mtc/MtcReceiver.h"
#include "engine/processor/PluginProcessor.h"

//==============================================================================
/** Hands a MIDI file's MIDI Time Code to the processor as the app hands it what arrives at a
    MIDI input: each message, at its sample time, goes through the receiver the app uses, and
    the frame edges it places are given to the processor before the block by whose end the
    message has arrived, each at its own place in the stream (often in the past: a cycle of
    quarter-frames names its frames only once its last piece is in).
*/
class MtcFileFeed
{
public:
    MtcFileFeed (const MidiFileTimeCode&, double sampleRate);

    /** From the file's start to just after its last message. */
    juce::int64 getLengthInSamples() const noexcept;

    /** Before the block of `numSamples` from `blockStart`, the next of a run from sample 0. */
    void feed (PluginProjectAudioProcessor&, juce::int64 blockStart, int numSamples) noexcept;

    /** Whether the messages place any frame at all: a whole cycle or a full-frame message. */
    bool placesAnyFrame() const noexcept;

private:
    juce::int64 sampleOf (const MidiFileTimeCode::Message&) const noexcept;

    const MidiFileTimeCode& file;
    double sampleRate;
    size_t next = 0;
    MtcReceiver receiver;

    JUCE_DECLARE_NON_COPYABLE (MtcFileFeed)
};
