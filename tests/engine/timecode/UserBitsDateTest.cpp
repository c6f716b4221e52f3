#include <gtest/gtest.h>

#include "engine/timecode/UserBitsDate.h"

TEST (UserBitsDate, EncodesTheDateAsSmpte309MDigits)
{
    struct Case
    {
        SmpteDate date;
        juce::uint32 bits; // day, month and year digits from the first group up, then the zone's code
    };

    const Case cases[] = {
        { { 2026, 12, 31, "+0000" }, 0x00261231u },
        { { 1999, 1, 2, "+0000" }, 0x00990102u },
        { { 2069, 6, 30, "+0000" }, 0x00690630u },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (UserBitsDate::encode (c.date), c.bits) << c.date.dateString();
        EXPECT_EQ (UserBitsDate::decode (c.bits), c.date) << c.date.dateString();
    }

    // Every zone SMPTE 309M has comes back as it went in, and another zone's code differs.
    for (const auto* zone : { "+0100", "-0800", "+0530", "+1200", "-0330" })
    {
        const SmpteDate d { 2027, 1, 3, zone };
        ASSERT_TRUE (UserBitsDate::isSmpteTimezone (zone)) << zone;
        EXPECT_EQ (UserBitsDate::decode (UserBitsDate::encode (d)), d) << zone;
        EXPECT_NE (UserBitsDate::encode (d) >> 24, 0u) << zone;
        EXPECT_EQ (UserBitsDate::encode (d) & 0xffffffu, 0x270103u) << zone;
    }

    for (const juce::uint32 bad : { 0x00261331u, 0x00260230u, 0x00000000u, 0x002612A1u })
        EXPECT_FALSE (UserBitsDate::decode (bad).has_value()) << std::hex << bad;
}

TEST (UserBitsDate, FlagsGoWhereTheRateKeepsThemWithTheParity)
{
    for (const int fps : { 24, 25, 30 })
    {
        SCOPED_TRACE (fps);
        const auto standard = fps == 25 ? LTC_TV_625_50 : LTC_TV_525_60;
        LTCFrame f;
        ltc_frame_reset (&f);
        f.secs_units = 7;
        ltc_frame_set_parity (&f, standard);
        EXPECT_FALSE (UserBitsDate::flagsSayDate (f, fps));

        UserBitsDate::setDateFlags (f, fps);
        EXPECT_TRUE (UserBitsDate::flagsSayDate (f, fps));
        EXPECT_FALSE (UserBitsDate::flagsSayDate (f, fps == 25 ? 30 : 25));

        // The parity the flags were set with is the one the rate's standard gives.
        auto check = f;
        ltc_frame_set_parity (&check, standard);
        EXPECT_EQ (std::memcmp (&check, &f, sizeof (f)), 0);
    }
}
