#include <gtest/gtest.h>

#include "engine/routing/SourceSelector.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr juce::int64 period = 1920; // 25 fps at 48 kHz
constexpr juce::int64 failover = 24000, failback = 144000;

TimecodeSourceList listOf (std::initializer_list<TimecodeSource> sources)
{
    TimecodeSourceList list;

    for (auto s : sources)
        list.add (s);

    return list;
}

/** A stretch of one source's frames: from `from` to before `to`, one a period. */
struct Burst
{
    TimecodeSource source;
    juce::int64 from, to;
    bool taken = true;
};

/** Feeds the bursts' frames in stream order, a block at a time, and records after every block
    which source was followed (-1 for none) and each switch.
*/
struct SelectorRun
{
    explicit SelectorRun (std::initializer_list<TimecodeSource> sources)
    {
        selector.setSources (listOf (sources));
        selector.setTimes (failover, failback);
    }

    void play (const std::vector<Burst>& bursts, juce::int64 end, juce::int64 block = 512)
    {
        std::vector<std::pair<juce::int64, const Burst*>> frames;

        for (const auto& b : bursts)
            for (auto t = b.from; t < b.to; t += period)
                frames.push_back ({ t, &b });

        std::stable_sort (frames.begin(), frames.end(), [] (auto& x, auto& y) { return x.first < y.first; });
        size_t next = 0;

        for (juce::int64 blockStart = 0; blockStart < end; blockStart += block)
        {
            for (; next < frames.size() && frames[next].first < blockStart + block; ++next)
                selector.frameArrived (frames[next].second->source, frames[next].first, frames[next].second->taken);

            selector.advanceTo (blockStart + block);
            const auto now = selector.getFollowedIndex();

            if (followedAfterBlock.empty() || now != followedAfterBlock.back())
                switches.push_back ({ blockStart + block, now });

            followedAfterBlock.push_back (now);
        }
    }

    int followedAt (juce::int64 sample, juce::int64 block = 512) const { return followedAfterBlock[(size_t) (sample / block)]; }

    SourceSelector selector;
    std::vector<int> followedAfterBlock;
    std::vector<std::pair<juce::int64, int>> switches; // (block end, index followed from there)
};

const auto ltc = TimecodeSource::ltcInput;
const auto mtc = TimecodeSource::mtcInput;
const auto artnet = TimecodeSource::artNetInput;
constexpr juce::int64 second = 48000;
} // namespace

