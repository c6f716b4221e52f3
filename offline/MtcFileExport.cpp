#include "MtcFileExport.h"

#include <cmath>
#include <limits>

MidiFileTiming MidiFileTiming::forSampleRate (double sampleRate) noexcept
{
    // The file format allows up to 32767 ticks per quarter note; the tempo is a whole number
    // of microseconds. Both must come out whole for one tick to be exactly one sample.
    const auto rate = (juce::int64) sampleRate;

    if ((double) rate == sampleRate && rate > 0)
        for (juce::int64 tempo : { 500000, 250000, 200000, 125000, 100000, 62500, 50000, 40000, 31250,
                                   25000, 20000, 15625, 12500, 10000, 8000, 6250, 5000, 4000, 3125, 2500,
                                   2000, 1600, 1250, 1000 })
            if ((rate * tempo) % 1000000 == 0 && rate * tempo / 1000000 <= 32767)
                return { (int) (rate * tempo / 1000000), (int) tempo };

    return {};
}

double MidiFileTiming::ticksPerSecond() const noexcept
{
    return ticksPerQuarterNote * 1.0e6 / microsecondsPerQuarterNote;
}

bool MidiFileTiming::isSampleAccurate (double sampleRate) const noexcept
{
    return ticksPerSecond() == sampleRate;
}

double MidiFileTiming::ticksForSample (juce::int64 sample, double sampleRate) const noexcept
{
    if (isSampleAccurate (sampleRate))
        return (double) sample;

    return std::round ((double) sample * ticksPerSecond() / sampleRate);
}

//==============================================================================
MtcFileExport::MtcFileExport (double rate)
    : sampleRate (rate), timing (MidiFileTiming::forSampleRate (rate))
{
    track.addEvent (juce::MidiMessage::tempoMetaEvent (timing.microsecondsPerQuarterNote), 0.0);
}

void MtcFileExport::addBlock (const OfflineProcessorRun::Block& block)
{
    for (const auto m : block.midi)
    {
        const auto ticks = timing.ticksForSample (block.start + m.samplePosition, sampleRate);
        track.addEvent (juce::MidiMessage (m.data, m.numBytes, ticks));

        if (m.data[0] == 0xf1)
            ++numQuarterFrames;
        else if (m.data[0] == 0xf0)
            ++numFullFrames;
    }
}

bool MtcFileExport::writeTo (juce::OutputStream& out) const
{
    const auto lastTick = track.getEndTime();

    if (lastTick > (double) std::numeric_limits<int>::max())
        return false;

    juce::MidiFile file;
    file.setTicksPerQuarterNote (timing.ticksPerQuarterNote);
    file.addTrack (track);
    return file.writeTo (out, 0);
}

juce::String MtcFileExport::formatHexLine (juce::int64 sample, const juce::uint8* data, int numBytes)
{
    return juce::String::formatted ("%12lld  ", (long long) sample)
         + juce::String::toHexString (data, numBytes, 1).toUpperCase();
}
