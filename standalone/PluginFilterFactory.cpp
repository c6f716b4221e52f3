#include "PluginFilterFactory.h"

#include "engine/processor/PluginProcessor.h"

namespace ZelStandalone
{

std::unique_ptr<juce::AudioProcessor> createPluginFilterOfType (juce::AudioProcessor::WrapperType type)
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;

    // The processor base class picks up this value in its constructor; reset it afterwards so
    // a processor created later by other means is not mistaken for ours.
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    jassert (processor != nullptr && processor->wrapperType == type);
    return processor;
}

} // namespace ZelStandalone
