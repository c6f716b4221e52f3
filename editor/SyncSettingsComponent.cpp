#include "SyncSettingsComponent.h"

SyncSettingsComponent::SyncSettingsComponent (PluginProjectAudioProcessor& p)
    : processor (p)
{
    setComponentID ("grp_Sync");
    freewheelField.setComponentID ("fld_Freewheel");
    offsetField.setComponentID ("fld_Offset");
    freewheelField.setTooltip ("How long the display and the MIDI Time Code count on when the timecode stops: 0 to 10 seconds");
    offsetField.setTooltip ("Added to the timecode shown and sent: HH:MM:SS:FF, with a leading minus to subtract");

    for (auto* label : { &freewheelLabel, &offsetLabel })
    {
        label->setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (*label);
    }

    freewheelLabel.attachToComponent (&freewheelField, true);
    offsetLabel.attachToComponent (&offsetField, true);

    freewheelField.onReturnKey = [this] { takeFreewheel(); };
    freewheelField.onFocusLost = [this] { takeFreewheel(); };
    offsetField.onReturnKey = [this] { takeOffset(); };
    offsetField.onFocusLost = [this] { takeOffset(); };

    addAndMakeVisible (freewheelField);
    addAndMakeVisible (offsetField);
    showValues();
}

SyncSettingsComponent::~SyncSettingsComponent()
{
    for (auto& c : watched)
        if (c != nullptr)
            c->removeComponentListener (this);

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

//==============================================================================
void SyncSettingsComponent::attachBelow (juce::Component& deviceSettings)
{
    host = &deviceSettings;
    deviceSettings.addAndMakeVisible (this);
    listenToSiblings();
    placeBelowContent();
}

void SyncSettingsComponent::listenToSiblings()
{
    for (auto& c : watched)
        if (c != nullptr)
            c->removeComponentListener (this);

    watched.clear();

    if (host == nullptr)
        return;

    host->addComponentListener (this);
    watched.add (host.getComponent());

    for (auto* child : host->getChildren())
    {
        if (child != this)
        {
            child->addComponentListener (this);
            watched.add (child);
        }
    }
}

void SyncSettingsComponent::placeBelowContent()
{
    if (host == nullptr || placing)
        return;

    const juce::ScopedValueSetter<bool> guard (placing, true);
    int bottom = 0;

    for (auto* child : host->getChildren())
        if (child != this && child->isVisible())
            bottom = juce::jmax (bottom, child->getBottom());

    const int gap = 10;
    setBounds (gap, bottom + gap, juce::jmax (0, host->getWidth() - 2 * gap), groupHeight);

    // The device panel lays itself out to fill its bounds and then shrinks to its choices, so
    // growing it here settles at once.
    if (host->getHeight() < getBottom() + gap)
        host->setSize (host->getWidth(), getBottom() + gap);
}

void SyncSettingsComponent::componentMovedOrResized (juce::Component&, bool, bool)
{
    placeBelowContent();
}

void SyncSettingsComponent::componentChildrenChanged (juce::Component& component)
{
    if (&component == host.getComponent())
    {
        listenToSiblings();
        placeBelowContent();
    }
}

//==============================================================================
void SyncSettingsComponent::takeFreewheel()
{
    if (const auto seconds = SyncSettings::parseFreewheelSeconds (freewheelField.getText()))
    {
        processor.setFreewheelSeconds (*seconds);
        processor.saveSyncSettings();
    }

    showValues();
}

void SyncSettingsComponent::takeOffset()
{
    if (const auto offset = SyncOffset::parse (offsetField.getText()))
    {
        processor.setOffset (*offset);
        processor.saveSyncSettings();
    }

    showValues();
}

void SyncSettingsComponent::showValues()
{
    freewheelField.setText (juce::String (processor.getFreewheelSeconds(), 1), juce::dontSendNotification);
    offsetField.setText (processor.getOffset().toString(), juce::dontSendNotification);
}

//==============================================================================
void SyncSettingsComponent::paint (juce::Graphics& g)
{
    const auto text = findColour (juce::Label::textColourId);
    g.setColour (text.withMultipliedAlpha (0.5f));
    g.drawRect (getLocalBounds().withTrimmedTop (8), 1);

    g.setColour (findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (12, 0, 44, 16);
    g.setColour (text);
    g.setFont (14.0f);
    g.drawText ("Sync", 14, 0, 40, 16, juce::Justification::centredLeft);
}

void SyncSettingsComponent::resized()
{
    // The device panel puts its choices in the right 60 % and their captions before them.
    const auto left = proportionOfWidth (0.35f);
    const auto width = juce::jmin (proportionOfWidth (0.6f), 200);
    freewheelField.setBounds (left, 24, width, 24);
    offsetField.setBounds (left, 58, width, 24);
}
