#include "AudioFileInput.h"
#include "BroadcastWave.h"

#include <cstring>

AudioFileInput::AudioFileInput()
{
    // The manager takes ownership of the formats. WAV is registered first, so open() tries it
    // first.
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
}

AudioFileInput::~AudioFileInput() = default;

bool AudioFileInput::open (const juce::File& fileToOpen, juce::String& error)
{
    reader.reset();
    direct.reset();
    pieceFrames = 0;
    file = fileToOpen;
    const auto name = file.getFullPathName();

    if (file.isDirectory())
    {
        error = name + ": is a folder";
        return false;
    }

    if (! file.existsAsFile())
    {
        error = name + ": no such file";
        return false;
    }

    auto stream = file.createInputStream();

    if (stream == nullptr || stream->failedToOpen())
    {
        error = name + ": cannot be opened for reading";
        return false;
    }

    // JUCE's WAV reader takes a chunk's length on trust and allocates it before reading: a few
    // bytes that claim a 4 GB 'smpl' chunk would hold the tool for minutes, then throw.
    if (const auto chunk = BroadcastWave::findChunkPastEnd (file))
    {
        // Without a whole format chunk it is no WAV file at all, as it always was to the tool.
        error = name + (*chunk == "fmt " ? juce::String (": not a WAV or AIFF audio file") : ": is cut short in its '" + *chunk + "' chunk");
        return false;
    }

    // JUCE's WAV reader names the channels past those the file's speaker mask names as
    // numbered ones, from a count that runs out of its names at 128 channels.
    if (const auto channels = BroadcastWave::mostDeclaredChannels (file); channels > maximumChannels)
    {
        error = name + ": " + juce::String (channels) + " channels, more than the tool reads (" + juce::String (maximumChannels) + ")";
        return false;
    }

    // Every registered format gets a look at the content, whatever the file is called.
    for (int i = 0; i < formats.getNumKnownFormats() && reader == nullptr; ++i)
    {
        stream->setPosition (0);
        std::unique_ptr<juce::AudioFormatReader> candidate (formats.getKnownFormat (i)->createReaderFor (stream.get(), false));

        if (candidate != nullptr)
        {
            stream.release();
            reader = std::move (candidate);
        }
    }

    if (reader == nullptr)
    {
        // The framework refuses a header it cannot use without saying why; a WAV header that
        // declares no channels or an impossible rate is told apart from one that is no audio.
        stream.reset();
        const auto declared = BroadcastWave::readDeclaredFormat (file);

        if (declared.has_value() && declared->numChannels < 1)
            error = name + ": holds no audio (its header declares 0 channels)";
        else if (declared.has_value() && ! ((double) declared->sampleRate >= minimumSampleRate && (double) declared->sampleRate <= maximumSampleRate))
            error = name + ": sample rate " + juce::String ((juce::int64) declared->sampleRate) + " Hz is outside "
                + juce::String (minimumSampleRate, 0) + " to " + juce::String (maximumSampleRate, 0) + " Hz";
        else
            error = name + ": not a WAV or AIFF audio file";

        return false;
    }

    if (reader->numChannels < 1 || reader->lengthInSamples <= 0)
    {
        reader.reset();
        error = name + ": holds no audio";
        return false;
    }

    // JUCE's AIFF reader divides by the bytes a frame takes and reads through a buffer of a few
    // kilobytes: fewer than eight bits a sample crash it, and frames too wide for the buffer
    // hold it in a loop for ever. No timecode file comes near either.
    if (const auto bits = (int) reader->bitsPerSample; (bits != 8 && bits != 16 && bits != 24 && bits != 32) || reader->numChannels > maximumChannels)
    {
        error = name + ": " + juce::String (reader->numChannels) + " channel(s) of " + juce::String (bits)
            + "-bit samples, which the tool does not read (8 to 32 bits, at most " + juce::String (maximumChannels) + " channels)";
        reader.reset();
        return false;
    }

    if (! (reader->sampleRate >= minimumSampleRate && reader->sampleRate <= maximumSampleRate))
    {
        error = name + ": sample rate " + juce::String (reader->sampleRate, 0) + " Hz is outside "
            + juce::String (minimumSampleRate, 0) + " to " + juce::String (maximumSampleRate, 0) + " Hz";
        reader.reset();
        return false;
    }

    prepareDirectReading();
    return true;
}

