// The program's JACK device against a real JACK server: tests/e2e/jack_device_test.py starts a
// dummy one and runs these cases with JACK_DEFAULT_SERVER naming it. A client of the test's own
// (the observer) makes and checks connections and listens on the MIDI output.

#include "standalone/jack/JackAudioDeviceType.h"
#include "standalone/StandalonePluginHolder.h"

#include "engine/processor/PluginProcessor.h"
#include "support/AllocationHooks.h"
#include "support/ArtNetLoopback.h"
#include "support/LtcTestSignals.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <string>
#include <vector>

using ZelStandalone::JackAudioDevice;
using ZelStandalone::JackAudioDeviceType;

namespace
{
// The flag belongs to one thread, so allocations by the message loop, the sender thread or gtest
// itself stay out of the count; a thread is counted only after it has set its own flag.
thread_local bool countingThisThread = false;
std::atomic<int> allocationsCounted { 0 };

// This is called from within an allocation, so it does no more than test a flag and add to an
// atomic; anything here that allocated would call it again.
void noteAllocation() noexcept
{
    if (countingThisThread)
        allocationsCounted.fetch_add (1, std::memory_order_relaxed);
}

// Registered while the program's statics are set up, before a test runs. The result is kept
// because without the hook the count would stay at zero and the allocation test would pass without
// having measured anything.
const bool allocationHookInstalled = AllocationHooks::observe (noteAllocation);

const JackAudioDevice::Names names { "ticklane-device-test", "mtc_out", "mtc_in" };

/** Pumps the message loop, where the device learns of connections, until `done` holds. */
template <typename Predicate>
bool waitFor (Predicate done, int timeoutMs = 5000)
{
    // The condition is tested before each 10 ms of dispatching, so one that holds already returns
    // at once.
    for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs; juce::Time::getMillisecondCounter() < end;)
    {
        if (done())
            return true;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    // One last look, for a condition that came true during the final pump, after which the loop
    // ends on time alone.
    return done();
}

// Makes a channel mask with the lowest `count` bits set: bits (2) is binary 11, the first two
// channels, and bits (0) is zero, no channel.
juce::BigInteger bits (int count)
{
    juce::BigInteger b;
    b.setRange (0, count, true);
    return b;
}

//==============================================================================
struct Recorder : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int numInputs, float* const*, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        // The channel counts are stored before the block is counted, so a test that has seen
        // `blocks` move reads counts that came from a real block.
        inputs = numInputs;
        outputs = numOutputs;
        ++blocks;

        // With ports set, each block queues one quarter frame at its first sample, so the messages
        // the observer counts grow with the blocks played.
        if (midiPorts != nullptr)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::quarterFrame (0, 1), 0);
            midiPorts->pushBlock (midi, numSamples);
        }
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++starts; }
    void audioDeviceStopped() override { ++stops; }

    // A plain pointer that the audio thread reads, so it is set before the device starts. The
    // counts below start at -1 to tell "no block yet" from a block with 0 channels.
    ZelStandalone::JackMidiOutput* midiPorts = nullptr;
    std::atomic<int> blocks { 0 }, starts { 0 }, stops { 0 }, inputs { -1 }, outputs { -1 };
};

