/*
 * Pins down how the user bits of an LTC frame are told to be a date, read back as one, printed as
 * hex and parsed from text. The flag test lets libltc encode a known date, then overwrites the
 * flag bits itself, so the rule for flags is checked apart from the encoding. The remaining tests
 * need no encoded date and feed raw groups or strings, valid ones beside near misses.
 */
#include "offline/LtcUserBits.h"

#include <gtest/gtest.h>

namespace
{
LTCFrame dated (const char* zone, int standard25)
{
    SMPTETimecode t {};
    t.years = 26;
    t.months = 12;
    t.days = 31;
    // The date and zone must be set before the conversion below, which packs them into the user
    // bits because of LTC_USE_DATE.
    std::snprintf (t.timezone, sizeof (t.timezone), "%s", zone);
    LTCFrame f {};
    ltc_time_to_frame (&f, &t, standard25 ? LTC_TV_625_50 : LTC_TV_525_60, LTC_USE_DATE);
    return f;
}
}

TEST (LtcUserBits, DateFlagsAreReadWhereTheRatePutsThem)
{
    // BGF0 and BGF2 are bits 43 and 59 at 24 and 30 fps, bits 27 and 43 at 25 fps.
    struct Case
    {
        int bit27, bit43, bit59, fps;
        bool date;
    };
    const Case cases[] = {
        { 0, 0, 1, 30, true },
        { 0, 0, 1, 24, true },
        { 1, 0, 1, 30, true }, // bit 27 is parity at 30
        { 0, 1, 1, 30, false },
        { 0, 0, 0, 30, false }, // page/line; none
        { 0, 1, 0, 25, true },
        { 0, 1, 1, 25, true }, // bit 59 is parity at 25
        { 1, 1, 0, 25, false },
        { 0, 0, 1, 25, false },
        { 0, 0, 1, 0, true },
        { 0, 1, 0, 0, true },
        { 0, 0, 0, 0, false }, // rate not known yet
    };

    for (const auto& c : cases)
    {
        auto f = dated ("+0100", c.fps == 25);
        // The flags are replaced after encoding, so each row controls them whatever libltc wrote.
        // A rate of 0 reuses the 525/60 encoding.
        f.biphase_mark_phase_correction = (unsigned int) c.bit27;
        f.binary_group_flag_bit0 = (unsigned int) c.bit43;
        f.binary_group_flag_bit2 = (unsigned int) c.bit59;
        SCOPED_TRACE (testing::Message() << c.bit27 << c.bit43 << c.bit59 << " at " << c.fps);
        EXPECT_EQ (LtcUserBits::flagsSayDate (f, c.fps), c.date);

        const auto date = LtcUserBits::getDate (f, c.fps);
        EXPECT_EQ (date.has_value(), c.date);

        if (date.has_value())
        {
            EXPECT_EQ (*date, (SmpteDate { 2026, 12, 31, "+0100" }));
        }
    }

    // Flags that happen to say "date" over user bits that make no date give no date.
    LTCFrame plain {};
    // The user bits are all zero here, which would mean month 0 and day 0.
    plain.binary_group_flag_bit2 = 1;
    ltc_frame_set_parity (&plain, LTC_TV_525_60);
    EXPECT_TRUE (LtcUserBits::flagsSayDate (plain, 0));
    EXPECT_FALSE (LtcUserBits::getDate (plain, 0).has_value());
}

TEST (LtcUserBits, UserBitsPrintLastGroupFirst)
{
    LTCFrame f {};
    // Group 1 fills the lowest four bits and group 8 the highest, so 0x4 and 0xA give 0xA0000004.
    f.user1 = 0x4;
    f.user8 = 0xA;
    EXPECT_EQ (LtcUserBits::get (f), 0xA0000004u);
    EXPECT_EQ (LtcUserBits::toHex (0xA0000004u), "A0000004");
    EXPECT_EQ (LtcUserBits::toHex (0x1Fu), "0000001F");
}

TEST (LtcUserBits, ParsesWhatTheOptionsTake)
{
    EXPECT_EQ (LtcUserBits::parseHex ("a1B2c3D4"), 0xA1B2C3D4u);
    EXPECT_EQ (LtcUserBits::parseHex ("0x1f"), 0x1Fu);

    // Nine digits exceed 32 bits, and "0x" is a prefix with no digits after it.
    for (const char* bad : { "", "123456789", "12g4", "-1", "0x" })
        EXPECT_FALSE (LtcUserBits::parseHex (bad).has_value()) << bad;

    EXPECT_EQ (LtcUserBits::parseDate ("2024-02-29"), (SmpteDate { 2024, 2, 29, "+0000" }));

    // 1969 and 2070 are real calendar years, yet lie outside the accepted range.
    for (const char* bad : { "2026-02-29", "1969-12-31", "2070-01-01", "2026-13-01", "2026-1-01", "26-01-01", "2026/01/01" })
        EXPECT_FALSE (LtcUserBits::parseDate (bad).has_value()) << bad;

    EXPECT_EQ (LtcUserBits::parseTimezone ("-0530"), juce::String ("-0530"));

    for (const char* bad : { "0100", "+100", "+2400", "+0160", "+01:00" })
        EXPECT_FALSE (LtcUserBits::parseTimezone (bad).has_value()) << bad;

    EXPECT_TRUE (LtcUserBits::isSmpteTimezone ("+0100"));
    EXPECT_TRUE (LtcUserBits::isSmpteTimezone ("+0530"));
    EXPECT_TRUE (LtcUserBits::isSmpteTimezone ("-0800"));
    // The form is right and the minutes are below 60, but 17 minutes is no offset the check
    // accepts.
    EXPECT_FALSE (LtcUserBits::isSmpteTimezone ("+0517"));
}
