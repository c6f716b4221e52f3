/*
 * Attaches a System V shared-memory segment and publishes time samples in it for a reader in
 * another process. openUnit() turns a unit number into a key and permissions for open(), write()
 * fills the segment, and close() detaches it. The segment pointer carries the state: null means
 * closed, and write() then returns at once.
 */
#include "NtpShmRefclock.h"

#if JUCE_LINUX
    #include <cerrno>
    #include <cstring>
    #include <sys/ipc.h>
    #include <sys/shm.h>
#endif

namespace
{
constexpr juce::int64 nanosecondsPerSecond = 1000000000;

// Micro and nano describe the same fraction, micro being nano cut to whole microseconds. For -1
// ns, division gives 0 and remainder -1; the correction makes that second -1 with nano 999999999
// and micro 999999.
[[maybe_unused]] void split (juce::int64 ns, std::time_t& seconds, int& micro, unsigned& nano) noexcept
{
    // Floor division: a time before 1970 still has its fraction counted forwards.
    auto s = ns / nanosecondsPerSecond;
    auto rest = ns % nanosecondsPerSecond;

    if (rest < 0)
    {
        rest += nanosecondsPerSecond;
        --s;
    }

    seconds = (std::time_t) s;
    nano = (unsigned) rest;
    micro = (int) (rest / 1000);
}
} // namespace

NtpShmRefclock::~NtpShmRefclock()
{
    close();
}

bool NtpShmRefclock::isSupported() noexcept
{
#if JUCE_LINUX
    return true;
#else
    return false;
#endif
}

bool NtpShmRefclock::openUnit (int unit, juce::String& error)
{
    if (unit < 0 || unit >= numUnits)
    {
        error = "no NTP shared-memory unit " + juce::String (unit) + " (0 to 3)";
        return false;
    }

    // Unit 2 opens key 0x4E545032 with permissions 0666.
    return open (baseKey + unit, permissionsOfUnit (unit), error);
}

bool NtpShmRefclock::open (int keyToUse, int permissions, juce::String& error)
{
    // Detaching first means a second open() does not leak the old attachment; if the new one
    // fails, the object is left closed.
    close();

#if JUCE_LINUX
    // Without IPC_EXCL an existing segment is taken as it is, and the permissions count just when
    // one is created. The mask keeps stray bits from acting as shmget flags.
    const auto id = shmget ((key_t) keyToUse, sizeof (Segment), IPC_CREAT | (permissions & 0777));

    if (id == -1)
    {
        error = "cannot get NTP shared memory 0x" + juce::String::toHexString (keyToUse) + ": " + juce::String (std::strerror (errno));
        return false;
    }

    auto* address = shmat (id, nullptr, 0);

    // shmat signals failure with -1, not null.
    if (address == (void*) -1)
    {
        error = "cannot attach NTP shared memory 0x" + juce::String::toHexString (keyToUse) + ": " + juce::String (std::strerror (errno));
        return false;
    }

    segment = static_cast<Segment*> (address);
    key = keyToUse;
    return true;
#else
    juce::ignoreUnused (keyToUse, permissions);
    error = "NTP shared memory is only on Linux";
    return false;
#endif
}

void NtpShmRefclock::close() noexcept
{
#if JUCE_LINUX
    if (segment != nullptr)
        shmdt (segment);
#endif

    segment = nullptr;
    key = 0;
}

void NtpShmRefclock::write (const Sample& sample) noexcept
{
#if JUCE_LINUX
    if (segment == nullptr)
        return;

    // The divisions are done in a local copy, so the time during which a reader finds the segment
    // half written stays short.
    Segment fields {};
    split (sample.clockNs, fields.clockTimeStampSec, fields.clockTimeStampUSec, fields.clockTimeStampNSec);
    split (sample.receiveNs, fields.receiveTimeStampSec, fields.receiveTimeStampUSec, fields.receiveTimeStampNSec);

    auto& s = *segment;

    // The reader lives in another process: the count's two steps and the flag are fenced
    // against the fields so that neither compiler nor processor moves a field across them.
    __atomic_store_n (&s.valid, 0, __ATOMIC_RELAXED);
    // Starting from an even count, it is odd while the fields change: 6 becomes 7 here and 8 after
    // the last field.
    __atomic_fetch_add (&s.count, 1, __ATOMIC_RELAXED);
    __atomic_thread_fence (__ATOMIC_SEQ_CST);

    s.mode = 1;
    s.clockTimeStampSec = fields.clockTimeStampSec;
    s.clockTimeStampUSec = fields.clockTimeStampUSec;
    s.clockTimeStampNSec = fields.clockTimeStampNSec;
    s.receiveTimeStampSec = fields.receiveTimeStampSec;
    s.receiveTimeStampUSec = fields.receiveTimeStampUSec;
    s.receiveTimeStampNSec = fields.receiveTimeStampNSec;
    s.leap = sample.leap;
    s.precision = sample.precision;
    s.nsamples = 3;

    // This fence holds the field writes before the second count step, and the next holds that step
    // before the valid flag. Without them a reader could see a settled count beside old fields.
    __atomic_thread_fence (__ATOMIC_SEQ_CST);
    __atomic_fetch_add (&s.count, 1, __ATOMIC_RELAXED);
    __atomic_thread_fence (__ATOMIC_SEQ_CST);
    __atomic_store_n (&s.valid, 1, __ATOMIC_RELAXED);
    ++numWritten;
#else
    juce::ignoreUnused (sample);
#endif
}
