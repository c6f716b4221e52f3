/*
 * Tests the writer of the NTP shared memory segment by playing the daemon on the other side. On
 * Linux, a fixture picks a private key and removes the segment around each test; the writer opens
 * it by that key, and the test attaches a second time to read the same memory. The two sides share
 * nothing but the segment, whose count and valid fields tell the reader if a copy is whole and
 * new. Elsewhere, one test checks that opening fails and writing does nothing.
 */
#include "engine/system/NtpShmRefclock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <thread>

#if JUCE_LINUX
    #include <sys/ipc.h>
    #include <sys/shm.h>
    #include <unistd.h>

namespace
{
using Segment = NtpShmRefclock::Segment;

/** What chrony takes from the segment in mode 1: it copies the record, the count first and
    the valid flag after the fields, and keeps the copy only if the flag was set and the count
    is still the one copied. The flag is cleared either way.
*/
std::optional<Segment> readAsDaemon (Segment& shm)
{
    Segment copy;
    copy.mode = shm.mode;
    // Has to be read before the fields: a write that starts during the copy then changes the
    // count, and the comparison below notices it. The fences keep the plain field reads between
    // the two count reads.
    copy.count = __atomic_load_n (&shm.count, __ATOMIC_SEQ_CST);
    __atomic_thread_fence (__ATOMIC_SEQ_CST);
    copy.clockTimeStampSec = shm.clockTimeStampSec;
    copy.clockTimeStampUSec = shm.clockTimeStampUSec;
    copy.clockTimeStampNSec = shm.clockTimeStampNSec;
    copy.receiveTimeStampSec = shm.receiveTimeStampSec;
    copy.receiveTimeStampUSec = shm.receiveTimeStampUSec;
    copy.receiveTimeStampNSec = shm.receiveTimeStampNSec;
    copy.leap = shm.leap;
    copy.precision = shm.precision;
    __atomic_thread_fence (__ATOMIC_SEQ_CST);
    copy.valid = __atomic_load_n (&shm.valid, __ATOMIC_SEQ_CST);
    __atomic_thread_fence (__ATOMIC_SEQ_CST);
    const auto countNow = __atomic_load_n (&shm.count, __ATOMIC_SEQ_CST);
    // Marks the sample as taken, so reading again without a new write returns nothing.
    __atomic_store_n (&shm.valid, 0, __ATOMIC_SEQ_CST);

    // For example, a copy begun at count 4 that finds 5 or 6 afterwards overlapped a write and is
    // dropped.
    if (copy.mode != 1 || copy.valid == 0 || copy.count != countNow)
        return std::nullopt;

    return copy;
}

/** A segment of a key no daemon uses, removed again when the test ends. */
struct NtpShmSegment : ::testing::Test
{
    // The low 16 bits of the process id keep test processes running side by side on separate
    // segments, as long as those bits differ.
    const int key = 0x544c0000 + (int) (getpid() & 0xffff);

    // Also clears away a segment that an aborted run with the same key may have left, since System
    // V segments outlive their process.
    void SetUp() override { removeSegment(); }
    void TearDown() override { removeSegment(); }

    void removeSegment() const
    {
        // Size 0 without IPC_CREAT finds an existing segment of whatever size and never makes one.
        const auto id = shmget ((key_t) key, 0, 0);

        if (id != -1)
            shmctl (id, IPC_RMID, nullptr);
    }

    // Returns null if no segment exists under the key or it is smaller than Segment, so the writer
    // has to open first. The caller detaches the result with shmdt.
    Segment* attachAsDaemon() const
    {
        const auto id = shmget ((key_t) key, sizeof (Segment), 0);
        // shmat reports failure as -1 cast to a pointer, not as null.
        auto* address = id == -1 ? (void*) -1 : shmat (id, nullptr, 0);
        return address == (void*) -1 ? nullptr : static_cast<Segment*> (address);
    }

    int permissions() const
    {
        shmid_ds info {};
        const auto id = shmget ((key_t) key, 0, 0);
        // The mask drops the status flags that Linux keeps in the same field. A missing segment
        // gives -1, which equals no mode.
        return id != -1 && shmctl (id, IPC_STAT, &info) == 0 ? (int) (info.shm_perm.mode & 0777) : -1;
    }
};
} // namespace

