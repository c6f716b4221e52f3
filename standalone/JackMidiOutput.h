#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#if JUCE_LINUX

    #include "MidiEventQueue.h"

    #include "engine/MtcReceiver.h"

    #include <atomic>
    #include <memory>

namespace ZelStandalone
{

//==============================================================================
/** A JACK client of its own with one MIDI output port, on which the messages of each audio
    block leave at their sample positions, one period later, and one MIDI input port, whose
    MIDI Time Code is decoded in this client's own callback as it arrives, stamped with the
    frame time of each message.

    The framework keeps its JACK client to itself, so the port cannot sit on the client that
    plays the audio. Both clients run in the same JACK cycles, though: pushBlock(), called
    from the audio client's process callback, stamps each message with that cycle's frame
    time plus its position plus the period, and this client's own process callback writes it
    into the port's buffer at that frame in the next cycle. The latency is thus exactly one
    period whichever client JACK happens to run first.

    The audio cycle's frame time comes from this client: its last frame time, which some
    servers keep per client and so may still name the cycle before; there the server's
    estimate of now tells whether the current cycle is the next one.

    libjack is loaded at run time, as the framework loads it, so that the program starts and
    runs without it.
*/
class JackMidiOutput
{
public:
    /** Opens a client of this name (JACK may append a number) and registers and activates
        the ports (the input only when its name is not empty). Null when libjack or a running
        JACK server cannot be found; a server is never started for it.
    */
    static std::unique_ptr<JackMidiOutput> open (const juce::String& clientName, const juce::String& portName,
                                                 const juce::String& inputPortName = {});

    /** Deactivates and closes the client; its port disappears with it. */
    ~JackMidiOutput();

    /** False once the JACK server has shut the client down; it then only waits to be closed. */
    bool isAlive() const noexcept { return alive.load(); }

    /** Audio thread of the audio client, inside its JACK process callback: queues the
        block's messages for the next cycle. Allocates, locks and waits for nothing.
    */
    void pushBlock (const juce::MidiBuffer& midi, int numSamples, int extraDelaySamples = 0) noexcept;

    /** Audio thread of the audio client, inside its JACK process callback: when the frame
        `offset` samples after the start of this cycle is due, by JACK's own estimate of its
        frames' times, on the steady clock in nanoseconds since its epoch. Lets a sender of
        its own time what it sends as exactly as the port is timed. False without a server.
    */
    bool timeOfFrame (int numSamples, juce::int64 offset, juce::int64& steadyNanoseconds) noexcept;

    /** The inverse: where a steady-clock time falls, as a frame time counted from the start
        of this cycle (negative: before it). Same thread. False without a server.
    */
    bool frameOfTime (int numSamples, juce::int64 steadyNanoseconds, juce::int64& offset) noexcept;

    /** Measures how far the steady clock is from JACK's; any thread but the audio thread.
        timeOfFrame() goes by the last measurement.
    */
    void updateClockOffset() noexcept;

    /** The frame edges decoded from the input port's MIDI Time Code, their times in JACK
        frames; drained by the audio client.
    */
    MtcReceiver& getMtcReceiver() noexcept { return mtcReceiver; }

    /** Audio thread of the audio client, inside its JACK process callback: where the JACK
        frame `frame` (taken modulo 2^32) falls, counted from the start of this cycle
        (negative: before it). False without a server.
    */
    bool offsetOfFrame (int numSamples, juce::int64 frame, juce::int64& offset) noexcept;

    /** The input port's capture latency: how long before reaching it a message left the world. */
    int getInputCaptureLatency() const noexcept;

    /** The port's playback latency: how long after leaving it a message reaches the world. */
    int getPlaybackLatency() const noexcept;

    /** Messages that found no room, in the queue or in the port's buffer. */
    int getNumDropped() const noexcept { return numDropped.load(); }

    struct Api;
    struct Client;

private:
    JackMidiOutput();

    static int processCallback (juce::uint32 numFrames, void* self);
    static void shutdownCallback (void* self);
    int process (juce::uint32 numFrames) noexcept;
    void readInput (juce::uint32 numFrames, juce::uint32 cycleStart) noexcept;

    /** The frame time at which the audio client's current cycle began. */
    juce::uint32 audioCycleStart (int numSamples) noexcept;

    std::unique_ptr<Client> client;
    MidiEventQueue queue { 1024 };
    std::atomic<bool> alive { true };
    std::atomic<juce::uint32> ownCycleStart { 0 };
    std::atomic<bool> ownCycleSeen { false };
    bool lastFrameTimeShared = false; // audio thread only
    std::atomic<int> numDropped { 0 };
    std::atomic<juce::int64> steadyMinusJackNanoseconds { 0 };

    MtcReceiver mtcReceiver;
    // This client's callback alone: its cycle starts counted on without wrapping.
    bool inputFramesSeen = false;
    juce::uint32 lastInputCycleStart = 0;
    juce::int64 unwrappedCycleStart = 0;

    JUCE_DECLARE_NON_COPYABLE (JackMidiOutput)
};

} // namespace ZelStandalone

#endif