// An early return here is no error: `direct` stays null and read() goes through JUCE's reader. It
// is set near the end, once all the checks have passed.
void AudioFileInput::prepareDirectReading()
{
    // convert() expects the little-endian samples of a WAV file, so AIFF is left to JUCE's reader.
    if (reader->getFormatName() != "WAV file")
        return;

    const auto bits = (int) reader->bitsPerSample;

    if (reader->usesFloatingPointData)
    {
        if (bits != 32)
            return;

        sampleKind = SampleKind::float32;
    }
    else
    {
        // Other widths, such as 8-bit, have no case in convert().
        if (bits != 16 && bits != 24 && bits != 32)
            return;

        sampleKind = bits == 16 ? SampleKind::int16 : bits == 24 ? SampleKind::int24
                                                                 : SampleKind::int32;
    }

    const auto data = BroadcastWave::findAudioData (file);

    bytesPerSample = bits / 8;
    bytesPerFrame = bytesPerSample * (int) reader->numChannels;

    // The data chunk must hold every frame the reader announces: 1000 frames of 24-bit stereo need
    // 1000 * 6 = 6000 bytes.
    if (! data.has_value() || data->getLength() < reader->lengthInSamples * bytesPerFrame)
        return;

    auto stream = std::make_unique<juce::FileInputStream> (file);

    // The chunk's size is only what the header declares; the file itself must reach its end as
    // well, or direct reads near the end would come up short.
    if (stream->failedToOpen() || stream->getTotalLength() < data->getEnd())
        return;

    direct = std::move (stream);
    dataStart = data->getStart();
}

// Returns a pointer into `piece` that holds until the next call. The caller must have checked that
// the range lies within the file. A request only partly inside the piece loads a new one from
// `start`.
const juce::uint8* AudioFileInput::loadFrames (juce::int64 start, int numSamples)
{
    if (start < pieceStart || start + numSamples > pieceStart + pieceFrames)
    {
        // Large sequential reads: far fewer calls than a block at a time, and no page faults
        // for every few kilobytes as a mapping of the file would take.
        constexpr int pieceBytes = 1 << 18;
        // 262144 bytes are 65536 frames of 16-bit stereo; a request for more frames than that sets
        // the size instead.
        const auto wanted = juce::jmax (numSamples, pieceBytes / bytesPerFrame);

        if (wanted > pieceCapacity)
        {
            piece.malloc ((size_t) wanted * (size_t) bytesPerFrame);
            pieceCapacity = wanted;
        }

        pieceStart = start;
        // The last piece is shorter: in a file of 100000 frames, a piece from 65536 holds 34464.
        pieceFrames = (int) juce::jmin ((juce::int64) wanted, reader->lengthInSamples - start);
        const auto bytes = pieceFrames * bytesPerFrame;

        if (! direct->setPosition (dataStart + start * bytesPerFrame) || direct->read (piece.get(), bytes) != bytes)
        {
            // A failed read may have overwritten part of the piece, so it is marked empty and the
            // next call reads again.
            pieceFrames = 0;
            return nullptr;
        }
    }

    return piece.get() + (start - pieceStart) * bytesPerFrame;
}

void AudioFileInput::convert (const juce::uint8* frames, float* dest, int channel, int numSamples) const noexcept
{
    // The same conversions as JUCE's reader, so that both give the same samples: a whole number
    // over the full scale of its width, computed in double and rounded once to float.
    const auto* in = frames + channel * bytesPerSample;
    // Channels are interleaved, so one channel is followed by stepping a whole frame. In 24-bit
    // stereo, channel 1 lies at bytes 3, 9, 15 and so on.
    const auto stride = bytesPerFrame;

    switch (sampleKind)
    {
        // Sixteen and 24-bit numbers and their scale are exact in float, so float arithmetic
        // gives the same result, and faster.
        case SampleKind::int16:
            // The cast to a signed 16-bit number restores the sign: 0x8000 becomes -32768 and so
            // -1.0, while 0x4000 becomes 0.5.
            for (int i = 0; i < numSamples; ++i, in += stride)
                dest[i] = (float) (juce::int16) juce::ByteOrder::littleEndianShort (in) * (1.0f / 32768.0f);
            break;

        case SampleKind::int24:
            for (int i = 0; i < numSamples; ++i, in += stride)
                dest[i] = (float) juce::ByteOrder::littleEndian24Bit (in) * (1.0f / 8388608.0f);
            break;

        case SampleKind::int32:
            // A 32-bit number can have more digits than a float holds, hence the double until the
            // final cast.
            for (int i = 0; i < numSamples; ++i, in += stride)
                dest[i] = (float) ((1.0 / 2147483648.0) * (juce::int32) juce::ByteOrder::littleEndianInt (in));
            break;

        case SampleKind::float32:
            for (int i = 0; i < numSamples; ++i, in += stride)
            {
                // The bits are put in the machine's byte order as an integer, then copied
                // unchanged, so values beyond -1 to 1 are kept.
                const auto bits = juce::ByteOrder::littleEndianInt (in);
                std::memcpy (dest + i, &bits, sizeof (float));
            }
            break;
    }
}