//==============================================================================
class JackAudioDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // JackNoStartServer makes a missing server an error here, rather than letting the library
        // start one with settings the tests do not expect.
        observer = jack_client_open ("observer", JackNoStartServer, nullptr);
        ASSERT_NE (observer, nullptr) << "no JACK server: run this through tests/e2e/jack_device_test.py";
        // The port is registered before the client is activated, because countMidi reads it from
        // the first cycle on. JACK also wants the process callback set before activation.
        midiIn = jack_port_register (observer, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (observer, countMidi, this);
        ASSERT_EQ (jack_activate (observer), 0);

        // JUCE wants a device type scanned before it is asked for names or devices. The device
        // made here is not open yet; each test opens it with the channels it needs.
        type.scanForDevices();
        device.reset (dynamic_cast<JackAudioDevice*> (type.createDevice ("system", "system")));
        ASSERT_NE (device, nullptr);
    }

    // gtest calls this even when SetUp stopped at a failed assertion, so the observer may still be
    // null.
    void TearDown() override
    {
        device = nullptr;

        // Closing the client ends its process callback, which holds a pointer to this fixture,
        // before the fixture's members go.
        if (observer != nullptr)
            jack_client_close (observer);
    }

    // Runs on the observer's JACK thread once a cycle and adds the events of that cycle, which is
    // why the total is atomic. Returning 0 keeps the client in the graph.
    static int countMidi (jack_nframes_t frames, void* self)
    {
        auto* test = static_cast<JackAudioDeviceTest*> (self);
        test->midiReceived += (int) jack_midi_get_event_count (jack_port_get_buffer (test->midiIn, frames));
        return 0;
    }

    // Asks the server, through the observer, for the ports whose names match the client's prefix.
    // A set is returned so that the order in which JACK lists them does not matter.
    std::set<std::string> portsOfDevice() const
    {
        std::set<std::string> result;

        // JACK returns null, not an empty array, when nothing matches; the result is then an empty
        // set.
        if (auto** ports = jack_get_ports (observer, (std::string (names.client.toRawUTF8()) + ":").c_str(), nullptr, 0))
        {
            for (auto** p = ports; *p != nullptr; ++p)
                result.insert (*p);

            // The array belongs to the caller and comes from JACK's allocator, so JACK's own free
            // releases it.
            jack_free (ports);
        }

        return result;
    }

    // A first port that does not exist counts as not connected, so a false result alone does not
    // show that the port is there.
    bool connected (const std::string& a, const std::string& b) const
    {
        auto* port = jack_port_by_name (observer, a.c_str());
        return port != nullptr && jack_port_connected_to (port, b.c_str()) != 0;
    }

    // Gives the full name JACK knows a port by: port ("in_1") is "ticklane-device-test:in_1".
    static std::string port (const char* shortName) { return std::string (names.client.toRawUTF8()) + ":" + shortName; }

    // Reads the latency the server holds for one of the device's ports, which must exist. Where
    // several paths of different latency meet at the port, `max` is the longest of them.
    int portLatency (const char* shortName, jack_latency_callback_mode_t mode) const
    {
        jack_latency_range_t range {};
        jack_port_get_latency_range (jack_port_by_name (observer, port (shortName).c_str()), mode, &range);
        return (int) range.max;
    }

    jack_client_t* observer = nullptr;
    jack_port_t* midiIn = nullptr;
    std::atomic<int> midiReceived { 0 };
    // Declared before the device, so that it is destroyed after it.
    JackAudioDeviceType type { names };
    std::unique_ptr<JackAudioDevice> device;
};

//==============================================================================
TEST_F (JackAudioDeviceTest, OneClientCarriesTheChosenAudioChannelsAndTheMidiPorts)
{
    EXPECT_TRUE (type.getDeviceNames (true).contains ("system"));
    EXPECT_TRUE (type.getDeviceNames (false).contains ("system"));
    // open() reports failure as text, so an empty string is success. The masks ask for two inputs
    // but only one output.
    ASSERT_EQ (device->open (bits (2), bits (1), 48000.0, 512), juce::String());

    // out_2 is expected although only one output channel is opened: the mask decides what gets
    // connected and which channels are active, not which ports exist.
    const std::set<std::string> expected { port ("in_1"), port ("in_2"), port ("out_1"), port ("out_2"),
                                           port ("mtc_out"), port ("mtc_in") };
    EXPECT_EQ (portsOfDevice(), expected);
    EXPECT_TRUE (connected ("system:capture_1", port ("in_1")));
    EXPECT_TRUE (connected ("system:capture_2", port ("in_2")));
    EXPECT_TRUE (connected (port ("out_1"), "system:playback_1"));
    // The counterpart of the line above it: the port is there, but its channel was not asked for,
    // so opening leaves it unconnected.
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
    // The observer makes this connection, not the device, so the device has no request of its own
    // from which to restore it.
    ASSERT_EQ (jack_connect (observer, port ("mtc_out").c_str(), "observer:midi_in"), 0);

    // JACK drops a port's connections when the port is unregistered. The MIDI connection can
    // therefore outlast close() and open() only if the device keeps the port, or makes the
    // connection anew.
    device->close();
    ASSERT_EQ (device->open (bits (1), bits (0), 48000.0, 512), juce::String());

    EXPECT_TRUE (connected (port ("mtc_out"), "observer:midi_in"));
    EXPECT_TRUE (connected ("system:capture_1", port ("in_1")));
    // The second input was connected by the first open; with one channel asked for, the reopening
    // has to have undone it, and likewise both outputs for bits (0).
    EXPECT_FALSE (connected ("system:capture_2", port ("in_2")));
    EXPECT_FALSE (connected (port ("out_1"), "system:playback_1"));
    EXPECT_EQ (device->getActiveInputChannels(), bits (1));
    EXPECT_TRUE (device->getActiveOutputChannels().isZero());
}

