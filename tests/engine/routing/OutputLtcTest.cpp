#include <gtest/gtest.h>

#include "support/LtcTestSignals.h"

#include <optional>

using namespace LtcTestSignals;

namespace
{
/** The jam-sync LTC a processor writes while it chases `input`, with the LTC out's route. */
std::vector<float> chase (const std::vector<float>& input, const OutputRoute& route)
{
    Rig rig (256);
    rig.processor.setOffset (*SyncOffset::parse ("00:00:01:00"));
    rig.processor.setOutputRoute (OutputId::ltcOut, route);
    rig.processor.setGenerateMode (GenerateMode::chaseSource);
    rig.processor.setGenerating (true, 0, 0, 0, 0);
    rig.run (input, input);
    return rig.out0;
}

/** The count the chaser's frames at the rate read name, between where two of them start:
    where the chaser puts the source's own frames is where the clock says they fall, settling
    on the tape as the clock's loop does.
*/
struct ChaseLine
{
    ChaseLine (const std::vector<ParsedFrame>& framesToUse, const FrameRate& rateOfFrames) : frames (framesToUse), rate (rateOfFrames) {}

    /** Nothing where the sample lies outside two frames that follow on. */
    std::optional<double> countAt (double s) const
    {
        for (size_t i = 1; i < frames.size(); ++i)
        {
            const auto& a = frames[i - 1];
            const auto& b = frames[i];

            if ((double) a.startSample <= s && s < (double) b.startSample)
            {
                if (b.timecode != TimecodeArithmetic::next (a.timecode, rate))
                    return std::nullopt;

                return (double) TimecodeArithmetic::toFrameCount (a.timecode, rate)
                    + (s - (double) a.startSample) / (double) (b.startSample - a.startSample);
            }
        }

        return std::nullopt;
    }

    const std::vector<ParsedFrame>& frames;
    FrameRate rate;
};
} // namespace

//==============================================================================
TEST (OutputLtc, AtARateOfItsOwnEachFrameNamesTheMomentItsEdgeFallsOn)
{
    const struct
    {
        FrameRate source;
        OutputRate rate;
        const char* ownOffset;
        Timecode start; // a second before the offset that moves everything
    } cases[] = {
        { { 25 }, OutputRate::fps30, "00:00:00:02", { 0, 0, 58, 0 } },
        { { 25 }, OutputRate::fps2997df, "00:00:00:00", { 0, 0, 58, 0 } }, // across the minute drop-frame skips
        { { 30, true }, OutputRate::fps25, "-00:00:00:01", { 0, 0, 58, 0 } },
        { { 24 }, OutputRate::fps30, "00:00:00:00", { 0, 0, 58, 0 } },
        { { 30 }, OutputRate::fps24, "00:00:00:03", { 0, 0, 58, 0 } },
        { { 25 }, OutputRate::fps30, "00:00:00:00", { 23, 59, 57, 0 } }, // across midnight
    };

    for (const auto& c : cases)
    {
        const auto out = OutputSettings::toFrameRate (c.rate);
        SCOPED_TRACE ((c.source.toLabel() + " as " + out.toLabel()).toStdString());
        const auto input = encodeLabels (c.source, labelsFrom (c.start, 4 * c.source.framesPerSecond, c.source));

        // Where the chaser puts the source's own frames is where the clock says they fall.
        const auto reference = parseFrames (chase (input, {}), sampleRate / c.source.realFramesPerSecond());
        ASSERT_GT (reference.size(), (size_t) 60);
        const ChaseLine line (reference, c.source);

        const auto offset = SyncOffset::parse (c.ownOffset);
        const auto frames = parseFrames (chase (input, { *offset, c.rate }), sampleRate / out.realFramesPerSecond());
        const auto ownFrames = offset->toFrames (out);
        const auto samplesPerOutputFrame = sampleRate / out.realFramesPerSecond();
        ASSERT_GT (frames.size(), (size_t) (3 * out.framesPerSecond));

        // The first frames go out while the rate is still being read: judged from the fourth on.
        size_t judged = 0;

        for (size_t i = 3; i < frames.size(); ++i)
        {
            const auto& f = frames[i];
            SCOPED_TRACE (f.timecode.toString().toStdString());
            EXPECT_EQ (f.dropFrame, out.usesDropFrame());
            EXPECT_TRUE (TimecodeArithmetic::isValid (f.timecode, out));

            // Its first edge where the moment crosses the frame it names, less its own offset.
            // The reference is read up to the end of the tape; the output may freewheel on.
            const auto source = line.countAt ((double) f.startSample);

            if (! source)
                continue;

            ++judged;
            const auto moment = OutputTimebase::convertCount (*source, c.source, out);
            const auto named = TimecodeArithmetic::toFrameCount (f.timecode, out) - ownFrames;
            const auto day = (double) TimecodeArithmetic::framesPerDay (out);
            const auto apart = moment - (double) named;
            EXPECT_NEAR ((apart - std::round (apart / day) * day) * samplesPerOutputFrame, 0.0, 2.0);

            if (i > 3)
            {
                EXPECT_EQ (f.timecode, TimecodeArithmetic::next (frames[i - 1].timecode, out));
                EXPECT_NEAR ((double) (f.startSample - frames[i - 1].startSample), samplesPerOutputFrame, 2.0);
            }
        }

        EXPECT_GT (judged, (size_t) (3 * out.framesPerSecond));
    }
}

TEST (OutputLtc, ARateThatNumbersItsFramesAlikeGoesOneToOne)
{
    const struct
    {
        FrameRate source;
        OutputRate rate;
    } cases[] = {
        { { 30, false, true }, OutputRate::fps30 },
        { { 24, false, true }, OutputRate::fps24 },
        { { 25 }, OutputRate::fps25 },
        { { 30, true }, OutputRate::fps2997df },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source.toLabel().toStdString());
        const auto input = encodeLabels (c.source, labelsFrom ({ 10, 0, 59, 0 }, 3 * c.source.framesPerSecond, c.source));
        const auto offset = *SyncOffset::parse ("-00:00:00:02");
        const auto atTheRateRead = chase (input, { offset, OutputRate::source });
        const auto atItsOwn = chase (input, { offset, c.rate });

        // Frame for frame, sample for sample, the LTC the rate read gives.
        EXPECT_GT (parseFrames (atItsOwn, sampleRate / c.source.realFramesPerSecond()).size(), (size_t) (2 * c.source.framesPerSecond));
        EXPECT_TRUE (atItsOwn == atTheRateRead);
    }
}
