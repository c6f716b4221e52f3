#pragma once

#include <juce_core/juce_core.h>
#include <ltc.h>

//==============================================================================
/** How libltc's 8-bit samples become the float samples of a stripe centred on zero, with its
    peak at a level in dBFS. The app's generator and the file tool both convert through it, so
    that one level gives the same samples in both.

    The encoder runs at `encoderVolumeDb` without a filter, so its samples step between 38 and
    218 around 128. libltc rounds every half bit to whole samples, which leaves a frame's two
    levels unequally long at 24 and 29.97 frames per second (up to about 1 % of the peak as DC
    over a frame); frameOffset() gives the correction that takes that frame's own DC off, so
    that every whole frame averages zero.
*/
class LtcLevel
{
public:
    /** The range the app's level setting offers; the file tool goes lower. */
    static constexpr double lowestDbfs = -30.0;
    static constexpr double highestDbfs = 0.0;
    static constexpr double encoderVolumeDb = -3.0;

    /** The peak that libltc's -3 dB setting gives over the 8-bit range: 90/255 of full scale,
        about -9.05 dBFS.
    */
    static double defaultDbfs() noexcept;

    explicit LtcLevel (double levelDbfs = defaultDbfs()) noexcept;

    /** Rebuilds the conversion for a peak level (above 0 dBFS taken as 0). No allocation. */
    void setDbfs (double levelDbfs) noexcept;
    double getDbfs() const noexcept { return dbfs; }

    /** The float sample for one of the encoder's samples, before frameOffset(). */
    float convert (ltcsnd_sample_t sample) const noexcept { return levels[sample]; }
    /** convert() as a table of the 256 samples; `inverted` turns the waveform over. */
    const float* getLevels (bool inverted) const noexcept { return inverted ? invertedLevels : levels; }

    /** The mean of a frame's samples from the encoder's centre, in 8-bit steps. */
    static float frameDc (const ltcsnd_sample_t* samples, int numSamples) noexcept;

    /** What to add to every converted sample of a frame with frameDc() `dc` so that the frame
        averages zero.
    */
    float frameOffset (float dc, bool inverted) const noexcept { return inverted ? dc * step : -dc * step; }

private:
    double dbfs = 0.0;
    float step = 0.0f; // one 8-bit step in full scale
    float levels[256] {};
    float invertedLevels[256] {};
};