double AudioFileInput::getSampleRate() const noexcept { return reader != nullptr ? reader->sampleRate : 0.0; }
int AudioFileInput::getNumChannels() const noexcept { return reader != nullptr ? (int) reader->numChannels : 0; }
juce::int64 AudioFileInput::getLengthInSamples() const noexcept { return reader != nullptr ? reader->lengthInSamples : 0; }

juce::String AudioFileInput::describeFormat() const
{
    if (reader == nullptr)
        return {};

    // Gives, for example, "WAV file, 16-bit, 48000 Hz, 2 channels".
    return reader->getFormatName() + ", " + juce::String ((int) reader->bitsPerSample)
        + (reader->usesFloatingPointData ? "-bit float, " : "-bit, ")
        + juce::String (reader->sampleRate, 0) + " Hz, " + juce::String ((int) reader->numChannels)
        + (reader->numChannels == 1 ? " channel" : " channels");
}

bool AudioFileInput::read (juce::AudioBuffer<float>& dest, juce::int64 start, int numSamples, const int (&channels)[2])
{
    if (reader == nullptr)
        return false;

    if (direct != nullptr)
    {
        // loadFrames() does not check its range. A block reaching past the end is refused as a
        // whole, so callers must shorten the last one.
        if (start < 0 || start + numSamples > reader->lengthInSamples)
            return false;

        const auto* frames = loadFrames (start, numSamples);

        if (frames == nullptr)
            return false;

        // The usual case, the first two channels of 16-bit audio, in one pass over the memory.
        if (sampleKind == SampleKind::int16 && channels[0] == 0 && channels[1] == 1 && reader->numChannels >= 2)
        {
            const auto* in = frames;
            auto* left = dest.getWritePointer (0);
            auto* right = dest.getWritePointer (1);

            for (int i = 0; i < numSamples; ++i, in += bytesPerFrame)
            {
                left[i] = (float) (juce::int16) juce::ByteOrder::littleEndianShort (in) * (1.0f / 32768.0f);
                // The second channel's sample lies 2 bytes after the first. The step is a whole
                // frame, so files with more than two channels work here too.
                right[i] = (float) (juce::int16) juce::ByteOrder::littleEndianShort (in + 2) * (1.0f / 32768.0f);
            }

            return true;
        }

        for (int i = 0; i < 2; ++i)
        {
            // Both -1 and a number past the file's last channel give silence, so stale samples
            // never stay in `dest`.
            if (juce::isPositiveAndBelow (channels[i], (int) reader->numChannels))
                convert (frames, dest.getWritePointer (i), channels[i], numSamples);
            else
                dest.clear (i, 0, numSamples);
        }

        return true;
    }

    const auto numFileChannels = (int) reader->numChannels;
    // The last argument keeps memory already allocated when it is large enough, so blocks of equal
    // size do not allocate each time.
    scratch.setSize (numFileChannels, numSamples, false, false, true);

    // All the file's channels are decoded into `scratch` first; if that fails, `dest` has not been
    // touched.
    if (! reader->read (scratch.getArrayOfWritePointers(), numFileChannels, start, numSamples))
        return false;

    for (int i = 0; i < 2; ++i)
    {
        if (juce::isPositiveAndBelow (channels[i], numFileChannels))
            dest.copyFrom (i, 0, scratch, channels[i], 0, numSamples);
        else
            dest.clear (i, 0, numSamples);
    }

    return true;
}
