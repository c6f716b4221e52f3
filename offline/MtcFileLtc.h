#pragma once

#include "MidiFileTimeCode.h"
#include "OfflineProcessorRun.h"
#include "engine/mtc/MtcDecoder.h"

#include <optional>
#include <vector>

//==============================================================================
/** Writes LTC that follows the MIDI Time Code of a Standard MIDI File, as a stereo Broadcast
    WAV file of the same kind as LtcFileGenerator writes (same encoder, centred on zero).

    The messages go through MtcDecoder at their sample times, and each frame it places becomes
    an LTC frame starting at that sample, with its timecode and rate. A frame lasts until the
    next one starts, its bits stretched or squeezed to fit, so the LTC keeps the MIDI Time
    Code's speed; running backwards, it is written backwards (a full frame has no direction of
    its own: it takes the one its neighbours show). Where the MIDI Time Code stops
    (no frame within half a frame more than a frame's time), the frame before runs its
    normal length and the LTC stops: silence until the next frame, and the file ends with the
    last frame. The file starts at the MIDI file's time zero, and its TimeReference is the day
    position that time has, counted back from the first frame.
*/
struct MtcFileLtc
{
    juce::File input, output;
    double sampleRate = 48000.0;
    int bitsPerSample = 16;          // 16 or 24 for integer samples, 32 for floating point
    std::optional<double> levelDbfs; // peak level; the app's own when not given
    int blockSize = 4096;

    /** One LTC frame to write. */
    struct Frame
    {
        Timecode timecode;
        int rateCode = 0;
        juce::int64 start = 0, length = 0; // in samples
        bool backwards = false;
        bool fromFullFrame = false;
    };

    /** Reads `input` and places its frames; an empty string or one line saying what failed. */
    juce::String placeFrames();

    /** Places the frames of messages already read, at `sampleRate`. */
    void placeFrames (const MidiFileTimeCode&);

    const std::vector<Frame>& getFrames() const noexcept { return frames; }
    juce::int64 getNumSamples() const noexcept { return frames.empty() ? 0 : frames.back().start + frames.back().length; }

    /** Writes the frames placed through a temporary file next to `output`, which replaces it
        only once complete. Returns an empty string, or one line saying what failed (and
        `output` is left as it was).
    */
    juce::String write (const OfflineProcessorRun::ProgressCallback& = {}, const OfflineProcessorRun::StopCheck& = {}) const;

    /** Samples a frame takes at normal speed. */
    double nominalLength (int rateCode) const noexcept;

private:
    std::vector<Frame> frames;
};
