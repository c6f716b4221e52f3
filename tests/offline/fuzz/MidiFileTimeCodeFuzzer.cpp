// libFuzzer target: arbitrary bytes as a Standard MIDI File through MidiFileTimeCode::read, as
// `ticklane-cli read IN.mid --source mtc` and `generate --from-mtc` take them, and what it
// finds handed to the feed that places it on a timeline.

#include "offline/MidiFileTimeCode.h"
#include "offline/MtcFileFeed.h"
#include "support/FuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
bool sameMessages (const MidiFileTimeCode& a, const MidiFileTimeCode& b)
{
    if (a.messages.size() != b.messages.size())
        return false;

    for (size_t i = 0; i < a.messages.size(); ++i)
    {
        const auto& x = a.messages[i];
        const auto& y = b.messages[i];

        if (x.seconds != y.seconds || x.size != y.size || std::memcmp (x.bytes, y.bytes, (size_t) x.size) != 0)
            return false;
    }

    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::stopOnAssertions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly `size` bytes on the heap, so that a read past the end is caught even
    // when the replay driver's buffer is larger.
    juce::HeapBlock<std::uint8_t> bytes (juce::jmax ((std::size_t) 1, size));

    if (size > 0)
        std::memcpy (bytes.get(), data, size);

    MidiFileTimeCode timecode;
    const auto error = timecode.read (bytes.get(), size);

    // The tool prints the error after the file's path as one line.
    FUZZ_CHECK (! error.containsAnyOf ("\r\n"));
    FUZZ_CHECK (error.isEmpty() || timecode.messages.empty());

    double previous = 0.0;

    for (const auto& m : timecode.messages)
    {
        FUZZ_CHECK (std::isfinite (m.seconds) && m.seconds >= previous);
        FUZZ_CHECK (m.size >= 1 && m.size <= (int) sizeof (m.bytes));
        FUZZ_CHECK (m.bytes[0] == 0xf1 || m.bytes[0] == 0xf0);
        FUZZ_CHECK (m.bytes[0] != 0xf1 || m.size == 2);
        previous = m.seconds;
    }

    // Read again, into a reader that already holds another file's messages: the same result.
    MidiFileTimeCode again;
    const std::uint8_t other[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                   'M', 'T', 'r', 'k', 0, 0, 0, 7, 0, 0xf1, 0x00, 0, 0xff, 0x2f, 0 };
    FUZZ_CHECK (again.read (other, sizeof (other)).isEmpty() && again.messages.size() == 1);
    FUZZ_CHECK (again.read (bytes.get(), size) == error);
    FUZZ_CHECK (sameMessages (again, timecode));

    if (error.isEmpty())
    {
        for (const auto sampleRate : { 8000.0, 48000.0, 384000.0 })
        {
            MtcFileFeed feed (timecode, sampleRate);
            FUZZ_CHECK (feed.getLengthInSamples() >= 0);
            feed.placesAnyFrame();
        }
    }

    return 0;
}