TEST (NtpShmRefclock, HasTheLayoutEveryDaemonReads)
{
    // With a 4-byte or differently aligned time_t, the fields after count would move.
    if (sizeof (std::time_t) != 8 || alignof (std::time_t) != 8)
        GTEST_SKIP() << "the offsets below are those of a 64-bit time_t";

    struct Field
    {
        const char* name;
        size_t offset, expected;
    };

    const Field fields[] = {
        { "mode", offsetof (Segment, mode), 0 },
        { "count", offsetof (Segment, count), 4 },
        { "clockTimeStampSec", offsetof (Segment, clockTimeStampSec), 8 },
        { "clockTimeStampUSec", offsetof (Segment, clockTimeStampUSec), 16 },
        { "receiveTimeStampSec", offsetof (Segment, receiveTimeStampSec), 24 },
        { "receiveTimeStampUSec", offsetof (Segment, receiveTimeStampUSec), 32 },
        { "leap", offsetof (Segment, leap), 36 },
        { "precision", offsetof (Segment, precision), 40 },
        { "nsamples", offsetof (Segment, nsamples), 44 },
        { "valid", offsetof (Segment, valid), 48 },
        { "clockTimeStampNSec", offsetof (Segment, clockTimeStampNSec), 52 },
        { "receiveTimeStampNSec", offsetof (Segment, receiveTimeStampNSec), 56 },
        { "dummy", offsetof (Segment, dummy), 60 },
    };

    for (const auto& f : fields)
        EXPECT_EQ (f.offset, f.expected) << f.name;

    // The last field starts at 60; the total, with any padding at the end, is a multiple of the
    // 8-byte alignment.
    EXPECT_EQ (sizeof (Segment), 96u);
}

TEST (NtpShmRefclock, UnitsAreKeyedAndGuardedAsNtpdKeepsThem)
{
    EXPECT_EQ (NtpShmRefclock::baseKey, 0x4E545030); // "NTP0"
    EXPECT_EQ (NtpShmRefclock::permissionsOfUnit (0), 0600);
    EXPECT_EQ (NtpShmRefclock::permissionsOfUnit (1), 0600);
    EXPECT_EQ (NtpShmRefclock::permissionsOfUnit (2), 0666);
    EXPECT_EQ (NtpShmRefclock::permissionsOfUnit (3), 0666);

    NtpShmRefclock shm;

    // Values just outside both ends of the range, and one far off.
    for (const int unit : { -1, 4, 100 })
    {
        juce::String error;
        EXPECT_FALSE (shm.openUnit (unit, error)) << unit;
        EXPECT_TRUE (error.contains ("0 to 3")) << error;
        EXPECT_FALSE (shm.isOpen());
    }
}

TEST_F (NtpShmSegment, CreatesTheSegmentWithThePermissionsAsked)
{
    for (const int mode : { 0600, 0666 })
    {
        // The second mode needs a new segment: shmget leaves the permissions of an existing one as
        // they are.
        removeSegment();
        NtpShmRefclock shm;
        juce::String error;
        ASSERT_TRUE (shm.open (key, mode, error)) << error;
        EXPECT_EQ (permissions(), mode);
        EXPECT_EQ (shm.getKey(), key);
    }
}

TEST_F (NtpShmSegment, EachSampleIsReadOnceWholeWithItsFieldsSplitAsTheDaemonTakesThem)
{
    NtpShmRefclock shm;
    juce::String error;
    ASSERT_TRUE (shm.open (key, 0600, error)) << error;

    auto* daemon = attachAsDaemon();
    ASSERT_NE (daemon, nullptr);
    EXPECT_FALSE (readAsDaemon (*daemon).has_value()) << "nothing is valid before the first sample";

    struct Case
    {
        // Both times are nanoseconds since 1970; the remaining fields are what the daemon should
        // find. The microsecond and nanosecond fields each hold the whole fraction of the second,
        // not parts to be added: a fraction of 500000250 ns is stored as 500000 and as 500000250.
        juce::int64 clockNs, receiveNs;
        std::time_t clockSec;
        int clockUs;
        unsigned clockNsec;
        std::time_t receiveSec;
        int receiveUs;
        unsigned receiveNsec;
    };

    const Case cases[] = {
        { 1767225600000000000, 1767225600000123456, 1767225600, 0, 0, 1767225600, 123, 123456 },
        // The system clock a hair before the second the reference names.
        { 1767225601000000000, 1767225600999999999, 1767225601, 0, 0, 1767225600, 999999, 999999999 },
        { 1767225601500000250, 1767225601499000000, 1767225601, 500000, 500000250, 1767225601, 499000, 499000000 },
        // Before 1970 the fraction still counts forwards from the second below.
        { -1, 0, -1, 999999, 999999999, 0, 0, 0 },
    };

    int lastCount = daemon->count;

    for (const auto& c : cases)
    {
        NtpShmRefclock::Sample sample;
        sample.clockNs = c.clockNs;
        sample.receiveNs = c.receiveNs;
        sample.leap = 0;
        sample.precision = -13;
        shm.write (sample);

        // Compared with the previous count rather than a fixed number, so the starting value does
        // not matter. From 0, the first sample leaves 2 and the second 4.
        EXPECT_EQ (daemon->count, lastCount + 2) << "once before the fields, once after";
        lastCount = daemon->count;

        const auto read = readAsDaemon (*daemon);
        ASSERT_TRUE (read.has_value()) << c.clockNs;
        EXPECT_EQ (read->clockTimeStampSec, c.clockSec);
        EXPECT_EQ (read->clockTimeStampUSec, c.clockUs);
        EXPECT_EQ (read->clockTimeStampNSec, c.clockNsec);
        EXPECT_EQ (read->receiveTimeStampSec, c.receiveSec);
        EXPECT_EQ (read->receiveTimeStampUSec, c.receiveUs);
        EXPECT_EQ (read->receiveTimeStampNSec, c.receiveNsec);
        EXPECT_EQ (read->leap, 0);
        EXPECT_EQ (read->precision, -13);

        EXPECT_FALSE (readAsDaemon (*daemon).has_value()) << "a sample is taken once";
    }

    EXPECT_EQ (shm.getNumWritten(), (juce::int64) std::size (cases));
    shmdt (daemon);
}

