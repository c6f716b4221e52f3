/*
 * Writes an LTC WAV file offline and runs the app's processor over silence with the same start,
 * rate and level, then requires both to hold identical samples. The file comes first because the
 * processor run takes its length from the generator's getNumSamples(). The comparison covers both
 * channels, and the time reference stored in the file is checked against the generator's own
 * figure.
 */
#include "OfflineFixtures.h"
#include "offline/BroadcastWave.h"
#include "offline/LtcFileGenerator.h"

#include <gtest/gtest.h>

using namespace OfflineFixtures;

TEST (LtcFileGenerator, OutputIsWhatTheAppsOutputsCarryAtTheSameLevel)
{
    TempFolder temp;

    // No level is the app's default; a level given is the app's at that setting.
    for (const auto level : { std::optional<double>(), std::optional<double> (-18.0) })
        for (int rateIndex = 0; rateIndex < numGeneratorRates; ++rateIndex)
        {
            const auto& g = getGeneratorRate (rateIndex);
            SCOPED_TRACE ((juce::String (g.itemText) + " at " + (level.has_value() ? juce::String (*level) : juce::String ("the default level"))).toStdString());

            LtcFileGenerator generator;
            generator.output = temp.folder.getChildFile ("stripe.wav");
            generator.rate = { (int) std::round (g.framesPerSecond), g.dropFrame };
            // Two seconds from here carry the labels across the hour, to 01:00:00:00 and beyond.
            generator.start = { 0, 59, 59, 20 };
            generator.duration = { 0, 0, 2, 0 };
            generator.sampleRate = 44100.0;
            // The comparison below is exact, so the file must not round the samples as a 16 or 24
            // bit one would.
            generator.bitsPerSample = 32;
            generator.levelDbfs = level;
            ASSERT_EQ (generator.write(), juce::String());

            // The app: its processor generating over silence.
            OfflineProcessorRun run (generator.sampleRate, 333);
            auto& processor = run.getProcessor();
            processor.setLtcLevelDbfs (level.value_or (LtcLevel::defaultDbfs()));
            processor.generatorRateIndex = rateIndex;
            processor.setGenerating (true, 0, 59, 59, 20);
            std::vector<float> app;
            // A failed assertion in here leaves only the callback, so the block's remaining
            // samples are missing from `app` and the length check below fails too.
            run.runSilence (generator.getNumSamples(), [&] (const OfflineProcessorRun::Block& block) {
                for (int j = 0; j < block.numSamples; ++j)
                {
                    ASSERT_EQ (block.output.getSample (0, j), block.output.getSample (1, j));
                    app.push_back (block.output.getSample (0, j));
                }
            });

            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (generator.output.createInputStream().release(), true));
            ASSERT_NE (reader, nullptr);
            ASSERT_EQ (reader->lengthInSamples, (juce::int64) app.size());
            juce::AudioBuffer<float> file (2, (int) app.size());
            reader->read (&file, 0, (int) app.size(), 0, true, true);

            // Counted rather than expected one by one, so a mismatch gives one failure instead of
            // thousands.
            int differences = 0;

            for (int j = 0; j < (int) app.size(); ++j)
                differences += (file.getSample (0, j) != app[(size_t) j]) + (file.getSample (1, j) != app[(size_t) j]);

            EXPECT_EQ (differences, 0);
            EXPECT_EQ (BroadcastWave::readTimeReference (generator.output), (juce::uint64) generator.getTimeReference());
        }
}