//==============================================================================
TEST (SourceSelector, LiveAfterTwoFramesInSequenceAndSilentAfterTheFailoverTime)
{
    struct Case
    {
        const char* name;
        std::vector<bool> taken; // one frame a period from 0
        bool liveAfter;
    };

    const Case cases[] = {
        { "one frame", { true }, false },
        { "two in sequence", { true, true }, true },
        { "a held frame between", { true, false, true }, false },
        { "held, then two", { false, true, true }, true },
        { "live, then a held frame", { true, true, false }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SourceSelector s;
        s.setSources (listOf ({ mtc }));
        s.setTimes (failover, failback);

        for (size_t i = 0; i < c.taken.size(); ++i)
            s.frameArrived (mtc, (juce::int64) i * period, c.taken[i]);

        const auto last = (juce::int64) (c.taken.size() - 1) * period;
        s.advanceTo (last + 1);
        EXPECT_EQ (s.isLive (0), c.liveAfter);
        EXPECT_EQ (s.getFollowedIndex(), c.liveAfter ? 0 : -1);

        // Exactly the failover time without a frame still counts as live; a sample more does not.
        s.advanceTo (last + failover);
        EXPECT_EQ (s.isLive (0), c.liveAfter);
        s.advanceTo (last + failover + 1);
        EXPECT_FALSE (s.isLive (0));
        EXPECT_EQ (s.getFollowedIndex(), -1);
        EXPECT_EQ ((SourceSelector::State) s.input (mtc).state.load(), SourceSelector::State::silent);
    }
}

TEST (SourceSelector, FollowsTheHighestLiveSourceInTheOrderListed)
{
    struct Case
    {
        std::initializer_list<TimecodeSource> order;
        std::vector<Burst> bursts;
        int followed; // index in the order, after a second
    };

    const Case cases[] = {
        { { ltc, mtc }, { { ltc, 0, second }, { mtc, 0, second } }, 0 },
        { { mtc, ltc }, { { ltc, 0, second }, { mtc, 0, second } }, 0 },
        { { ltc, mtc }, { { mtc, 0, second } }, 1 },
        { { ltc, mtc, artnet }, { { artnet, 0, second } }, 2 },
        { { ltc, mtc, artnet }, { { artnet, 0, second }, { mtc, 0, second } }, 1 },
        // A source not listed is never followed, however live it is.
        { { ltc }, { { mtc, 0, second } }, -1 },
        // Frames its own continuity holds back never make a source live.
        { { ltc, mtc }, { { ltc, 0, second, false }, { mtc, 0, second } }, 1 },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (i);
        const auto& c = cases[i];
        SelectorRun run (c.order);
        run.play (c.bursts, second);
        EXPECT_EQ (run.followedAfterBlock.back(), c.followed);
    }
}

TEST (SourceSelector, FailsOverAfterTheSilenceAndBackAfterTheFailbackTime)
{
    struct Case
    {
        const char* name;
        juce::int64 ltcStopsAt, ltcBackAt; // LTC silent between; MTC runs throughout
        juce::int64 failoverAt;            // when MTC is followed, -1 for never
        juce::int64 failbackAt;            // when LTC is followed again, -1 for never
    };

    const Case cases[] = {
        // A dropout shorter than the failover time: the clock freewheels over it on LTC.
        { "short dropout", second, second + failover - period, -1, -1 },
        { "long dropout", second, 3 * second, second - period + failover, 3 * second + period + failback },
        { "dropout to the end", second, 20 * second, second - period + failover, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SelectorRun run ({ ltc, mtc });
        run.play ({ { ltc, 0, c.ltcStopsAt }, { ltc, c.ltcBackAt, 20 * second }, { mtc, 0, 20 * second } }, 20 * second);

        // Nothing until the second frame of each.
        std::vector<std::pair<juce::int64, int>> expected { { 512, -1 }, { period, 0 } };

        if (c.failoverAt >= 0)
            expected.push_back ({ (c.failoverAt / 512 + 1) * 512, 1 });

        if (c.failbackAt >= 0)
            expected.push_back ({ (c.failbackAt / 512 + 1) * 512, 0 });

        ASSERT_EQ (run.switches.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
        {
            // Decided at a frame or at a block's end, whichever comes first.
            EXPECT_NEAR ((double) run.switches[i].first, (double) expected[i].first, 512.0 + period) << i;
            EXPECT_EQ (run.switches[i].second, expected[i].second) << i;
        }

        EXPECT_EQ (run.selector.input (mtc).timesFollowed.load(), c.failoverAt >= 0 ? 1 : 0);
        EXPECT_EQ (run.selector.input (ltc).timesFollowed.load(), c.failbackAt >= 0 ? 2 : 1);
    }
}

TEST (SourceSelector, AFlappingSourceNeverPullsTheClockBackWithinTheFailbackTime)
{
    // LTC comes and goes: four seconds on, one off, for a minute; MTC runs throughout.
    for (const auto failbackTime : { (juce::int64) 0, failback, 10 * second })
    {
        SCOPED_TRACE (failbackTime);
        SelectorRun run ({ ltc, mtc });
        run.selector.setTimes (failover, failbackTime);
        std::vector<Burst> bursts { { mtc, 0, 60 * second } };

        for (juce::int64 t = 0; t < 60 * second; t += 5 * second)
            bursts.push_back ({ ltc, t, t + 4 * second });

        run.play (bursts, 60 * second);

        // Every return to LTC comes at least the failback time after LTC came back, so at least
        // that long after the switch away from it.
        for (size_t i = 1; i < run.switches.size(); ++i)
        {
            if (run.switches[i].second == 0 && run.switches[i - 1].second == 1)
            {
                EXPECT_GE (run.switches[i].first - run.switches[i - 1].first, failbackTime) << i;
            }
        }

        // Followed at the start, then after every return that outlasts the failback time.
        EXPECT_EQ (run.selector.input (ltc).timesFollowed.load(), failbackTime < 4 * second ? 12 : 1);

        // Nothing followed only until the first two frames are in, while MTC runs.
        for (size_t i = 4; i < run.followedAfterBlock.size(); ++i)
            ASSERT_NE (run.followedAfterBlock[i], -1) << i;
    }
}

TEST (SourceSelector, BothSilentFollowsNoneAndTheFirstBackTakesOverAtOnce)
{
    SelectorRun run ({ ltc, mtc });
    run.play ({ { ltc, 0, second }, { mtc, 0, 2 * second }, { mtc, 5 * second, 6 * second } }, 6 * second);

    EXPECT_EQ (run.followedAt (second / 2), 0);
    EXPECT_EQ (run.followedAt (second + failover + period), 1);
    EXPECT_EQ (run.followedAt (4 * second), -1);

    // Coming back with nothing live, MTC needs no failback time.
    EXPECT_EQ (run.followedAt (5 * second + 3 * period), 1);
}

TEST (SourceSelector, WhileNoneIsLiveTheHighestHeardLatelyReachesTheClock)
{
    SourceSelector s;
    s.setSources (listOf ({ ltc, mtc }));
    s.setTimes (failover, failback);

    // A lone first frame goes on to the clock, as a single source's always did; a frame its
    // continuity held back is no reason to leave it.
    EXPECT_TRUE (s.frameArrived (mtc, 0, true));
    EXPECT_FALSE (s.frameArrived (ltc, 10, false));
    EXPECT_EQ (s.getClockIndex (10), 1);
    EXPECT_TRUE (s.frameArrived (mtc, period, true));
    EXPECT_EQ (s.getFollowedIndex(), 1);

    // LTC, live for the first time beside it, takes over at once.
    EXPECT_FALSE (s.frameArrived (ltc, period + 10, true));
    EXPECT_TRUE (s.frameArrived (ltc, 2 * period + 10, true));
    EXPECT_EQ (s.stateOf (0), SourceSelector::State::followed);
    EXPECT_EQ (s.stateOf (1), SourceSelector::State::live);

    // Gone for longer than the failover time and back, it waits for the failback time while
    // MIDI Time Code carries on.
    const auto back = 2 * period + 10 + failover + 4 * period;
    bool ltcFollowedAgainAt = false;

    for (auto t = 2 * period; t < back + failback + 4 * period; t += period)
    {
        s.frameArrived (mtc, t, true);

        if (t > back)
            s.frameArrived (ltc, t + 10, true);

        s.advanceTo (t + 20);

        if (t + 10 < back + failback)
            ASSERT_EQ (s.getFollowedIndex(), t > 2 * period + 10 + failover ? 1 : 0) << t;
        else
            ltcFollowedAgainAt = ltcFollowedAgainAt || s.getFollowedIndex() == 0;
    }

    EXPECT_TRUE (ltcFollowedAgainAt);

    // With neither live, the higher one heard lately reaches the clock, the other does not.
    SourceSelector t;
    t.setSources (listOf ({ ltc, mtc }));
    t.setTimes (failover, failback);
    EXPECT_TRUE (t.frameArrived (ltc, 0, true));
    EXPECT_FALSE (t.frameArrived (mtc, 5, true));
    EXPECT_EQ (t.getClockIndex (failover), 0);
    EXPECT_EQ (t.getClockIndex (failover + 1), 1);
    EXPECT_EQ (t.getClockIndex (failover + 6), -1);
}

TEST (SourceSelector, ChangingTheListKeepsTheSourceFollowedWhereItIsStillListed)
{
    SelectorRun run ({ ltc, mtc });
    run.play ({ { mtc, 0, 2 * second } }, second);
    ASSERT_EQ (run.selector.getFollowedIndex(), 1);

    run.selector.setSources (listOf ({ mtc, artnet }));
    EXPECT_EQ (run.selector.getFollowedIndex(), 0);

    run.selector.setSources (listOf ({ artnet }));
    EXPECT_EQ (run.selector.getFollowedIndex(), -1);
    EXPECT_FALSE (run.selector.frameArrived (mtc, second, true));
    EXPECT_EQ ((SourceSelector::State) run.selector.input (mtc).state.load(), SourceSelector::State::silent);
}
