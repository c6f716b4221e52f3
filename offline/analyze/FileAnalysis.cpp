/*
 * Feeds a recording through LtcSignalAnalyser block by block and turns the resulting figures into
 * a text report or a JSON value. run() fills a FileAnalysis, which toText() and toJson() only
 * read. Both apply the recording's one drop-frame flag to every timecode they write. They differ
 * in precision and in how they treat a recording without LTC: the text stops after one line, while
 * the JSON keeps its keys and leaves some values void.
 */
#include "FileAnalysis.h"

#include "engine/analysis/LtcSignalAnalyser.h"

#include <cmath>

// blockSize must be positive, since it is both the buffer size and the loop step. When a read
// fails, path, sampleRate and seconds are already set but figures is as the caller passed it, so
// use the result only after true. A run ended by stop also returns true, with seconds still giving
// the whole file's length.
bool FileAnalysis::run (AudioFileInput& input, const juce::String& path, const int (&channels)[2], int blockSize,
                        FileAnalysis& result, const std::function<void (double)>& progress,
                        const std::function<bool()>& stop)
{
    result.path = path;
    result.sampleRate = input.getSampleRate();
    const auto length = input.getLengthInSamples();
    result.seconds = (double) length / result.sampleRate;

    // One analyser takes all blocks in file order, rather than one per block, because an LTC frame
    // can straddle a block boundary.
    LtcSignalAnalyser analyser (result.sampleRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::vector<float> mono ((size_t) blockSize);

    for (juce::int64 at = 0; at < length; at += blockSize)
    {
        // Asked before each read, so a stop waits for one block at most and the samples already
        // added are still analysed.
        if (stop != nullptr && stop())
            break;

        // The last block can be shorter: with 100000 samples and blocks of 4096, the pass at 98304
        // takes 1696. Beyond n, mono still holds the previous block.
        const auto n = (int) std::min<juce::int64> (blockSize, length - at);

        if (! input.read (buffer, at, n, channels))
            return false;

        const auto* a = buffer.getReadPointer (0);
        // A negative second channel number selects the first channel alone.
        const auto* b = channels[1] >= 0 ? buffer.getReadPointer (1) : nullptr;

        // The sum is clamped to full scale, so 0.8 and 0.7 give 1.0 rather than 1.5.
        for (int i = 0; i < n; ++i)
            mono[(size_t) i] = juce::jlimit (-1.0f, 1.0f, a[i] + (b != nullptr ? b[i] : 0.0f));

        analyser.addSamples (mono.data(), n);

        // Counts the block just added, so a run to the end reports exactly 1.0 last.
        if (progress != nullptr)
            progress ((double) (at + n) / (double) length);
    }

    result.figures = analyser.analyse();
    return true;
}

//==============================================================================
namespace AnalysisOutput
{
namespace
{
// Rounds before the sign test, so that the sign fits the digits printed: -0.04 with one decimal
// becomes -0.0, then 0.0, and with sign set it prints as "+0.0". NaN gets no plus, because its
// comparison is false.
juce::String fixed (double value, int decimals, bool sign = false)
{
    const double scale = std::pow (10.0, decimals);
    value = std::round (value * scale) / scale + 0.0; // no "-0.0"
    auto text = juce::String (value, decimals);
    return sign && value >= 0.0 ? "+" + text : text;
}

juce::String flagText (bool on) { return on ? "yes" : "no"; }

juce::String parityText (const LtcAnalysis& a)
{
    // Has to come first: with no frames read, a wrong count of zero would otherwise pass for
    // "right".
    if (a.framesRead == 0)
        return "unknown";

    if (a.framesWithWrongParity == 0)
        return "right";

    // Of 100 frames, 100 wrong ones give "wrong" and 3 give "wrong in 3 frames".
    return a.framesWithWrongParity == a.framesRead ? "wrong" : "wrong in " + juce::String (a.framesWithWrongParity) + " frames";
}

juce::String userBitsText (const LtcUserBitsChange& u)
{
    // Padding keeps the leading zeros: 0x12AB becomes "000012AB".
    auto text = juce::String::toHexString ((juce::int64) u.userBits).paddedLeft ('0', 8).toUpperCase();

    if (u.isDate)
        text << " (date " << juce::String::formatted ("%04d-%02d-%02d", u.year, u.month, u.day) << " " << u.timezone << ")";

    return text;
}

// The returned var shares ownership of the object by reference count, so nobody deletes it by
// hand. A repeated name would overwrite the earlier value.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> fields)
{
    auto* o = new juce::DynamicObject();

    for (const auto& f : fields)
        o->setProperty (f.first, f.second);

    return juce::var (o);
}

// JSON has no NaN or infinity, so these become a void var, which JUCE writes as null. 12.3456 at
// two decimals gives 12.35.
juce::var rounded (double value, int decimals)
{
    if (! std::isfinite (value))
        return {};

    const double scale = std::pow (10.0, decimals);
    return std::round (value * scale) / scale;
}
} // namespace

juce::String timecodeText (const Timecode& t, bool dropFrame)
{
    return juce::String::formatted ("%02d:%02d:%02d", t.hours, t.minutes, t.seconds) + (dropFrame ? ";" : ":")
        + juce::String::formatted ("%02d", t.frames);
}

juce::String toText (const FileAnalysis& f)
{
    const auto& a = f.figures;
    const bool df = a.dropFrame;
    juce::String s;
    s << f.path << ": ";

    // Without a frame there is no rate or timecode to show, so only the length of the audio is
    // reported.
    if (a.framesRead == 0)
    {
        s << "no LTC found (" << fixed (f.seconds, 1) << " s of audio)\n";
        return s;
    }

    s << a.rateLabel << " fps, speed " << fixed (a.speedPpm, 1, true) << " ppm, " << a.framesRead << " frames "
      << timecodeText (a.firstTimecode, df) << " to " << timecodeText (a.lastTimecode, df) << "\n";
    s << "  edge jitter   rms " << fixed (a.edgeJitterUs.rms, 1) << " us, peak " << fixed (a.edgeJitterUs.peak, 1) << " us";

    if (a.steps.empty())
        s << ", no steps\n";
    else
        s << ", " << (int) a.steps.size() << " step(s)\n";

    for (const auto& step : a.steps)
        s << "    step " << fixed (step.sizeMicroseconds, 1, true) << " us at sample " << step.sample << " "
          << timecodeText (step.timecode, df) << "\n";

    s << "  bit jitter    rms " << fixed (a.bitJitterUs.rms, 1) << " us, peak " << fixed (a.bitJitterUs.peak, 1) << " us\n";
    s << "  level         peak " << fixed (a.peakDbfs, 1) << " dBFS, peak-to-peak " << fixed (a.peakToPeakDbfs, 1)
      << " dBFS, DC " << fixed (a.dcOffset, 4, true) << ", asymmetry " << fixed (a.asymmetryPercent, 1, true) << " %\n";
    s << "  rise / fall   " << fixed (a.riseTimeUs, 1) << " / " << fixed (a.fallTimeUs, 1) << " us (SMPTE 12M: "
      << fixed (LtcAnalysis::standardRiseTimeUs - LtcAnalysis::standardRiseToleranceUs, 0) << " to "
      << fixed (LtcAnalysis::standardRiseTimeUs + LtcAnalysis::standardRiseToleranceUs, 0) << " us)\n";
    s << "  polarity      " << LtcAnalysis::polarityName (a.polarity) << "\n";
    s << "  flags         drop-frame " << flagText (a.dropFrame) << ", colour frame " << flagText (a.colourFrame)
      << ", BGF0 " << (int) a.bgf0 << " BGF1 " << (int) a.bgf1 << " BGF2 " << (int) a.bgf2
      << ", polarity-correction bit " << parityText (a) << "\n";

    for (const auto& u : a.userBits)
        s << "  user bits     " << userBitsText (u) << " from " << timecodeText (u.timecode, df) << "\n";

    s << "  errors        " << (a.errors.empty() ? juce::String ("none") : juce::String ((int) a.errors.size())) << "\n";

    // Padding lines up the columns; a longer kind or sample number is not cut.
    for (const auto& e : a.errors)
        s << "    " << juce::String (LtcSignalError::kindName (e.kind)).paddedRight (' ', 8) << " sample "
          << juce::String (e.sample).paddedRight (' ', 10) << " " << timecodeText (e.timecode, df) << "\n";

    return s;
}

juce::var toJson (const FileAnalysis& f)
{
    const auto& a = f.figures;
    const bool df = a.dropFrame;
    juce::Array<juce::var> steps, userBits, errors;

    for (const auto& step : a.steps)
        steps.add (object ({ { "sample", step.sample }, { "timecode", timecodeText (step.timecode, df) }, { "size_us", rounded (step.sizeMicroseconds, 2) } }));

    for (const auto& u : a.userBits)
    {
        auto entry = object ({ { "sample", u.sample }, { "timecode", timecodeText (u.timecode, df) }, { "bits", juce::String::toHexString ((juce::int64) u.userBits).paddedLeft ('0', 8).toUpperCase() } });

        // The key is added only for user bits that hold a date, so readers must expect it to be
        // absent. object() always returns a var holding a DynamicObject, so the pointer is valid.
        if (u.isDate)
            entry.getDynamicObject()->setProperty ("date", juce::String::formatted ("%04d-%02d-%02d", u.year, u.month, u.day) + " " + u.timezone);

        userBits.add (entry);
    }

    for (const auto& e : a.errors)
        errors.add (object ({ { "kind", LtcSignalError::kindName (e.kind) }, { "sample", e.sample }, { "timecode", timecodeText (e.timecode, df) } }));

    // There is no early return as in toText(): without frames, the rate and the first and last
    // timecode become void instead of showing default values as if they had been read.
    const bool found = a.framesRead > 0;

    return object ({
        { "file", f.path },
        { "sample_rate", f.sampleRate },
        { "seconds", rounded (f.seconds, 3) },
        { "frames_read", a.framesRead },
        { "rate", found ? juce::var (a.rateLabel) : juce::var() },
        { "first_timecode", found ? juce::var (timecodeText (a.firstTimecode, df)) : juce::var() },
        { "last_timecode", found ? juce::var (timecodeText (a.lastTimecode, df)) : juce::var() },
        { "speed_ppm", rounded (a.speedPpm, 2) },
        { "edge_jitter_us", object ({ { "rms", rounded (a.edgeJitterUs.rms, 2) }, { "peak", rounded (a.edgeJitterUs.peak, 2) } }) },
        { "edge_steps", steps },
        { "bit_jitter_us", object ({ { "rms", rounded (a.bitJitterUs.rms, 2) }, { "peak", rounded (a.bitJitterUs.peak, 2) } }) },
        { "level_dbfs", object ({ { "peak", rounded (a.peakDbfs, 2) }, { "peak_to_peak", rounded (a.peakToPeakDbfs, 2) } }) },
        { "dc_offset", rounded (a.dcOffset, 5) },
        { "asymmetry_percent", rounded (a.asymmetryPercent, 2) },
        { "rise_time_us", rounded (a.riseTimeUs, 2) },
        { "fall_time_us", rounded (a.fallTimeUs, 2) },
        { "rise_time_limits_us", object ({ { "min", LtcAnalysis::standardRiseTimeUs - LtcAnalysis::standardRiseToleranceUs }, { "max", LtcAnalysis::standardRiseTimeUs + LtcAnalysis::standardRiseToleranceUs } }) },
        { "polarity", LtcAnalysis::polarityName (a.polarity) },
        { "flags", object ({ { "drop_frame", a.dropFrame }, { "colour_frame", a.colourFrame }, { "bgf0", a.bgf0 }, { "bgf1", a.bgf1 }, { "bgf2", a.bgf2 }, { "polarity_bit", parityText (a) }, { "frames_with_wrong_polarity_bit", a.framesWithWrongParity } }) },
        { "user_bits", userBits },
        { "errors", errors },
    });
}
} // namespace AnalysisOutput
