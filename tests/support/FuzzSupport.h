#pragma once

// What the fuzz targets of the engine and the file readers share. A failed check or a JUCE
// assertion stops the run on the input that caused it, whether libFuzzer or the replay of the
// kept seeds (FuzzReplay.cpp) is driving.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace FuzzSupport
{
[[noreturn]] inline void fail (const char* what, const char* file, int line)
{
    std::fprintf (stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}
} // namespace FuzzSupport

#define FUZZ_CHECK(condition) \
    ((condition) ? (void) 0 : FuzzSupport::fail (#condition, __FILE__, __LINE__))

namespace FuzzSupport
{
/** JUCE on Linux only prints a failed assertion and carries on: here it is a finding, but for
    the sites a target names as JUCE's own reaction to the garbage it is fed (such as "in
    juce_XmlElement.cpp:103"), which are printed once and passed over.
*/
class AssertionStoppingLogger final : public juce::Logger
{
public:
    explicit AssertionStoppingLogger (std::vector<std::string> sites) : tolerated (std::move (sites)) {}

private:
    void logMessage (const juce::String& message) override
    {
        if (! message.contains ("JUCE Assertion failure"))
            return;

        for (const auto& site : tolerated)
        {
            if (message.contains (site.c_str()))
            {
                if (seen.insert (site).second)
                {
                    std::fprintf (stderr, "%s (tolerated, not shown again)\n", message.toRawUTF8());
                }

                return;
            }
        }

        std::fprintf (stderr, "%s\n", message.toRawUTF8());
        std::abort();
    }

    // Standard containers: this logger outlives JUCE's leak detectors.
    std::vector<std::string> tolerated;
    std::set<std::string> seen;
};

/** Installs the logger for the life of the process: libFuzzer leaves through exit(), after
    which a logger torn down by a static destructor could still be called.
*/
inline void stopOnAssertions (std::vector<std::string> toleratedSites = {})
{
    static auto* logger = new AssertionStoppingLogger (std::move (toleratedSites));
    juce::Logger::setCurrentLogger (logger);
}

/** A file of this process's own, for a target whose code under test takes files: under
    /dev/shm where there is one, so that thousands of inputs a second never reach a disk. The
    same name is reused for every input; the folder goes when the process ends.
*/
inline juce::File scratchFile (const juce::String& name)
{
    struct Folder
    {
        Folder()
        {
            const juce::File shm ("/dev/shm");
            const auto parent = shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
            folder = parent.getChildFile ("ticklane-fuzz-" + juce::String ((int) getpid()));
            FUZZ_CHECK (folder.createDirectory().wasOk());
        }

        ~Folder() { folder.deleteRecursively(); }

        juce::File folder;
    };

    static Folder scratch;
    return scratch.folder.getChildFile (name);
}

/** Makes `file` hold exactly `size` bytes of `data`. */
inline void writeScratch (const juce::File& file, const void* data, std::size_t size)
{
    juce::FileOutputStream out (file);
    FUZZ_CHECK (out.openedOk() && out.setPosition (0) && out.truncate().wasOk());
    FUZZ_CHECK (size == 0 || out.write (data, size));
    out.flush();
}
} // namespace FuzzSupport
