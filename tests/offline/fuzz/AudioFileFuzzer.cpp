// libFuzzer target: arbitrary bytes as the audio file the tool is given (WAV, AIFF, Broadcast
// WAV chunks): opened, its time stamp and declared format read, a few blocks of it read from
// the start, the middle and the end, and a stamp written, as read, mtc and stamp do.

#include "offline/AudioFileInput.h"
#include "offline/BroadcastWave.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
/** The same samples through JUCE's own reader, for a file that is read straight from disk. */
struct ReferenceReader
{
    explicit ReferenceReader (const juce::File& file)
    {
        formats.registerBasicFormats();
        reader.reset (formats.createReaderFor (file));
    }

    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
};

bool sameBits (const float* a, const float* b, int n)
{
    return std::memcmp (a, b, sizeof (float) * (size_t) n) == 0;
}

void readSomeBlocks (AudioFileInput& input, const juce::File& file)
{
    constexpr int blockSize = 1024;
    juce::AudioBuffer<float> block (2, blockSize);
    const auto length = input.getLengthInSamples();
    const auto last = input.getNumChannels() - 1;
    const int channels[2] = { last, 0 };
    const int oneSilent[2] = { 0, -1 };

    // Direct reading promises JUCE's samples bit for bit; checked where a few channels make
    // reading them all cheap.
    std::unique_ptr<ReferenceReader> reference;
    juce::AudioBuffer<float> expected;

    if (input.readsDirectly() && input.getNumChannels() <= 8)
    {
        reference = std::make_unique<ReferenceReader> (file);
        FUZZ_CHECK (reference->reader != nullptr && reference->reader->lengthInSamples == length);
        expected.setSize ((int) reference->reader->numChannels, blockSize);
    }

    // A header may declare hours of audio in a few bytes: read a little of each part of it.
    for (const auto start : { (juce::int64) 0, (juce::int64) blockSize, length / 2, length - blockSize, length - 1 })
    {
        if (start < 0 || start >= length)
            continue;

        const auto numSamples = (int) juce::jmin ((juce::int64) blockSize, length - start);
        const auto silent = start == length / 2;
        block.clear();

        if (! input.read (block, start, numSamples, silent ? oneSilent : channels))
            continue;

        if (silent)
            FUZZ_CHECK (block.getMagnitude (1, 0, numSamples) == 0.0f);

        if (reference != nullptr && reference->reader->read (&expected, 0, numSamples, start, true, true))
        {
            FUZZ_CHECK (sameBits (block.getReadPointer (0), expected.getReadPointer (silent ? 0 : last), numSamples));

            if (! silent)
                FUZZ_CHECK (sameBits (block.getReadPointer (1), expected.getReadPointer (0), numSamples));
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // JUCE's WAV reader copies a bext chunk's text fields through String::fromUTF8, which
    // asserts on bytes that are no UTF-8 and reads on.
    FuzzSupport::stopOnAssertions ({ "in juce_String.cpp:2134" });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = FuzzSupport::scratchFile ("input.wav");
    FuzzSupport::writeScratch (file, data, size);

    const auto timeReference = BroadcastWave::readTimeReference (file);
    const auto declared = BroadcastWave::readDeclaredFormat (file);
    const auto audio = BroadcastWave::findAudioData (file);

    if (audio.has_value())
        FUZZ_CHECK (audio->getStart() >= 0 && audio->getStart() <= audio->getEnd());

    {
        AudioFileInput input;
        juce::String error;

        if (input.open (file, error))
        {
            FUZZ_CHECK (error.isEmpty());
            FUZZ_CHECK (input.getNumChannels() >= 1 && input.getLengthInSamples() > 0);
            FUZZ_CHECK (input.getSampleRate() >= AudioFileInput::minimumSampleRate
                        && input.getSampleRate() <= AudioFileInput::maximumSampleRate);

            // Samples read straight from the file must lie within it.
            if (input.readsDirectly())
                FUZZ_CHECK (audio.has_value() && audio->getEnd() <= (juce::int64) size);

            input.describeFormat();
            readSomeBlocks (input, file);
        }
        else
        {
            FUZZ_CHECK (error.startsWith (file.getFullPathName() + ": ") && ! error.containsAnyOf ("\r\n"));
        }
    }

    // A stamp changes the TimeReference alone: read back, the copy has the new one and the
    // same audio where the original had it.
    const auto stamped = FuzzSupport::scratchFile ("stamped.wav");
    const juce::uint64 stamp = 0x0123456789abcdefULL;

    const auto stampError = BroadcastWave::writeTimeReference (file, stamped, stamp);

    // `stamp` prints it as one line; a file's bytes must not break it up.
    FUZZ_CHECK (! stampError.containsAnyOf ("\r\n"));

    if (stampError.isEmpty())
    {
        FUZZ_CHECK (BroadcastWave::readTimeReference (stamped) == stamp);
        const auto stampedAudio = BroadcastWave::findAudioData (stamped);
        FUZZ_CHECK (stampedAudio.has_value() == audio.has_value());
        FUZZ_CHECK (! audio.has_value() || stampedAudio->getLength() == audio->getLength());

        const auto stampedFormat = BroadcastWave::readDeclaredFormat (stamped);
        FUZZ_CHECK (stampedFormat.has_value() == declared.has_value());
    }

    juce::ignoreUnused (timeReference);
    return 0;
}
