// The Analysis page in the editor: its measuring runs only while it shows, and it shows what
// comes in on the input.

#include "editor/PluginEditor.h"

#include "support/Gallery.h"
#include "support/LtcTestSignals.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace LtcTestSignals;

namespace
{
const FrameRate fps25 { 25, false, false };

/** A prepared processor and its editor in a window of its own, as a user sees it. */
class AnalysisPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor.reset (dynamic_cast<PluginProjectAudioProcessorEditor*> (rig.processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_NE (page(), nullptr);
    }

    void TearDown() override { editor.reset(); }

    PluginUI& ui() { return *editor->getPluginUI(); }
    AnalysisPage* page() { return editor->getAnalysisPage(); }
    AnalysisTap& tap() { return rig.processor.getAnalysisTap(); }

    void showTab (const juce::String& name)
    {
        const auto index = ui().tabs->getTabNames().indexOf (name);
        ASSERT_GE (index, 0) << name;
        ui().tabs->setCurrentTabIndex (index);
        pumpMessages (10);
    }

    // In pieces of about a second, so that the measuring keeps up.
    void feed (const std::vector<float>& signal)
    {
        const auto second = (size_t) sampleRate;

        for (size_t start = 0; start < signal.size(); start += second)
        {
            const std::vector<float> piece (signal.begin() + (std::ptrdiff_t) start,
                                            signal.begin() + (std::ptrdiff_t) std::min (signal.size(), start + second));
            rig.run (piece, {});
            ASSERT_TRUE (pumpUntil ([this] { return tap().getBacklog() == 0; }));
        }
    }

    Rig rig;
    std::unique_ptr<PluginProjectAudioProcessorEditor> editor;
};
} // namespace

//==============================================================================
TEST_F (AnalysisPageTest, ComesRightAfterTheSyncPage)
{
    const auto names = ui().tabs->getTabNames();
    EXPECT_EQ (names.indexOf ("Analysis"), names.indexOf ("Sync") + 1);
    EXPECT_EQ (page()->getParentComponent(), ui().findPage ("panel_analysis"));
}

TEST_F (AnalysisPageTest, MeasuresOnlyWhileItShows)
{
    showTab ("Sync");
    EXPECT_FALSE (page()->isWatching());
    EXPECT_FALSE (tap().isMeasuring());

    showTab ("Analysis");
    EXPECT_TRUE (page()->isShowing());
    EXPECT_TRUE (page()->isWatching());
    EXPECT_TRUE (tap().isMeasuring());
    ASSERT_TRUE (pumpUntil ([this] { return tap().getSnapshot().sequence > 0; }));

    // Another page in front: the thread stops, and nothing more is published.
    showTab ("Help / About");
    EXPECT_FALSE (page()->isWatching());
    EXPECT_FALSE (tap().isMeasuring());
    const auto sequence = tap().getSnapshot().sequence;
    rig.run (encodeLabels (fps25, labelsFrom ({ 1, 0, 0, 0 }, 25, fps25)), {});
    pumpMessages (300);
    EXPECT_EQ (tap().getSnapshot().sequence, sequence);
    EXPECT_EQ (tap().getBacklog(), 0);

    // The window hidden with the page in front of it counts as not showing too.
    showTab ("Analysis");
    EXPECT_TRUE (tap().isMeasuring());
    editor->setVisible (false);
    EXPECT_FALSE (tap().isMeasuring());
    editor->setVisible (true);
    EXPECT_TRUE (tap().isMeasuring());

    // The editor closed while the page shows leaves nothing running.
    editor.reset();
    EXPECT_FALSE (tap().isMeasuring());
}

