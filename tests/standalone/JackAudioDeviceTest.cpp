// The program's JACK device against a real JACK server: tests/e2e/jack_device_test.py starts a
// dummy one and runs these cases with JACK_DEFAULT_SERVER naming it. A client of the test's own
// (the observer) makes and checks connections and listens on the MIDI output.

#include "standalone/JackAudioDevice.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <string>

using ZelStandalone::JackAudioDevice;
using ZelStandalone::JackAudioDeviceType;

namespace
{
// The first name is the client's and precedes each port, as in "ticklane-device-test:in_1". The
// others are the short names of the MIDI output and input.
const JackAudioDevice::Names names { "ticklane-device-test", "mtc_out", "mtc_in" };

/** Pumps the message loop, where the device learns of connections, until `done` holds. */
template <typename Predicate>
bool waitFor (Predicate done, int timeoutMs = 5000)
{
    for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs; juce::Time::getMillisecondCounter() < end;)
    {
        if (done())
            return true;

        // Short slices of 10 ms let the condition be looked at again soon after a message has been
        // handled.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    // The condition may have come true during the last slice, after the check inside the loop.
    return done();
}

// Sets the lowest channels: bits (2) is channels 0 and 1, and bits (0) is the empty set.
juce::BigInteger bits (int count)
{
    juce::BigInteger b;
    b.setRange (0, count, true);
    return b;
}

//==============================================================================
struct Recorder : juce::AudioIODeviceCallback
{
    // The tests read these numbers from their own thread while blocks are running, so they are
    // kept in atomics.
    void audioDeviceIOCallbackWithContext (const float* const*, int numInputs, float* const*, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        inputs = numInputs;
        outputs = numOutputs;
        ++blocks;

        if (midiPorts != nullptr)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::quarterFrame (0, 1), 0);
            midiPorts->pushBlock (midi, numSamples);
        }
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++starts; }
    void audioDeviceStopped() override { ++stops; }

    // A plain pointer that the callback reads, so set it before the device is started. While it is
    // null, no MIDI is sent; otherwise each block pushes one quarter frame.
    ZelStandalone::JackMidiOutput* midiPorts = nullptr;
    // The channel counts start at -1 so that a block with 0 channels can be told from no block at
    // all.
    std::atomic<int> blocks { 0 }, starts { 0 }, stops { 0 }, inputs { -1 }, outputs { -1 };
};

//==============================================================================
class JackAudioDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // JackNoStartServer keeps the library from launching a server of its own when none is
        // running.
        observer = jack_client_open ("observer", JackNoStartServer, nullptr);
        ASSERT_NE (observer, nullptr) << "no JACK server: run this through tests/e2e/jack_device_test.py";
        midiIn = jack_port_register (observer, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        // JACK accepts a process callback only while the client is inactive, and the callback uses
        // midiIn, so both the port and the callback come before activation.
        jack_set_process_callback (observer, countMidi, this);
        ASSERT_EQ (jack_activate (observer), 0);

        type.scanForDevices();
        device.reset (dynamic_cast<JackAudioDevice*> (type.createDevice ("system", "system")));
        ASSERT_NE (device, nullptr);
    }

    void TearDown() override
    {
        device = nullptr;

        // TearDown also runs after a failed SetUp, when there may be no observer. Closing the
        // client ends its callbacks before the members that countMidi uses are destroyed.
        if (observer != nullptr)
            jack_client_close (observer);
    }

    // JACK calls this on its own thread with the fixture as the argument, hence the atomic
    // counter. The port's buffer is fetched anew in each cycle because it may not be kept between
    // cycles.
    static int countMidi (jack_nframes_t frames, void* self)
    {
        auto* test = static_cast<JackAudioDeviceTest*> (self);
        test->midiReceived += (int) jack_midi_get_event_count (jack_port_get_buffer (test->midiIn, frames));
        return 0;
    }

    // Asks the server through the observer, so the result is what other clients see. The names are
    // copied before the array is freed, and a set makes their order irrelevant. No match gives a
    // null array and so an empty set.
    std::set<std::string> portsOfDevice() const
    {
        std::set<std::string> result;

        if (auto** ports = jack_get_ports (observer, (std::string (names.client.toRawUTF8()) + ":").c_str(), nullptr, 0))
        {
            for (auto** p = ports; *p != nullptr; ++p)
                result.insert (*p);

            jack_free (ports);
        }

        return result;
    }

    // Takes full port names. If the first is unknown to the server, the answer is false rather
    // than an error.
    bool connected (const std::string& a, const std::string& b) const
    {
        auto* port = jack_port_by_name (observer, a.c_str());
        return port != nullptr && jack_port_connected_to (port, b.c_str()) != 0;
    }

    static std::string port (const char* shortName) { return std::string (names.client.toRawUTF8()) + ":" + shortName; }

    jack_client_t* observer = nullptr;
    jack_port_t* midiIn = nullptr;
    std::atomic<int> midiReceived { 0 };
    JackAudioDeviceType type { names };
    std::unique_ptr<JackAudioDevice> device;
};

