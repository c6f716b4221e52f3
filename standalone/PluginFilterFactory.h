#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ZelStandalone
{

/** Creates the product's processor for the given kind of host.

    The process-wide wrapper type and the processor's own wrapperType are both set to the given
    type, so code that asks "am I running standalone?" during construction of the processor
    already gets the right answer.
*/
std::unique_ptr<juce::AudioProcessor> createPluginFilterOfType (juce::AudioProcessor::WrapperType type);

} // namespace ZelStandalone