TEST_F (AnalysisPageTest, ShowsTheFiguresAndTheErrorsOfWhatComesIn)
{
    showTab ("Analysis");
    EXPECT_EQ (page()->getFigureText ("val_Rate"), "-");
    EXPECT_TRUE (page()->getErrorLines().isEmpty());

    // Three seconds of LTC at -12 dBFS, a dropout of twelve frames, and two seconds more
    // where the tape has run on to.
    feed (concatenate ({ encodeLabels (fps25, labelsFrom ({ 10, 0, 0, 0 }, 75, fps25), -12.0),
                         std::vector<float> ((size_t) (12 * sampleRate / 25), 0.0f),
                         encodeLabels (fps25, labelsFrom ({ 10, 0, 3, 12 }, 50, fps25), -12.0) }));

    // The last frame fed, 10:00:05:11, counts once the next one starts; the one before it is
    // the newest measured.
    ASSERT_TRUE (pumpUntil ([this] { return page()->getFigureText ("val_Timecode") == "10:00:05:10"; }))
        << page()->getFigureText ("val_Timecode");
    EXPECT_EQ (page()->getFigureText ("val_Rate"), "25");
    EXPECT_EQ (page()->getFigureText ("val_Peak"), "-12.0");
    EXPECT_EQ (page()->getFigureText ("val_Polarity"), "normal");
    EXPECT_EQ (page()->getFigureText ("val_ParityBit"), "right");
    EXPECT_EQ (page()->getFigureText ("val_Flags"), "none");
    const auto speed = page()->getFigureText ("val_Speed");
    EXPECT_TRUE (speed.containsOnly ("+-0123456789.") && std::abs (speed.getDoubleValue()) < 1.0) << speed;

    const auto& errors = page()->getErrorLines();
    ASSERT_EQ (errors.size(), 1) << errors.joinIntoString ("\n");
    EXPECT_TRUE (errors[0].startsWith ("dropout")) << errors[0];
    // In the last frame before the silence, or the first one it hides.
    EXPECT_TRUE (errors[0].contains ("10:00:02:24") || errors[0].contains ("10:00:03:00")) << errors[0];

    // As the app shows it, for a look by eye: the path is printed. The plot's trace is drawn
    // in the display's red somewhere along the plot's middle.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ticklane-gallery");
    folder.createDirectory();
    Gallery::save (*editor, folder, "analysis_page", 1.0f);
    const auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile ("analysis_page.png"));
    ASSERT_TRUE (image.isValid());

    auto* plot = page()->findChildWithID ("plot_Jitter");

    for (auto* group : page()->getChildren())
        if (plot == nullptr)
            plot = group->findChildWithID ("plot_Jitter");

    ASSERT_NE (plot, nullptr);
    const auto area = editor->getLocalArea (plot, plot->getLocalBounds());
    int redPixels = 0;

    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (const auto c = image.getPixelAt (x, y); c.getRed() > 180 && c.getGreen() < 80 && c.getBlue() < 80)
                ++redPixels;

    EXPECT_GT (redPixels, area.getWidth() / 4);
}

//==============================================================================
TEST (AnalysisPageInHost, APlugInShowsThePageAndMeasuresTheTrackItSitsOn)
{
    for (const auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2 })
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        PluginProjectAudioProcessor plugIn;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_TRUE (plugIn.runsAsPlugIn());
        plugIn.setRateAndBufferSizeDetails (sampleRate, 512);
        plugIn.prepareToPlay (sampleRate, 512);

        std::unique_ptr<PluginProjectAudioProcessorEditor> editor (
            dynamic_cast<PluginProjectAudioProcessorEditor*> (plugIn.createEditor()));
        ASSERT_NE (editor, nullptr);
        ASSERT_NE (editor->getAnalysisPage(), nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);

        auto& tabs = *editor->getPluginUI()->tabs;
        const auto names = tabs.getTabNames();
        ASSERT_EQ (names.indexOf ("Analysis"), names.indexOf ("Sync") + 1) << names.joinIntoString (", ");
        tabs.setCurrentTabIndex (names.indexOf ("Analysis"));
        EXPECT_TRUE (plugIn.getAnalysisTap().isMeasuring());

        // The host hands the track in; the page shows it.
        const auto signal = encodeLabels (fps25, labelsFrom ({ 2, 0, 0, 0 }, 50, fps25), -18.0);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (size_t start = 0; start + 512 <= signal.size(); start += 512)
        {
            buffer.copyFrom (0, 0, signal.data() + start, 512);
            buffer.clear (1, 0, 512);
            plugIn.processBlock (buffer, midi);
        }

        auto* page = editor->getAnalysisPage();
        EXPECT_TRUE (pumpUntil ([page] { return page->getFigureText ("val_Peak") == "-18.0"; })) << page->getFigureText ("val_Peak");
        EXPECT_EQ (page->getFigureText ("val_Rate"), "25");

        tabs.setCurrentTabIndex (0);
        EXPECT_FALSE (plugIn.getAnalysisTap().isMeasuring());
    }
}