//==============================================================================
TEST_F (JackAudioDeviceTest, OneClientCarriesTheChosenAudioChannelsAndTheMidiPorts)
{
    EXPECT_TRUE (type.getDeviceNames (true).contains ("system"));
    EXPECT_TRUE (type.getDeviceNames (false).contains ("system"));
    // An empty string means that opening succeeded; otherwise it holds the reason.
    ASSERT_EQ (device->open (bits (2), bits (1), 48000.0, 512), juce::String());

    // Both outputs are registered though only one was chosen: the choice decides which ports get
    // connected, not which exist.
    const std::set<std::string> expected { port ("in_1"), port ("in_2"), port ("out_1"), port ("out_2"),
                                           port ("mtc_out"), port ("mtc_in") };
    EXPECT_EQ (portsOfDevice(), expected);
    EXPECT_TRUE (connected ("system:capture_1", port ("in_1")));
    EXPECT_TRUE (connected ("system:capture_2", port ("in_2")));
    EXPECT_TRUE (connected (port ("out_1"), "system:playback_1"));
    EXPECT_FALSE (connected (port ("out_2"), "system:playback_2"));
    EXPECT_EQ (device->getActiveInputChannels(), bits (2));
    EXPECT_EQ (device->getActiveOutputChannels(), bits (1));
    EXPECT_NE (device->getMidiPorts(), nullptr);

    // The program's own client is no device to choose.
    type.scanForDevices();
    EXPECT_FALSE (type.getDeviceNames (true).contains (names.client));
    EXPECT_FALSE (type.getDeviceNames (false).contains (names.client));
}

TEST_F (JackAudioDeviceTest, AChangeOfChannelsKeepsTheMidiConnections)
{
    ASSERT_EQ (device->open (bits (2), bits (2), 48000.0, 512), juce::String());
    ASSERT_EQ (jack_connect (observer, port ("mtc_out").c_str(), "observer:midi_in"), 0);

    device->close();
    // The new choice differs in both directions, with one input and no outputs, yet the connection
    // that the observer made to the MIDI output must still be there.
    ASSERT_EQ (device->open (bits (1), bits (0), 48000.0, 512), juce::String());

    EXPECT_TRUE (connected (port ("mtc_out"), "observer:midi_in"));
    EXPECT_TRUE (connected ("system:capture_1", port ("in_1")));
    EXPECT_FALSE (connected ("system:capture_2", port ("in_2")));
    EXPECT_FALSE (connected (port ("out_1"), "system:playback_1"));
    EXPECT_EQ (device->getActiveInputChannels(), bits (1));
    EXPECT_TRUE (device->getActiveOutputChannels().isZero());
}

