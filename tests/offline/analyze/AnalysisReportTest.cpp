/*
 * Runs the analyze command in-process on two synthetic LTC recordings, one impaired and one clean,
 * and checks the HTML report it writes. Both tests get the page from writeReport, which puts the
 * recordings and the report into the caller's temporary folder. One test searches the page as
 * text, the other has a headless browser draw it and counts colours in the screenshot. The second
 * is skipped where no browser is found.
 */
#include "offline/OfflineFixtures.h"
#include "support/LtcImpairedSignal.h"

#include "offline/CliCommands.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <sstream>

using namespace OfflineFixtures;

namespace
{
// Returns the first path that exists, or a default juce::File, which the caller compares with
// juce::File() to decide on skipping.
juce::File chromium()
{
    // Under Wine these paths name the Linux browser, which would take the Windows paths the
    // test hands it for folders of the working directory.
#if ! JUCE_WINDOWS
    for (const char* path : { "/usr/bin/chromium", "/usr/bin/chromium-browser" })
        if (juce::File (path).existsAsFile())
            return juce::File (path);
#endif

    return {};
}

/** A report of a worn recording beside a clean one. */
juce::File writeReport (const juce::File& folder)
{
    juce::WavAudioFormat wav;
    ImpairedLtc worn;
    worn.numFrames = 750;
    worn.jitterUs = 15.0;
    worn.speedPpm = 80.0;
    // The two adjacent broken frames and the dropout, frames 400 to 425 of 750, give the biphase
    // and dropout rows that the text test looks for.
    worn.brokenFrames = { 120, 121 };
    worn.dropoutFrame = 400;
    worn.dropoutFrames = 25.0;
    worn.riseUs = 60.0;
    ImpairedLtc clean;
    // A count of 30 with drop-frame set is what the report calls 29.97df.
    clean.framesPerSecond = 30;
    clean.dropFrame = true;
    clean.numFrames = 600;
    const auto a = writeFile (folder.getChildFile ("worn.wav"), wav, 32, worn.sampleRate, { worn.render().samples });
    const auto b = writeFile (folder.getChildFile ("clean.wav"), wav, 32, clean.sampleRate, { clean.render().samples });
    const auto report = folder.getChildFile ("report.html");
    std::ostringstream out, err;
    CliContext context { out, err };
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which this function cannot
    // do.
    EXPECT_EQ (runTicklaneCli ({ "analyze", a.getFullPathName(), b.getFullPathName(), "--report", report.getFullPathName() }, context), 0)
        << err.str();
    return report;
}
} // namespace

TEST (AnalysisReport, IsOnePageThatLoadsNothing)
{
    TempFolder temp;
    const auto html = writeReport (temp.folder).loadFileAsString();

    EXPECT_TRUE (html.startsWith ("<!DOCTYPE html>"));
    EXPECT_EQ (html.indexOf ("<svg") >= 0, true);
    int plots = 0;

    // Each search starts one character past the last hit, and the loop ends when indexOf gives -1.
    for (int at = html.indexOf ("<svg"); at >= 0; at = html.indexOf (at + 1, "<svg"))
        ++plots;

    EXPECT_EQ (plots, 8); // four for each recording

    for (const char* loads : { "<script", "src=", "href=", "url(", "@import", "<link", "<img" })
        EXPECT_FALSE (html.containsIgnoreCase (loads)) << loads;

    EXPECT_TRUE (html.contains (">dropout</td>"));
    EXPECT_TRUE (html.contains (">biphase</td>"));
    EXPECT_TRUE (html.contains ("29.97df fps"));
}

TEST (AnalysisReport, RendersInHeadlessChromium)
{
    const auto browser = chromium();

    if (browser == juce::File())
        GTEST_SKIP() << "chromium is not installed (scripts/setup installs it), or this is Windows";

    TempFolder temp;
    const auto report = writeReport (temp.folder);
    const auto png = temp.folder.getChildFile ("report.png");
    juce::ChildProcess process;
    // The arguments go as an array, so a path with spaces needs no quoting. The profile lies in
    // the temporary folder, apart from the user's own browser profile.
    ASSERT_TRUE (process.start (juce::StringArray { browser.getFullPathName(), "--headless", "--no-sandbox", "--disable-gpu",
                                                    "--hide-scrollbars", "--user-data-dir=" + temp.folder.getChildFile ("profile").getFullPathName(),
                                                    "--screenshot=" + png.getFullPathName(), "--window-size=1200,1500",
                                                    "file://" + report.getFullPathName() },
                                juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    // Drains the pipe before the wait, since a child that fills it would block and not exit.
    const auto said = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (90000)) << said;
    ASSERT_TRUE (png.existsAsFile()) << said;

    // Copied before the pixel checks, so the picture is kept even when they fail.
    if (auto keep = juce::SystemStats::getEnvironmentVariable ("TICKLANE_KEEP_REPORT_PNG", {}); keep.isNotEmpty())
        png.copyFileTo (juce::File (keep));

    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1200);
    EXPECT_EQ (image.getHeight(), 1500);

    // The plots' blue lines and bars, the dark text and the page's pale ground all show.
    int blue = 0, dark = 0, ground = 0;

    for (int y = 0; y < image.getHeight(); y += 2)
    {
        for (int x = 0; x < image.getWidth(); x += 2)
        {
            const auto c = image.getPixelAt (x, y);

            // Blue is tested first: its channel may reach 248, a brightness of 0.97, which would
            // otherwise count as ground.
            if (std::abs (c.getRed() - 0x1f) < 40 && std::abs (c.getGreen() - 0x6f) < 40 && std::abs (c.getBlue() - 0xd1) < 40)
                ++blue;
            else if (c.getBrightness() < 0.3f)
                ++dark;
            else if (c.getBrightness() > 0.9f)
                ++ground;
        }
    }

    // Every second pixel is looked at in both directions: 600 by 750 gives 450000, so blue needs
    // more than 2250, dark more than 900 and ground more than 225000.
    const int total = (image.getWidth() / 2) * (image.getHeight() / 2);
    EXPECT_GT (blue, total / 200) << "no plots drawn";
    EXPECT_GT (dark, total / 500) << "no text drawn";
    EXPECT_GT (ground, total / 2);
}
