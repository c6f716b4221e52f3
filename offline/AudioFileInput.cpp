#include "AudioFileInput.h"

AudioFileInput::AudioFileInput()
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
}

AudioFileInput::~AudioFileInput() = default;

bool AudioFileInput::open (const juce::File& fileToOpen, juce::String& error)
{
    reader.reset();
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

    return true;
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