//==============================================================================
/** Notes what each block heard and where it sits among JACK's frames. */
struct BlockLog : juce::AudioIODeviceCallback
{
    struct Block
    {
        // Counted in JACK's own frame time, so that blocks from different cycles can be laid end
        // to end.
        jack_nframes_t start;
        int frames;
        float firstSamples[2];
    };

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const*, int,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        // Zeroed first, so a channel that was not delivered reads as silence and `start` stays 0
        // when no position is known.
        Block b {};
        b.frames = numSamples;

        // The offset of JACK's frame 0 from the block is minus the block's start: for a block that
        // starts at frame 4096 it is -4096, and negating it gives 4096 back. The cast keeps it in
        // JACK's 32-bit frame count, which wraps.
        if (juce::int64 offset = 0; ports != nullptr && ports->offsetOfFrame (0, offset))
            b.start = (jack_nframes_t) -offset;

        for (int i = 0; i < juce::jmin (2, numInputs); ++i)
            b.firstSamples[i] = inputs[i][0];

        // The audio thread appends here while the test thread takes the blocks away or looks at
        // how many there are.
        const std::lock_guard<std::mutex> lock (mutex);
        blocks.push_back (b);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++starts; }
    void audioDeviceStopped() override { ++stops; }

    // Hands over the blocks so far and leaves the log empty in one locked step, so no block is
    // lost or seen twice. Tests also call it just to discard what was heard before a change.
    std::vector<Block> take()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::exchange (blocks, {});
    }

    ZelStandalone::JackMidiOutput* ports = nullptr;
    std::mutex mutex;
    std::vector<Block> blocks;
    std::atomic<int> starts { 0 }, stops { 0 };
};

