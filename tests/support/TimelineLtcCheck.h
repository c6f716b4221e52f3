#pragma once

#include "engine/timecode/Timecode.h"

#include <string>
#include <vector>

/** Checks LTC that a generator laid on a host's timeline: given where on the timeline every
    output sample was, each whole frame must carry the label of its place on the timeline and
    open with its first edge within one sample of the frame's start there.
*/
namespace TimelineLtcCheck
{
/** Where each output sample sat on the timeline; a value below zero marks a sample written
    while the transport stood still.
*/
using TimelineOfSamples = std::vector<juce::int64>;

struct Result
{
    std::vector<std::string> failures;
    int framesChecked = 0; // whole frames found by reading the bits off the samples
    int framesDecoded = 0; // frames libltc's decoder found inside the stretches
};

/** Reads every run of samples that follows the timeline without a jump: the frames it holds
    whole must all be there, with their labels (`offset` at the timeline's zero) and their
    edges in place; libltc's decoder must read the same labels there.
*/
Result check (const std::vector<float>& output, const TimelineOfSamples&, const Timecode& offset,
              const FrameRate&, double sampleRate);
}
