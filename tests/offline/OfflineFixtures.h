#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include "support/TemporaryFolders.h"

#include <memory>
#include <vector>

/** Audio files written in a folder of their own for the tests of files run through the processor. */
namespace OfflineFixtures
{
struct TempFolder
{
    juce::File folder = TemporaryFolders::unique ("ticklane-offline-test");

    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
};

/** Writes `channels` (all the same length) with the given format and depth. */
inline juce::File writeFile (const juce::File& file, juce::AudioFormat& format, int bits, double rate,
                             const std::vector<std::vector<float>>& channels)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, (unsigned int) channels.size(),
                                                                             bits, {}, 0));
    EXPECT_NE (writer, nullptr) << file.getFileName();

    if (writer == nullptr)
        return file;

    stream.release();
    const auto length = channels.empty() ? 0 : (int) channels[0].size();
    std::vector<const float*> pointers;

    for (auto& c : channels)
        pointers.push_back (c.data());

    if (length > 0)
        writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), length);

    return file;
}
} // namespace OfflineFixtures
