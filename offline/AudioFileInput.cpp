#include "AudioFileInput.h"
#include "BroadcastWave.h"

#include <cstring>

AudioFileInput::AudioFileInput()
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
}

AudioFileInput::~AudioFileInput() = default;

bool AudioFileInput::open (const juce::File& fileToOpen, juce::String& error)
{
    reader.reset();
    map.reset();
    mappedSamples = nullptr;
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

    if (! (reader->sampleRate >= minimumSampleRate && reader->sampleRate <= maximumSampleRate))
    {
        error = name + ": sample rate " + juce::String (reader->sampleRate, 0) + " Hz is outside "
              + juce::String (minimumSampleRate, 0) + " to " + juce::String (maximumSampleRate, 0) + " Hz";
        reader.reset();
        return false;
    }

    mapWaveData();
    return true;
}

void AudioFileInput::mapWaveData()
{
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
        if (bits != 16 && bits != 24 && bits != 32)
            return;

        sampleKind = bits == 16 ? SampleKind::int16 : bits == 24 ? SampleKind::int24 : SampleKind::int32;
    }

    const auto data = BroadcastWave::findAudioData (file);

    bytesPerSample = bits / 8;
    bytesPerFrame = bytesPerSample * (int) reader->numChannels;

    if (! data.has_value() || data->getLength() < reader->lengthInSamples * bytesPerFrame)
        return;

    auto mapped = std::make_unique<juce::MemoryMappedFile> (file, juce::MemoryMappedFile::readOnly, false);

    if (mapped->getData() == nullptr || mapped->getRange().getEnd() < data->getEnd())
        return;

    map = std::move (mapped);
    mappedSamples = static_cast<const juce::uint8*> (map->getData()) + data->getStart();
}

void AudioFileInput::readMapped (float* dest, int channel, juce::int64 start, int numSamples) const noexcept
{
    // The same conversions as JUCE's reader, so that both give the same samples: a whole number
    // over the full scale of its width, computed in double and rounded once to float.
    const auto* in = mappedSamples + start * bytesPerFrame + channel * bytesPerSample;
    const auto stride = bytesPerFrame;

    switch (sampleKind)
    {
        case SampleKind::int16:
            for (int i = 0; i < numSamples; ++i, in += stride)
                dest[i] = (float) ((1.0 / 32768.0) * (juce::int16) juce::ByteOrder::littleEndianShort (in));
            break;

        case SampleKind::int24:
            for (int i = 0; i < numSamples; ++i, in += stride)
                dest[i] = (float) ((1.0 / 8388608.0) * juce::ByteOrder::littleEndian24Bit (in));
            break;

        case SampleKind::int32:
            for (int i = 0; i < numSamples; ++i, in += stride)
                dest[i] = (float) ((1.0 / 2147483648.0) * (juce::int32) juce::ByteOrder::littleEndianInt (in));
            break;

        case SampleKind::float32:
            for (int i = 0; i < numSamples; ++i, in += stride)
            {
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

    return reader->getFormatName() + ", " + juce::String ((int) reader->bitsPerSample)
         + (reader->usesFloatingPointData ? "-bit float, " : "-bit, ")
         + juce::String (reader->sampleRate, 0) + " Hz, " + juce::String ((int) reader->numChannels)
         + (reader->numChannels == 1 ? " channel" : " channels");
}

bool AudioFileInput::read (juce::AudioBuffer<float>& dest, juce::int64 start, int numSamples, const int (&channels)[2])
{
    if (reader == nullptr)
        return false;

    if (mappedSamples != nullptr)
    {
        if (start < 0 || start + numSamples > reader->lengthInSamples)
            return false;

        for (int i = 0; i < 2; ++i)
        {
            if (juce::isPositiveAndBelow (channels[i], (int) reader->numChannels))
                readMapped (dest.getWritePointer (i), channels[i], start, numSamples);
            else
                dest.clear (i, 0, numSamples);
        }

        return true;
    }

    const auto numFileChannels = (int) reader->numChannels;
    scratch.setSize (numFileChannels, numSamples, false, false, true);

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
