// libFuzzer target: arbitrary datagrams through ArtNetTimecode::parse, as the receiver hands
// it whatever arrives on UDP 6454.

#include "engine/artnet/ArtNetTimecode.h"
#include "engine/mtc/MtcDecoder.h"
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
    const auto result = ArtNetTimecode::parse (size > 0 ? data : nullptr, size);

    FUZZ_CHECK ((int) result.dropReason >= 0 && (int) result.dropReason < ArtNetTimecode::numDropReasons);
    FUZZ_CHECK (ArtNetTimecode::describe (result.dropReason) != nullptr);

    if (! result.isValid())
        return 0;

    // A packet taken names a time that exists at its rate, and says it again when rebuilt.
    const auto& frame = result.frame;
    FUZZ_CHECK (size >= (std::size_t) ArtNetTimecode::packetSize);
    FUZZ_CHECK (frame.type >= 0 && frame.type <= 3);
    FUZZ_CHECK (frame.streamId >= 0 && frame.streamId <= 255);
    FUZZ_CHECK (MtcDecoder::isValidTime (frame.timecode, frame.type));
    FUZZ_CHECK (ArtNetTimecode::toType (ArtNetTimecode::toFrameRate (frame.type)) == frame.type);

    const auto rebuilt = ArtNetTimecode::build (frame.timecode, frame.type, frame.streamId);
    const auto again = ArtNetTimecode::parse (rebuilt.data(), rebuilt.size());
    FUZZ_CHECK (again.isValid());
    FUZZ_CHECK (again.frame == frame);

    // Every field is taken as it was sent: the rebuilt packet has the datagram's identifier,
    // stream and time bytes (the version and the filler are the only ones it may differ in).
    FUZZ_CHECK (std::memcmp (rebuilt.data(), data, 10) == 0);
    FUZZ_CHECK (std::memcmp (rebuilt.data() + 13, data + 13, 6) == 0);
    FUZZ_CHECK (! ArtNetTimecode::parse (data, (std::size_t) ArtNetTimecode::packetSize - 1).isValid());
    return 0;
}