TEST_F (JackAudioDeviceTest, ConnectionsMadeOutsideChangeTheActiveChannelsAndRestartTheCallback)
{
    Recorder recorder;
    ASSERT_EQ (device->open (bits (2), bits (2), 48000.0, 512), juce::String());
    device->start (&recorder);
    ASSERT_TRUE (waitFor ([&] { return recorder.blocks > 0; }));
    EXPECT_EQ (recorder.inputs.load(), 2);

    // The observer cuts the connection without telling the device, which has to notice by itself.
    ASSERT_EQ (jack_disconnect (observer, "system:capture_2", port ("in_2").c_str()), 0);

    EXPECT_TRUE (waitFor ([&] { return device->getActiveInputChannels() == bits (1); }));
    // One start came from start() and one from the restart, with a single stop between them.
    EXPECT_EQ (recorder.starts.load(), 2);
    EXPECT_EQ (recorder.stops.load(), 1);
    // Counting from zero again makes the next wait depend on blocks that arrive after the change,
    // so the channel counts read below are current.
    recorder.blocks = 0;
    EXPECT_TRUE (waitFor ([&] { return recorder.blocks > 1; }));
    EXPECT_EQ (recorder.inputs.load(), 1);
    EXPECT_EQ (recorder.outputs.load(), 2);

    device->stop();
    EXPECT_EQ (recorder.stops.load(), 2);
}

TEST_F (JackAudioDeviceTest, WithNoAudioConnectedTheCallbackStillRunsAndMidiLeaves)
{
    Recorder recorder;
    // The MIDI ports can be had before the device is opened, which lets the recorder hold them
    // before its first block.
    recorder.midiPorts = device->getMidiPorts();
    ASSERT_NE (recorder.midiPorts, nullptr);
    ASSERT_EQ (device->open ({}, {}, 48000.0, 512), juce::String());
    ASSERT_EQ (jack_connect (observer, port ("mtc_out").c_str(), "observer:midi_in"), 0);
    device->start (&recorder);

    // Waits for blocks and for received messages, since the callback could run without any MIDI
    // reaching the observer.
    EXPECT_TRUE (waitFor ([&] { return recorder.blocks > 3 && midiReceived > 2; }));
    EXPECT_EQ (recorder.inputs.load(), 0);
    EXPECT_EQ (recorder.outputs.load(), 0);

    // Stopped, the block's messages stop too; what was queued has left within a cycle.
    device->stop();
    // At 512 frames and 48000 Hz a cycle lasts about 10.7 ms, so 50 ms spans more than four. The
    // observer counts on JACK's thread and goes on during the sleep.
    juce::Thread::sleep (50);
    const auto received = midiReceived.load();
    juce::Thread::sleep (50);
    EXPECT_EQ (midiReceived.load(), received);
}

TEST (JackAudioDeviceWithoutServer, ListsNothingAndSaysWhyItCannotOpen)
{
    const auto* server = std::getenv ("JACK_DEFAULT_SERVER");
    // Copied because changing the variable may invalidate the text that getenv returned;
    // afterwards the pointer is used just to tell whether the variable was set.
    const std::string saved = server != nullptr ? server : "";
    setenv ("JACK_DEFAULT_SERVER", "ticklane-no-such-server", 1);

    JackAudioDeviceType type (names);
    type.scanForDevices();
    EXPECT_TRUE (type.getDeviceNames (true).isEmpty());
    EXPECT_EQ (type.createDevice ("system", "system"), nullptr);

    // Built directly, since the type hands out no device without a server and the error text of
    // open() could not be reached through it.
    JackAudioDevice device (names, "system", "system", {});
    EXPECT_EQ (device.open (bits (2), bits (2), 48000.0, 512), "No JACK server is running");
    EXPECT_EQ (device.getMidiPorts(), nullptr);

    // Other tests in this process find their server through this variable, so it is put back, or
    // removed if it was not set. The checks above are EXPECTs, which do not leave the test early
    // and skip this.
    if (server != nullptr)
        setenv ("JACK_DEFAULT_SERVER", saved.c_str(), 1);
    else
        unsetenv ("JACK_DEFAULT_SERVER");
}
} // namespace
