// Decodes a WAV file with libltc alone, as an independent check of what ticklane-cli writes:
// libltc's decoder and its own date functions, none of Ticklane's reader. Prints one line a frame:
//   start-sample  HH:MM:SS:FF  user-bits  YY-MM-DD|-  +HHMM|-  fwd|rev  bgf0 bgf1 bgf2 (as the rate places them)
// The date and zone are shown where the flags say the user bits carry them (BGF2 set, BGF0 clear).
// Usage: ltc_reference_decode FILE.wav FPS

#include <juce_audio_formats/juce_audio_formats.h>
#include <ltc.h>

#include <cstdio>
#include <vector>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: ltc_reference_decode FILE.wav FPS\n");
        return 2;
    }

    const int fps = std::atoi (argv[2]);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])).createInputStream().release(), true));

    if (reader == nullptr)
    {
        std::fprintf (stderr, "cannot read %s\n", argv[1]);
        return 1;
    }

    const int block = 1024;
    auto* decoder = ltc_decoder_create ((int) reader->sampleRate / fps, 32);
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, block);
    std::vector<float> left ((size_t) block);
    LTCFrameExt frame;

    for (juce::int64 start = 0; start < reader->lengthInSamples; start += block)
    {
        const auto n = (int) juce::jmin ((juce::int64) block, reader->lengthInSamples - start);
        reader->read (&buffer, 0, n, start, true, true);

        // libltc's float input is -1..1 around zero, as the file is.
        ltc_decoder_write_float (decoder, buffer.getWritePointer (0), (size_t) n, start);

        while (ltc_decoder_read (decoder, &frame) > 0)
        {
            SMPTETimecode t {};
            ltc_frame_to_time (&t, &frame.ltc, LTC_USE_DATE);
            const auto userBits = ltc_frame_get_user_bits (&frame.ltc);

            // BGF0 and BGF2 sit in other bits at 25 fps than at 24 and 30.
            const int bgf0 = fps == 25 ? (int) frame.ltc.biphase_mark_phase_correction : (int) frame.ltc.binary_group_flag_bit0;
            const int bgf2 = fps == 25 ? (int) frame.ltc.binary_group_flag_bit0 : (int) frame.ltc.binary_group_flag_bit2;
            const bool dated = bgf2 == 1 && bgf0 == 0;

            char date[16] = "-";

            if (dated)
                std::snprintf (date, sizeof (date), "%02d-%02d-%02d", t.years, t.months, t.days);

            std::printf ("%lld %02d:%02d:%02d:%02d %08lX %s %s %s %d %d %d\n",
                         (long long) frame.off_start, t.hours, t.mins, t.secs, t.frame, userBits,
                         date, dated ? t.timezone : "-",
                         frame.reverse ? "rev" : "fwd", bgf0, (int) frame.ltc.binary_group_flag_bit1, bgf2);
        }
    }

    ltc_decoder_free (decoder);
    return 0;
}