/** A JACK client that plays a constant value on each of its outputs, or a loop of samples. */
struct ConstantSources
{
    // One output is made for each level, named from out_1 up. When a loop is given the levels only
    // set the number of outputs: { 0.0f } with a loop is one port that plays the loop.
    explicit ConstantSources (std::vector<float> levels, std::vector<float> loopToPlay = {})
        : values (std::move (levels)), loop (std::move (loopToPlay))
    {
        client = jack_client_open ("sources", JackNoStartServer, nullptr);

        // Without a server `client` is null and no port is made; the tests check `client` before
        // they go on.
        for (size_t i = 0; client != nullptr && i < values.size(); ++i)
            ports.push_back (jack_port_register (client, ("out_" + std::to_string (i + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));

        if (client != nullptr)
        {
            // Set only once all ports are in the vector, since the process thread walks it from
            // the first cycle and it must not grow meanwhile.
            jack_set_process_callback (client, playConstantSourcesCycle, this);
            jack_activate (client);
        }
    }

    ~ConstantSources()
    {
        // Closing comes before the members are destroyed, as the callback reads the ports, the
        // levels and the loop until then.
        if (client != nullptr)
            jack_client_close (client);
    }

    static int playConstantSourcesCycle (jack_nframes_t frames, void* self)
    {
        auto* s = static_cast<ConstantSources*> (self);

        for (size_t i = 0; i < s->ports.size(); ++i)
        {
            // A port's buffer holds only for the cycle it was asked for, so it is fetched anew
            // every time.
            auto* out = static_cast<float*> (jack_port_get_buffer (s->ports[i], frames));

            if (s->loop.empty())
                std::fill (out, out + frames, s->values[i]);
            else
                for (jack_nframes_t j = 0; j < frames; ++j)
                    out[j] = s->loop[(s->position + j) % s->loop.size()];
        }

        // Moved on once, after all ports are filled, so each of them plays the same stretch. The
        // modulo above wraps it: in a loop of 1000 samples at position 900, the sample for j = 100
        // is number 0.
        s->position += frames;
        return 0;
    }

    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> ports;
    std::vector<float> values, loop;
    size_t position = 0;
};

/** A JACK client that sends a full-frame MIDI Time Code message every cycle. */
struct SysExSender
{
    SysExSender()
    {
        client = jack_client_open ("sysex", JackNoStartServer, nullptr);

        // The members keep their null values here, and a test sees from `client` that there is no
        // sender.
        if (client == nullptr)
            return;

        port = jack_port_register (client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback (client, sendFullFrameCycle, this);
        jack_activate (client);
    }

    ~SysExSender()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    static int sendFullFrameCycle (jack_nframes_t frames, void* self)
    {
        auto* s = static_cast<SysExSender*> (self);
        auto* buffer = jack_port_get_buffer (s->port, frames);
        // JACK does not empty an output port's MIDI buffer between cycles; it has to be cleared
        // before the cycle's events are written.
        jack_midi_clear_buffer (buffer);
        const jack_midi_data_t fullFrame[] = { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xf7 };
        jack_midi_event_write (buffer, 0, fullFrame, sizeof (fullFrame));
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
};

/** Frames at which the blocks do not follow on from each other. */
int breaksBetween (const std::vector<BlockLog::Block>& blocks)
{
    int breaks = 0;

    // Starts at the second block, so an empty log or a single block has no breaks. After a block
    // at 1000 with 512 frames the next must start at 1512. The sum is cast back to 32 bits so that
    // it wraps just as JACK's count does.
    for (size_t i = 1; i < blocks.size(); ++i)
        if (blocks[i].start != (jack_nframes_t) (blocks[i - 1].start + (jack_nframes_t) blocks[i - 1].frames))
            ++breaks;

    return breaks;
}

TEST_F (JackAudioDeviceTest, RePatchingChangesWhatTheCallbackHearsWithoutARestart)
{
    struct Case
    {
        const char* what;
        int channelsOpened;
        std::vector<std::pair<const char*, const char*>> connections; // source port, our port
        float heard[2];
    };

    // The sources play 0.25 and 0.5; a port with two sources hears their sum, as JACK mixes.
    const Case cases[] = {
        { "nothing connected: silence", 2, {}, { 0.0f, 0.0f } },
        { "the second input only: it comes first", 2, { { "sources:out_2", "in_2" } }, { 0.5f, 0.0f } },
        { "both, in port order", 2, { { "sources:out_1", "in_1" }, { "sources:out_2", "in_2" } }, { 0.25f, 0.5f } },
        { "the first input again", 2, { { "sources:out_1", "in_1" } }, { 0.25f, 0.0f } },
        { "the system's capture port, with its latency", 2, { { "system:capture_1", "in_1" } }, { 0.0f, 0.0f } },
        { "more inputs than channels: mixed into the last", 1, { { "sources:out_1", "in_1" }, { "sources:out_2", "in_2" } }, { 0.75f, 0.0f } },
    };

    ConstantSources sources ({ 0.25f, 0.5f });
    ASSERT_NE (sources.client, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BlockLog log;
        log.ports = device->getMidiPorts();

        // Only a different number of channels reopens the device. The cases with two channels
        // follow one another on a device that stays open, so each is a true re-patching; the last
        // one, with a single channel, opens it again.
        if (device->getActiveInputChannels() != bits (c.channelsOpened))
        {
            device->close();
            ASSERT_EQ (device->open (bits (c.channelsOpened), bits (2), 48000.0, 512), juce::String());
        }

        // Opening connects the system's ports by itself and the case before left its own
        // connections, so both inputs are freed of all four possible sources. For a pair that is
        // not connected the call merely returns an error, which is ignored.
        for (const auto* ourPort : { "in_1", "in_2" })
        {
            jack_disconnect (observer, "system:capture_1", port (ourPort).c_str());
            jack_disconnect (observer, "system:capture_2", port (ourPort).c_str());
            jack_disconnect (observer, "sources:out_1", port (ourPort).c_str());
            jack_disconnect (observer, "sources:out_2", port (ourPort).c_str());
        }

        // Started before the connections are made, so that they change under a running callback.
        device->start (&log);

        for (const auto& [from, to] : c.connections)
            ASSERT_EQ (jack_connect (observer, from, port (to).c_str()), 0);

        juce::BigInteger expectedPorts;

        // The number at the end of a port's name counts from 1 and the bits from 0: "in_2" sets
        // bit 1.
        for (const auto& connection : c.connections)
            expectedPorts.setBit (juce::String (connection.second).getTrailingIntValue() - 1);

        // The device learns of connections through the message loop, so it takes a moment to catch
        // up; what is heard is only judged after that.
        ASSERT_TRUE (waitFor ([&] { return device->getConnectedInputPorts() == expectedPorts; }));

        // The latencies follow the connections: the system's capture ports have some, the
        // test's sources none.
        EXPECT_TRUE (waitFor ([&] {
            // Compared with what the server reports for the two ports, not with fixed numbers,
            // because the capture latency depends on the server's settings.
            return device->getInputLatencyInSamples() == juce::jmax (portLatency ("in_1", JackCaptureLatency), portLatency ("in_2", JackCaptureLatency));
        }));
        // Blocks from before the change took hold are thrown away, and the last of the new ones is
        // judged.
        log.take();
        ASSERT_TRUE (waitFor ([&] {
            const std::lock_guard<std::mutex> lock (log.mutex);
            return log.blocks.size() > 2;
        }));

        const auto blocks = log.take();
        // With only in_2 connected its source is the first channel, 0.5, and the second is silent.
        // With one channel for two connected inputs both go into it: 0.25 + 0.5 = 0.75.
        EXPECT_FLOAT_EQ (blocks.back().firstSamples[0], c.heard[0]);

        if (c.channelsOpened > 1)
        {
            EXPECT_FLOAT_EQ (blocks.back().firstSamples[1], c.heard[1]);
        }

        // The callback was never restarted for any of it.
        EXPECT_EQ (log.starts.load(), 1);
        EXPECT_EQ (log.stops.load(), 0);
        EXPECT_EQ (device->getActiveInputChannels(), bits (c.channelsOpened));
        // The log lives only as long as this pass of the loop, so the device must let go of it
        // here.
        device->stop();
    }
}

TEST_F (JackAudioDeviceTest, APeriodChangeIsFollowedWithoutARestartAndNoBlockOutgrowsTheFirst)
{
    // Kept as the bound on block length, and as the last period of the loop, which puts the server
    // back as the other tests found it.
    const auto startPeriod = (int) jack_get_buffer_size (observer);
    BlockLog log;
    log.ports = device->getMidiPorts();
    ASSERT_EQ (device->open (bits (2), {}, 48000.0, 512), juce::String());
    device->start (&log);
    ASSERT_TRUE (waitFor ([&] {
        const std::lock_guard<std::mutex> lock (log.mutex);
        return log.blocks.size() > 2;
    }));

    for (const int period : { 4096, 128, 1024, startPeriod })
    {
        SCOPED_TRACE ("period " + std::to_string (period));
        // Changing the period can itself cost the server a cycle, so only the xruns from here on
        // are set against the breaks found.
        const auto xrunsBefore = device->getXRunCount();
        // The period belongs to the whole server; the observer changes it and the device has to
        // follow.
        ASSERT_EQ (jack_set_buffer_size (observer, (jack_nframes_t) period), 0);
        ASSERT_TRUE (waitFor ([&] { return device->getCurrentBufferSizeSamples() == period; }));

        EXPECT_EQ (device->getInputLatencyInSamples(), portLatency ("in_1", JackCaptureLatency));

        log.take();
        ASSERT_TRUE (waitFor ([&] {
            const std::lock_guard<std::mutex> lock (log.mutex);
            // Were the first period 512, a cycle of 4096 would be played in at least eight blocks.
            // More than eight therefore reach into a second cycle, so the joins within a cycle and
            // between cycles are both looked at.
            return log.blocks.size() > 8;
        }));
        const auto blocks = log.take();

        // Each cycle is played whole, in blocks no longer than the callback prepared for.
        for (const auto& b : blocks)
            EXPECT_LE (b.frames, juce::jmin (period, startPeriod));

        // A gap is accepted only where the device counted an xrun; any further break would mean
        // that part of a cycle was skipped or played twice.
        EXPECT_LE (breaksBetween (blocks), device->getXRunCount() - xrunsBefore);
    }

    EXPECT_EQ (log.starts.load(), 1);
    EXPECT_EQ (log.stops.load(), 0);
    device->stop();
}

/** Plays the holder, and counts what its thread allocates while armed. */
struct CountingCallback : juce::AudioIODeviceCallback
{
    explicit CountingCallback (ZelStandalone::StandalonePluginHolder& h) : inner (h) {}

    void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override
    {
        // Only the process thread can set its own flag, so it copies `armed` at each block. The
        // flag is not cleared on return, so what the device does on this thread between two
        // callbacks is counted as well.
        countingThisThread = armed.load();
        inner.audioDeviceIOCallbackWithContext (in, numIn, out, numOut, numSamples, context);
        ++blocks;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* d) override { inner.audioDeviceAboutToStart (d); }
    void audioDeviceStopped() override { inner.audioDeviceStopped(); }

    ZelStandalone::StandalonePluginHolder& inner;
    std::atomic<bool> armed { false };
    std::atomic<int> blocks { 0 };
};

TEST_F (JackAudioDeviceTest, TheProgramsProcessThreadAllocatesNothingThroughPeriodChangesRepatchingAndSysEx)
{
    ASSERT_TRUE (allocationHookInstalled);

    // The program itself on this device: the holder and the product's processor, reading LTC
    // from a source of the test's, MIDI Time Code going out, full frames coming in.
    juce::PropertySet settings;
    const juce::Array<ZelStandalone::StandalonePluginHolder::ChannelCounts> stereo { ZelStandalone::StandalonePluginHolder::ChannelCounts { 2, 2 } };
    PluginProjectAudioProcessor* processor = nullptr;
    // The holder takes ownership of the processor; the pointer kept on the side is valid for as
    // long as the holder lives.
    ZelStandalone::StandalonePluginHolder holder (&settings, {}, stereo, [&processor] {
        auto p = std::make_unique<PluginProjectAudioProcessor>();
        processor = p.get();
        return std::unique_ptr<juce::AudioProcessor> (std::move (p));
    });
    // The holder's own audio device is closed so that the test's device alone drives the
    // processor, through the counting callback.
    holder.getDeviceManager().closeAudioDevice();

    // The labels begin at hour 1 and the loop is far shorter than an hour, so the hour read at the
    // end must be 1 wherever the loop then stands.
    ConstantSources ltc ({ 0.0f }, LtcTestSignals::encodeLtc (25.0, { 1, 0, 0, 0 }, 25 * 20));
    SysExSender sysex;
    ASSERT_NE (ltc.client, nullptr);
    ASSERT_NE (sysex.client, nullptr);

    CountingCallback counting (holder);
    ASSERT_EQ (device->open (bits (2), {}, 48000.0, 512), juce::String());
    device->start (&counting);
    ASSERT_EQ (jack_connect (observer, "sources:out_1", port ("in_1").c_str()), 0);
    ASSERT_EQ (jack_connect (observer, "sysex:out", port ("mtc_in").c_str()), 0);
    ASSERT_EQ (jack_connect (observer, port ("mtc_out").c_str(), "observer:midi_in"), 0);
    // Waits until LTC is being read and MIDI is leaving before anything is counted, so the
    // measurement covers steady running and the changes made to it, not the start.
    ASSERT_TRUE (waitFor ([&] { return processor->detectedFps.load() == 25 && midiReceived > 8; }));

    const auto startPeriod = (int) jack_get_buffer_size (observer);
    // Set to zero before arming; the other way round could wipe out an allocation already counted.
    allocationsCounted = 0;
    counting.armed = true;

    // The periods go above and below the first one, with the connections changed in between. These
    // calls run on the test's thread, whose flag is not set, so what they allocate is not counted.
    const std::function<void()> changes[] = {
        [&] { jack_set_buffer_size (observer, 4096); },
        [&] { jack_disconnect (observer, "system:capture_2", port ("in_2").c_str()); },
        [&] { jack_set_buffer_size (observer, 128); },
        [&] { jack_connect (observer, "sources:out_1", port ("in_2").c_str()); },
        [&] { jack_disconnect (observer, "sources:out_1", port ("in_1").c_str()); },
        [&] { jack_set_buffer_size (observer, (jack_nframes_t) startPeriod); },
    };

    for (const auto& change : changes)
    {
        change();
        const auto blocksBefore = counting.blocks.load();
        // Twenty more blocks after each change give the process thread time to run through it
        // while it is being counted.
        EXPECT_TRUE (waitFor ([&] { return counting.blocks.load() > blocksBefore + 20; }));
    }

    counting.armed = false;
    EXPECT_EQ (allocationsCounted.load(), 0);

    // It really read, sent and heard all along.
    const auto received = midiReceived.load();
    // A count of zero would mean little if the traffic had stopped, so messages must still be
    // arriving after the changes.
    EXPECT_TRUE (waitFor ([&] { return midiReceived > received + 8; }));
    EXPECT_EQ (processor->currentTimecode.load().hours, 1);
    // Incoming full frames may be counted by the holder's receiver or by the one in the device's
    // ports, so the two are added.
    EXPECT_GT (holder.getMtcDeviceReceiver().getNumMessages() + device->getMidiPorts()->getMtcReceiver().getNumMessages(), 0);

    // The device belongs to the fixture and outlives the callback and the holder, so it has to
    // stop using them before they go.
    device->stop();
}

TEST_F (JackAudioDeviceTest, TheProgramQuitsWhileArtNetAndMidiTimeCodeArrive)
{
    // The holder opens the JACK device itself, as the program does, and goes while the audio
    // thread, the Art-Net listener and the MIDI port all still have work for the processor.
    SysExSender sysex;
    ASSERT_NE (sysex.client, nullptr);

    for (const auto source : { TimecodeSource::artNetInput, TimecodeSource::mtcInput })
    {
        SCOPED_TRACE (source == TimecodeSource::artNetInput ? "following Art-Net" : "following MIDI Time Code");
        juce::PropertySet settings;
        // The form in which JUCE's device manager saves its state; the holder reads it from the
        // settings and opens the device it names.
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        setup.setAttribute ("audioOutputDeviceName", "system");
        setup.setAttribute ("audioInputDeviceName", "system");
        settings.setValue ("audioSetup", &setup);

        const juce::Array<ZelStandalone::StandalonePluginHolder::ChannelCounts> stereo { ZelStandalone::StandalonePluginHolder::ChannelCounts { 2, 2 } };
        PluginProjectAudioProcessor* processor = nullptr;
        auto holder = std::make_unique<ZelStandalone::StandalonePluginHolder> (&settings, juce::String(), stereo, [&processor] {
            auto p = std::make_unique<PluginProjectAudioProcessor>();
            processor = p.get();
            return std::unique_ptr<juce::AudioProcessor> (std::move (p));
        });
        // Makes sure the saved setup was followed; with another kind of device, or none, the rest
        // would not exercise JACK.
        ASSERT_NE (dynamic_cast<JackAudioDevice*> (holder->getDeviceManager().getCurrentAudioDevice()), nullptr);

        ArtNetSettings artNet;
        artNet.input = true;
        artNet.interfaceAddress = ArtNetLoopback::loopback;
        // Port 0 lets the system choose a free one; the port it chose is asked for below and given
        // to the sender.
        artNet.inputPort = 0;
        processor->setArtNetSettings (artNet);
        processor->setTimecodeSource (source);
        const auto artNetPort = holder->getArtNetReceiver().getBoundPort();
        ASSERT_GT (artNetPort, 0);
        // The holder opened a device of its own, so the port carries that client's name and not
        // the fixture's.
        ASSERT_EQ (jack_connect (observer, "sysex:out", "Ticklane:mtc_in"), 0);

        std::atomic<bool> sending { true };
        std::thread sender ([&] {
            ArtNetLoopback::RawSender raw;

            // The frame number runs from 0 to 24 and round again, the frames of one second at 25
            // fps.
            for (int frame = 0; sending; frame = (frame + 1) % 25)
            {
                raw.send (artNetPort, ArtNetTimecode::build ({ 1, 0, 0, frame }, 1, 0));
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

        // Taking more than twenty packets shows that the listener is busy when the holder is
        // destroyed.
        EXPECT_TRUE (waitFor ([&] { return holder->getArtNetReceiver().getNumTaken() > 20; }));
        // The holder goes while the sender still sends and the SysEx client still plays; stopping
        // them first would leave nothing to test. From here `processor` points to nothing.
        holder = nullptr;
        sending = false;
        // Joined before the locals the thread refers to go out of scope; destroying a thread that
        // has not been joined would also end the program.
        sender.join();
    }
}

TEST_F (JackAudioDeviceTest, WithNoAudioConnectedTheCallbackStillRunsAndMidiLeaves)
{
    Recorder recorder;
    recorder.midiPorts = device->getMidiPorts();
    ASSERT_NE (recorder.midiPorts, nullptr);
    // Empty masks open no audio channels, so the callback is expected to be driven by JACK's cycle
    // alone, with 0 inputs and 0 outputs.
    ASSERT_EQ (device->open ({}, {}, 48000.0, 512), juce::String());
    ASSERT_EQ (jack_connect (observer, port ("mtc_out").c_str(), "observer:midi_in"), 0);
    device->start (&recorder);

    EXPECT_TRUE (waitFor ([&] { return recorder.blocks > 3 && midiReceived > 2; }));
    EXPECT_EQ (recorder.inputs.load(), 0);
    EXPECT_EQ (recorder.outputs.load(), 0);

    // Stopped, the block's messages stop too; what was queued has left within a cycle.
    device->stop();
    juce::Thread::sleep (50);
    // The count is taken after the first pause, which lets the queued messages leave, and must not
    // have moved after the second.
    const auto received = midiReceived.load();
    juce::Thread::sleep (50);
    EXPECT_EQ (midiReceived.load(), received);
}

// Not a case of the fixture, whose SetUp needs a running server.
TEST (JackAudioDeviceWithoutServer, ListsNothingAndSaysWhyItCannotOpen)
{
    const auto* server = std::getenv ("JACK_DEFAULT_SERVER");
    // Copied, because the text getenv points to may change once the variable is set again.
    const std::string saved = server != nullptr ? server : "";
    setenv ("JACK_DEFAULT_SERVER", "ticklane-no-such-server", 1);

    JackAudioDeviceType type (names);
    type.scanForDevices();
    EXPECT_TRUE (type.getDeviceNames (true).isEmpty());
    EXPECT_EQ (type.createDevice ("system", "system"), nullptr);

    // Made directly, as the type hands out no device without a server; this way open() itself is
    // asked for its reason.
    JackAudioDevice device (names, "system", "system", {});
    EXPECT_EQ (device.open (bits (2), bits (2), 48000.0, 512), "No JACK server is running");
    EXPECT_EQ (device.getMidiPorts(), nullptr);

    // The variable goes back to what it was, and is removed if it was not set, because later tests
    // in the same process find their server through it.
    if (server != nullptr)
        setenv ("JACK_DEFAULT_SERVER", saved.c_str(), 1);
    else
        unsetenv ("JACK_DEFAULT_SERVER");
}
} // namespace
