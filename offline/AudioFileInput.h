#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

//==============================================================================
/** A WAV or AIFF file read a block at a time, so memory stays the same whatever its length.
    Two of its channels are picked to become the processor's inputs 0 and 1.

    The samples of a WAV file are read straight from the file in large pieces, and only the two
    channels picked are converted; other files go through JUCE's reader. Both give the same
    floating-point samples.
*/
class AudioFileInput
{
public:
    AudioFileInput();
    ~AudioFileInput();

    /** Opens the file. On failure returns false and sets `error` to one line saying why. */
    bool open (const juce::File&, juce::String& error);

    const juce::File& getFile() const noexcept { return file; }
    double getSampleRate() const noexcept;
    int getNumChannels() const noexcept;
    juce::int64 getLengthInSamples() const noexcept;
    juce::String describeFormat() const;

    /** Reads `numSamples` from `start` into channels 0 and 1 of `dest`: file channel
        `channels[0]` into 0 and `channels[1]` into 1 (0-based); -1 gives silence. `dest` must
        hold at least two channels of `numSamples`. Returns false when the file cannot be read.
    */
    bool read (juce::AudioBuffer<float>& dest, juce::int64 start, int numSamples, const int (&channels)[2]);

    /** True when the samples come straight from the file rather than through JUCE's reader. */
    bool readsDirectly() const noexcept { return direct != nullptr; }

    /** Sample rates the tool works at, for files and for generated output. */
    static constexpr double minimumSampleRate = 8000.0;
    static constexpr double maximumSampleRate = 384000.0;

    /** The most channels a file may have; no timecode recording comes near it. */
    static constexpr int maximumChannels = 128;

private:
    void prepareDirectReading();
    const juce::uint8* loadFrames (juce::int64 start, int numSamples);
    void convert (const juce::uint8* frames, float* dest, int channel, int numSamples) const noexcept;

    enum class SampleKind
    {
        int16,
        int24,
        int32,
        float32
    };

    std::unique_ptr<juce::FileInputStream> direct;
    juce::int64 dataStart = 0;          // the first sample of the data chunk
    juce::HeapBlock<juce::uint8> piece; // frames [pieceStart, pieceStart + pieceFrames)
    int pieceCapacity = 0;
    juce::int64 pieceStart = 0;
    int pieceFrames = 0;
    SampleKind sampleKind = SampleKind::int16;
    int bytesPerSample = 0;
    int bytesPerFrame = 0;

    juce::File file;
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> scratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioFileInput)
};
