#pragma once

#include "ReadAnalysis.h"
#include "engine/artnet/ArtNetSender.h"

#include <functional>

//==============================================================================
/** Sends the frames read from a file as ArtTimeCode at the file's own pace: each frame falls
    due at `origin` plus its first sample's time in the file, whatever speed the file is read
    at. The reading thread is held back (in add()) until a frame is due within lookAhead, so
    the sender's queue stays short however long the file is.

    A frame's first sample is its last one (as the decoder placed it) less one frame period
    at the detected rate. Frames read before the rate is known, and those at a rate Art-Net
    has no type for, are counted and not sent.
*/
class ArtNetFilePacer
{
public:
    using Clock = ArtNetSender::Clock;
    using StopCheck = std::function<bool()>;

    /** How far ahead of its due time a frame is handed to the sender. */
    static constexpr std::chrono::milliseconds lookAhead { 200 };

    ArtNetFilePacer (ArtNetSender&, double sampleRate, Clock::time_point origin);

    /** The origin is the moment the first frame arrives in add(): setting up the reader then
        lies behind, so its first frames are not made late by it.
    */
    ArtNetFilePacer (ArtNetSender&, double sampleRate);

    /** Waits until the frame is due within lookAhead, then queues it. False when `shouldStop`
        said so while waiting (looked at every few milliseconds); the frame is then not queued.
    */
    bool add (const DecodedFrame&, const StopCheck& shouldStop);

    /** Waits until the sender has sent or dropped everything queued. False when `shouldStop`
        said so first.
    */
    bool finish (const StopCheck& shouldStop);

    /** When the frame falls due; nothing when it cannot be sent, or before the origin is set. */
    std::optional<Clock::time_point> dueTimeOf (const DecodedFrame&) const;

    /** What went out, for the file tool's summary: "48 sent to 127.0.0.1:6454, 0 dropped
        late, 2 before the rate was known".
    */
    juce::String describe() const;

    int getNumQueued() const noexcept { return numQueued; }
    int getNumWithoutType() const noexcept { return numWithoutType; }

private:
    bool waitUntil (Clock::time_point, const StopCheck&) const;

    ArtNetSender& sender;
    double sampleRate;
    std::optional<Clock::time_point> origin;
    Clock::time_point lastDue;
    int numQueued = 0, numWithoutType = 0;
};
