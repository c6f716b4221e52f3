#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#if JUCE_LINUX

    #include "JackLibrary.h"
    #include "standalone/timing/MidiEventQueue.h"

    #include "engine/mtc/MtcReceiver.h"

    #include <atomic>
    #include <memory>

namespace ZelStandalone
{

//==============================================================================
/** The MIDI ports of the program's JACK client: one output, on which the messages of each
    audio block leave at their sample positions one period later, and one input, whose MIDI
    Time Code is decoded as it arrives, stamped with the frame time of each message.

    The ports sit on the client that plays the audio, so they cost JACK no client of their
    own, and the client's process callback frames every cycle: beginCycle() notes the
    cycle's start and reads the input, the audio callback runs and queues its block with
    pushBlock(), and endCycle() writes what falls due in the cycle. Every frame time is thus
    the cycle's own.

    Everything but the constructor, the latencies, updateClockOffset() and serverShutDown()
    belongs to the client's process thread.
*/
class JackMidiOutput
{
public:
    /** Registers the ports on a client that is not active yet (the input only when its name
        is not empty). Null when the output port cannot be registered.
    */
    static std::unique_ptr<JackMidiOutput> registerOn (jack_client_t* client, const juce::String& portName,
                                                       const juce::String& inputPortName = {});

    /** The owning client's shutdown callback: nothing is queued or sent from then on. */
    void serverShutDown() noexcept { alive = false; }

    /** The owning client's process callback, before its audio callback. */
    void beginCycle (juce::uint32 numFrames) noexcept;

    /** The owning client's process callback, after its audio callback. */
    void endCycle (juce::uint32 numFrames) noexcept;

    /** The owning client's process callback, before each audio callback of a cycle that is
        played in several blocks: where the next block starts in the cycle. Every offset the
        audio callback hands in or gets back counts from that block's start.
    */
    void setBlockOffset (juce::uint32 framesIntoCycle) noexcept { blockOffset = framesIntoCycle; }

    /** Process thread: the frames of the current cycle, the server's period. Messages leave a
        period after the cycle they were queued in.
    */
    juce::uint32 getCycleFrames() const noexcept { return cycleFrames; }

    /** Audio callback: queues the block's messages for the next cycle. Allocates, locks and
        waits for nothing.
    */
    void pushBlock (const juce::MidiBuffer& midi, int numSamples, int extraDelaySamples = 0) noexcept;

    /** Audio callback: when the frame `offset` samples after the start of this block is due,
        by JACK's own estimate of its frames' times, on the steady clock in nanoseconds since
        its epoch. Lets a sender of its own time what it sends as exactly as the port is
        timed. False without a server.
    */
    bool timeOfFrame (juce::int64 offset, juce::int64& steadyNanoseconds) noexcept;

    /** The inverse: where a steady-clock time falls, as a frame time counted from the start
        of this block (negative: before it). Same thread. False without a server.
    */
    bool frameOfTime (juce::int64 steadyNanoseconds, juce::int64& offset) noexcept;

    /** Measures how far the steady clock is from JACK's; any thread but the audio thread.
        timeOfFrame() goes by the last measurement.
    */
    void updateClockOffset() noexcept;

    /** The frame edges decoded from the input port's MIDI Time Code, their times in JACK
        frames; drained by the audio callback.
    */
    MtcReceiver& getMtcReceiver() noexcept { return mtcReceiver; }

    /** Audio callback: where the JACK frame `frame` (taken modulo 2^32) falls, counted from
        the start of this block (negative: before it). False without a server.
    */
    bool offsetOfFrame (juce::int64 frame, juce::int64& offset) noexcept;

    /** Reads the ports' latencies again; the client's latency, buffer-size and connection
        callbacks call it, never the process thread.
    */
    void refreshLatencies() noexcept;

    /** The input port's capture latency: how long before reaching it a message left the world.
        Any thread: the value refreshLatencies() read.
    */
    int getInputCaptureLatency() const noexcept { return captureLatency.load (std::memory_order_relaxed); }

    /** The port's playback latency: how long after leaving it a message reaches the world. */
    int getPlaybackLatency() const noexcept { return playbackLatency.load (std::memory_order_relaxed); }

    /** The ports themselves, for the client's own latency bookkeeping. */
    jack_port_t* getOutputPort() const noexcept { return port; }
    jack_port_t* getInputPort() const noexcept { return inputPort; }

    /** Messages that found no room, in the queue or in the port's buffer. */
    int getNumDropped() const noexcept { return numDropped.load(); }

private:
    JackMidiOutput (jack_client_t*, jack_port_t* output, jack_port_t* input);

    void readInput (juce::uint32 numFrames) noexcept;

    jack_client_t* const client;
    jack_port_t* const port;
    jack_port_t* const inputPort; // null without a name
    MidiEventQueue queue { 1024 };
    std::atomic<bool> alive { true };
    juce::uint32 cycleStart = 0, cycleFrames = 0, blockOffset = 0;
    bool cycleSeen = false;
    std::atomic<int> captureLatency { 0 }, playbackLatency { 0 };
    std::atomic<int> numDropped { 0 };
    std::atomic<juce::int64> steadyMinusJackNanoseconds { 0 };

    MtcReceiver mtcReceiver;
    // The cycle starts counted on without wrapping, for the decoder.
    juce::int64 unwrappedCycleStart = 0;

    JUCE_DECLARE_NON_COPYABLE (JackMidiOutput)
};

} // namespace ZelStandalone

#endif