TEST_F (NtpShmSegment, AttachesToTheSegmentADaemonMadeFirstAndRefusesOneTooSmall)
{
    // chronyd and ntpd create the segment when they start; the writer finds it there.
    const auto made = shmget ((key_t) key, sizeof (Segment), IPC_CREAT | 0600);
    ASSERT_NE (made, -1);

    {
        // The inner scope destroys this writer before the segment is replaced below.
        NtpShmRefclock shm;
        juce::String error;
        ASSERT_TRUE (shm.open (key, 0600, error)) << error;
        // In field order: clock, receive, leap, precision. 2000000000 ns is second 2 exactly, and
        // the receive time lies 100 ns after it.
        shm.write ({ 2000000000, 2000000100, 0, -13 });

        auto* daemon = attachAsDaemon();
        ASSERT_NE (daemon, nullptr);
        const auto read = readAsDaemon (*daemon);
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (read->clockTimeStampSec, 2);
        EXPECT_EQ (read->receiveTimeStampNSec, 100u);
        shmdt (daemon);
    }

    // Frees the key, so that the next shmget makes a new segment of 16 bytes. Asking for the full
    // 96 bytes of that one has to fail.
    removeSegment();
    ASSERT_NE (shmget ((key_t) key, 16, IPC_CREAT | 0600), -1);

    NtpShmRefclock shm;
    juce::String error;
    EXPECT_FALSE (shm.open (key, 0600, error));
    EXPECT_FALSE (shm.isOpen());
    EXPECT_TRUE (error.startsWith ("cannot get NTP shared memory")) << error;
}

TEST_F (NtpShmSegment, AReaderRacingTheWriterNeverTakesHalfASample)
{
    NtpShmRefclock shm;
    juce::String error;
    ASSERT_TRUE (shm.open (key, 0600, error)) << error;
    auto* daemon = attachAsDaemon();
    ASSERT_NE (daemon, nullptr);

    std::atomic<bool> stop { false };
    std::thread writer ([&] {
        // Every field of sample i says i, so a copy that mixes two samples shows it.
        for (juce::int64 i = 1; ! stop.load(); ++i)
        {
            // Sample 5, for example, has clock second 5, receive second 12 and 5 ns in both
            // fractions.
            shm.write ({ i * 1000000000 + i, (i + 7) * 1000000000 + i, 0, -13 });
            std::this_thread::yield();
        }
    });

    int taken = 0, mixed = 0;
    // Ends the loop on a slow machine that does not reach 2000 samples; fewer are enough as long
    // as there is one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);

    while (taken < 2000 && std::chrono::steady_clock::now() < deadline)
    {
        if (const auto read = readAsDaemon (*daemon))
        {
            ++taken;
            const auto i = (juce::int64) read->clockTimeStampSec;

            // The microseconds follow from the same number: sample 2500 has 2500 ns, so 2 µs.
            if ((juce::int64) read->receiveTimeStampSec != i + 7 || (juce::int64) read->clockTimeStampNSec != i
                || (juce::int64) read->receiveTimeStampNSec != i || read->clockTimeStampUSec != (int) (i / 1000))
                ++mixed;
        }
    }

    // Set before the join, which would otherwise wait for a loop that does not end.
    stop = true;
    writer.join();
    shmdt (daemon);
    // Without a single sample taken, finding none mixed would prove nothing.
    EXPECT_GT (taken, 0);
    EXPECT_EQ (mixed, 0);
}

#else

TEST (NtpShmRefclock, OpensNothingWhereThereIsNoSharedMemory)
{
    NtpShmRefclock shm;
    juce::String error;
    EXPECT_FALSE (NtpShmRefclock::isSupported());
    EXPECT_FALSE (shm.openUnit (0, error));
    EXPECT_FALSE (error.isEmpty());
    // Writing while closed is allowed and does not count as a written sample.
    shm.write ({});
    EXPECT_EQ (shm.getNumWritten(), 0);
}

#endif
