#pragma once

#include "engine/settings/SyncSettings.h"
#include "engine/timecode/FrameContinuity.h"

#include <atomic>
#include <limits>

//==============================================================================
/** One source's frames as they reach the audio stream: its own continuity (a backup's frames
    are checked against its own previous frames, never against those of the source followed),
    when its last frame arrived, whether it is live, and its counts.

    The audio thread owns all of it but the counts, which any thread may read.
*/
struct TimecodeInput
{
    static constexpr juce::int64 noFrame = std::numeric_limits<juce::int64>::min();

    FrameContinuity continuity;
    juce::int64 lastStart = noFrame; // the stream sample where its last frame taken starts

    juce::int64 lastArrival = noFrame, lastTakenArrival = noFrame, liveSince = 0;
    int run = 0;                        // frames in a row its continuity took, up to two
    bool live = false, wasLive = false; // wasLive: live once before, since the stream started

    std::atomic<juce::int64> framesTaken { 0 }, framesDropped { 0 }, timesFollowed { 0 };
    std::atomic<int> state { 0 }; // a SourceSelector::State, for the page
};

//==============================================================================
/** Chooses which of the listed sources the clock follows; positions are samples of the audio
    stream the frames are stamped on.

    A source is live once two of its frames in a row follow on from one another, and stays live
    until none has arrived for the failover time. The clock follows the highest live source in
    the list; when that one stops being live, the next live one at once. A higher source that
    comes back (live once before) is followed only once it has stayed live for the failback
    time, so a source that keeps dropping out never pulls the clock back and forth faster than
    that; one live for the first time is followed at once, so that sources that start together
    end on the highest. While none is live, the frames of the highest source that took a frame
    within the failover time reach the clock, as
    a single source's always did: the clock locks, freewheels and stops on them as ever.

    No allocation, no lock: the audio thread owns it.
*/
class SourceSelector
{
public:
    enum class State
    {
        silent,
        live,
        followed
    };

    static constexpr int numKinds = 8; // room for every TimecodeSource there may be

    /** Keeps what each source has shown so far; the source followed stays followed if listed. */
    void setSources (const TimecodeSourceList&) noexcept;
    const TimecodeSourceList& getSources() const noexcept { return sources; }

    void setTimes (juce::int64 failoverSamples, juce::int64 failbackSamples) noexcept;

    /** The stream starts afresh: nothing is live or followed; the counts and the continuity stay. */
    void restart() noexcept;

    /** A frame of `source` with possible digits arrived, starting at `sample`; `taken` when its
        own continuity took it. Returns whether the source's frames reach the clock now; false
        for a source that is not listed.
    */
    bool frameArrived (TimecodeSource, juce::int64 sample, bool taken) noexcept;

    /** A frame of `source` no timecode has, or one from before its last: only counted. */
    void frameDropped (TimecodeSource) noexcept;

    /** Chooses again as of `sample`, the end of a block: a source silent for the failover
        time is no longer live. Publishes each source's state.
    */
    void advanceTo (juce::int64 sample) noexcept;

    /** The index in the list of the source followed, or -1 while none is live. */
    int getFollowedIndex() const noexcept { return followed; }
    bool follows (TimecodeSource s) const noexcept { return followed >= 0 && sources.items[(size_t) followed] == s; }

    /** The source whose frames reach the clock: the one followed, or while none is live the
        highest whose continuity took a frame within the failover time; -1 when there is none.
    */
    int getClockIndex (juce::int64 now) const noexcept;

    bool isLive (int index) const noexcept;
    State stateOf (int index) const noexcept;

    TimecodeInput& input (TimecodeSource s) noexcept { return inputs[(size_t) kindOf (s)]; }
    const TimecodeInput& input (TimecodeSource s) const noexcept { return inputs[(size_t) kindOf (s)]; }

private:
    static int kindOf (TimecodeSource s) noexcept { return juce::jlimit (0, numKinds - 1, (int) s); }
    const TimecodeInput& at (int index) const noexcept { return input (sources.items[(size_t) index]); }
    TimecodeInput& at (int index) noexcept { return input (sources.items[(size_t) index]); }
    void expire (juce::int64 now) noexcept;
    void choose (juce::int64 now) noexcept;
    void follow (int index) noexcept;

    TimecodeSourceList sources = TimecodeSourceList::of (TimecodeSource::ltcInput);
    std::array<TimecodeInput, numKinds> inputs;
    juce::int64 failoverSamples = 24000, failbackSamples = 144000;
    int followed = -1;
};
