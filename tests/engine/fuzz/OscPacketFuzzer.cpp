// libFuzzer target: arbitrary datagrams through the OSC reader and the command table, as the
// receiver hands them whatever arrives on its port.

#include "engine/osc/OscReceiver.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::stopOnAssertions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto packet = OscPacket::parse (size > 0 ? data : nullptr, size);

    FUZZ_CHECK ((int) packet.error >= 0 && (int) packet.error < (int) OscPacket::Error::numErrors);
    FUZZ_CHECK (OscPacket::describe (packet.error) != nullptr);
    FUZZ_CHECK (packet.isValid() || packet.numMessages == 0);
    FUZZ_CHECK (packet.numMessages >= 0 && packet.numMessages <= OscPacket::maxMessages);

    for (int i = 0; i < packet.numMessages; ++i)
    {
        const auto& m = packet.messages[(size_t) i];
        FUZZ_CHECK (! m.address.empty() && m.address[0] == '/');
        FUZZ_CHECK ((int) m.types.size() == m.numArguments);

        OscCommand command;
        const auto drop = OscCommands::decode (m, command);
        FUZZ_CHECK ((int) drop >= 0 && (int) drop < (int) OscCommands::Drop::numDrops);

        if (drop == OscCommands::Drop::none)
            FUZZ_CHECK (command.word.back() == 0);
    }

    // A lone message of the types the writer writes is exactly what the writer makes of it:
    // nothing in a datagram taken is ignored.
    if (packet.numMessages == 1 && data[0] == '/')
    {
        const auto& m = packet.messages[0];
        bool writable = m.address.size() + m.types.size() < 200;

        for (const auto t : m.types)
            writable = writable && (t == 'i' || t == 's' || t == 'd');

        if (writable)
        {
            OscPacket::Writer w (m.address, m.types);

            for (int i = 0; i < m.numArguments; ++i)
            {
                const auto& a = m.arguments[(size_t) i];

                if (a.type == 'i')
                    w.addInt (a.intValue);
                else if (a.type == 'd')
                    w.addDouble (a.doubleValue);
                else
                    w.addString (a.text);
            }

            if (w.isValid())
            {
                FUZZ_CHECK (w.size() == size);
                FUZZ_CHECK (std::memcmp (w.data(), data, size) == 0);
            }
            else
            {
                FUZZ_CHECK (size > OscPacket::Writer::capacity);
            }
        }
    }

    // The receiver's own path: whatever it counts adds up to what it read.
    OscReceiver receiver (4);
    receiver.handleDatagram (data, size, 0x7f000001, 9000);
    juce::int64 counted = receiver.getNumTaken();

    for (int d = 1; d < (int) OscCommands::Drop::numDrops; ++d)
        counted += receiver.getNumDropped ((OscCommands::Drop) d);

    FUZZ_CHECK (receiver.getNumRead() == 1);
    if (size > (std::size_t) OscCommands::maxPacketSize || ! packet.isValid())
        FUZZ_CHECK (counted == 1);
    else
        FUZZ_CHECK (counted == packet.numMessages);
    return 0;
}
