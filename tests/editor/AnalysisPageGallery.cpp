// Renders the Analysis page to PNG files, so that a person can check how it reads: with nothing
// on the input, and with a worn signal (jitter, a step, a slow tape, low and inverted, errors):
//     analysis_page_gallery [output folder]

#include "editor/AnalysisPage.h"

#include "support/Gallery.h"

#include <cmath>

namespace
{
// Fills the whole picture with an opaque dark grey, so that whatever the page leaves unpainted
// still has a known colour in the saved PNG.
struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff404044)); }
};

// Builds a finished measurement by hand, so no audio has to run and the page gets the same input
// on each run.
LiveAnalysis wornSignal()
{
    LiveAnalysis live;
    live.sequence = 1;
    live.sampleRate = 48000.0;
    // Sixty seconds in, sample 2880000. The step, the frames and the errors are all placed by
    // counting back from here.
    live.newestSample = (juce::int64) (60.0 * live.sampleRate);
    live.secondsCovered = 10.0;

    auto& a = live.figures;
    a.rate = { 25, false, false };
    a.rateLabel = "25";
    a.speedPpm = -212.4;
    a.edgeJitterUs = { 7.9, 24.6 };
    a.bitJitterUs = { 9.3, 31.0 };
    // 192000 samples at 48 kHz is four seconds before the newest sample.
    a.steps.push_back ({ live.newestSample - 192000, { 1, 0, 55, 0 }, 18.0 });
    a.peakDbfs = -31.2;
    a.peakToPeakDbfs = -25.3;
    a.dcOffset = 0.0123;
    a.asymmetryPercent = 1.8;
    a.riseTimeUs = 62.5;
    a.fallTimeUs = 58.0;
    a.polarity = LtcAnalysis::Polarity::inverted;
    a.colourFrame = true;
    a.bgf0 = true;
    a.framesWithWrongParity = 3;
    a.framesRead = 246;
    a.lastTimecode = { 1, 0, 59, 24 };

    LtcUserBitsChange date;
    date.isDate = true;
    date.year = 2026;
    date.month = 11;
    date.day = 14;
    date.timezone = "+0100";
    a.userBits.push_back (date);

    // A fixed seed keeps the noise, and so the drawn trace, equal from run to run.
    juce::Random random (41);

    // 250 frames of 1920 samples (48000 / 25) fill the ten seconds covered: i = 0 lies 480000
    // samples back, i = 249 one frame back.
    for (int i = 0; i < 250; ++i)
    {
        // A dropout of half a second, four seconds ago.
        if (i >= 150 && i < 162)
            continue;

        LtcFramePoint p;
        p.edgeSample = (double) live.newestSample - (250 - i) * 1920.0;
        // A slow swing of 8 us with up to 2 us of noise on top. The 18 us step at i = 170 and the
        // constant -9 put the trace around -9 before it and +9 after.
        p.edgeJitterUs = 8.0 * std::sin (i * 0.21) + 4.0 * (random.nextDouble() - 0.5) + (i >= 170 ? 18.0 : 0.0) - 9.0;
        a.frames.push_back (p);
    }

    // Turns an age in seconds into a sample position: 8.3 s ago is 2880000 - 398400 = 2481600. The
    // calls below run from oldest to newest.
    const auto error = [&live] (LtcSignalError::Kind kind, double secondsAgo, Timecode timecode) {
        LtcSignalError e;
        e.kind = kind;
        e.sample = live.newestSample - (juce::int64) (secondsAgo * live.sampleRate);
        e.timecode = timecode;
        live.figures.errors.push_back (e);
    };

    error (LtcSignalError::Kind::biphase, 8.3, { 1, 0, 51, 17 });
    error (LtcSignalError::Kind::dropout, 4.0, { 1, 0, 56, 0 });
    error (LtcSignalError::Kind::parity, 2.2, { 1, 0, 57, 20 });
    error (LtcSignalError::Kind::sync, 0.9, { 1, 0, 59, 2 });
    return live;
}
} // namespace

int main (int argc, char** argv)
{
    // Has to come before any component and outlive them all, hence the first local of main.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = Gallery::folderFromCommandLine (argc, argv);

    PluginProjectAudioProcessor processor;
    Backdrop backdrop;
    AnalysisPage page (processor);
    backdrop.addAndMakeVisible (page);

    backdrop.setSize (1022, 481);
    // Saved before show() is first called, which is what makes this the picture without a signal.
    Gallery::save (backdrop, folder, "analysis-page-no-signal", 1.0f);

    page.show (wornSignal());
    Gallery::save (backdrop, folder, "analysis-page-worn-signal", 1.0f);

    // The worn signal is still on the page; only the space around it shrinks.
    backdrop.setSize (900, 400);
    Gallery::save (backdrop, folder, "analysis-page-900x400", 1.0f);
    return 0;
}
