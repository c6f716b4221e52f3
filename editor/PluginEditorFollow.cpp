#include "PluginEditor.h"

// The main page follows the generator's controls when something other than the page sets
// them; what the page sets itself is shown already and only shown again.
void PluginProjectAudioProcessorEditor::followGeneratorControls()
{
    if (pluginUI == nullptr)
        return;

    const GeneratorControls now { processor.generating.load(), processor.getStartOffset(), processor.generatorRateIndex.load(),
                                  processor.sendFullFrame.load() };

    if (! generatorShown.has_value())
    {
        generatorShown = now;
        return;
    }

    auto& was = *generatorShown;

    if (now.generating != was.generating)
        pluginUI->setValueById ("btn_Generate", now.generating ? 1.0 : 0.0);

    if (now.start != was.start)
        if (auto* field = pluginUI->findTextEditor ("fld_StartOffset"))
            field->setText (now.start.toString(), juce::dontSendNotification);

    if (now.rateIndex != was.rateIndex)
        pluginUI->setValueById ("cmb_GenFPS", now.rateIndex + 1);

    if (now.fullFrame != was.fullFrame)
        pluginUI->setValueById ("btn_MTC_Type", now.fullFrame ? 1.0 : 0.0);

    was = now;
}
