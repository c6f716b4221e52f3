#pragma once

#include "engine/mtc/MtcSender.h"
#include "engine/routing/OutputTimebase.h"

//==============================================================================
/** What the processor hands every output for a block: the clock once it has taken the
    block's frames, the rate read and the offset that moves everything, and the window of
    the stream the block's messages name. An output that sends MIDI writes into `midi`.
*/
struct OutputBlock
{
    const TimecodeClock& clock;
    FrameRate sourceRate;           // the rate read; not known yet at first
    int sourceRateCode = 0;         // as MIDI Time Code numbers it
    juce::int64 sourceOffsetFrames; // the offset that moves everything, at the source's rate
    MtcSender::BlockInput window;   // the block, its lead and what MIDI Time Code adds to it
    juce::MidiBuffer& midi;
};

//==============================================================================
/** Something the clock's frame edges go out through: it takes them with its own offset and
    rate and writes its messages. A new output is a class behind this and a row in the
    processor's list. Audio thread, apart from setRoute().
*/
class TimecodeOutput
{
public:
    virtual ~TimecodeOutput() = default;

    /** The output's offset and rate; any thread, from the next block. */
    void setRoute (const OutputRoute& r) noexcept { route.store (r.pack(), std::memory_order_relaxed); }
    OutputRoute getRoute() const noexcept { return OutputRoute::unpack (route.load (std::memory_order_relaxed)); }

    /** Writes the block's messages. */
    virtual void process (const OutputBlock&) noexcept = 0;

    /** Whether anything takes what it writes; one nobody takes is passed over, which keeps
        the block's cost to the outputs in use. Any thread, from the next block.
    */
    void setWanted (bool shouldBeWritten) noexcept { wanted.store (shouldBeWritten, std::memory_order_relaxed); }
    bool isWanted() const noexcept { return wanted.load (std::memory_order_relaxed); }

    /** Audio thread: the clock's edges turned to this output's rate, for the block in hand. */
    const OutputTimebase& getTimebase() const noexcept { return timebase; }

protected:
    /** Takes the block's route and follows the clock for the window; the output's own offset in
        its frames comes back.
    */
    juce::int64 followBlock (const OutputBlock& block) noexcept
    {
        // Nearly every block has the route and rate of the last; the offset's count divides
        // several times, so it is worked out only when either changes.
        if (const auto packed = route.load (std::memory_order_relaxed); packed != blockRoutePacked)
        {
            blockRoutePacked = packed;
            blockRoute = OutputRoute::unpack (packed);
            offsetRateValid = false;
        }

        timebase.setRate (blockRoute.rate);
        timebase.follow (block.clock, block.sourceRate, block.sourceOffsetFrames, block.window.blockStart + block.window.lead);

        if (! offsetRateValid || timebase.getRate() != offsetRate)
        {
            offsetRate = timebase.getRate();
            offsetRateValid = true;
            ownOffsetFrames = blockRoute.offset.toFrames (offsetRate);
        }

        return ownOffsetFrames;
    }

    /** The rate code the output's messages carry: the rate read's, or its own. */
    int rateCodeFor (const OutputBlock& block) const noexcept
    {
        return timebase.convertsRate() || blockRoute.rate != OutputRate::source ? timebase.getMtcRateCode() : block.sourceRateCode;
    }

    OutputTimebase timebase;

private:
    std::atomic<juce::int64> route { OutputRoute().pack() };
    std::atomic<bool> wanted { true };

    // Audio thread: the route of the block in hand and its offset at the output's rate.
    juce::int64 blockRoutePacked = OutputRoute().pack();
    OutputRoute blockRoute;
    FrameRate offsetRate;
    bool offsetRateValid = false;
    juce::int64 ownOffsetFrames = 0;
};
