/*
 * Connects the controls of a plugin window with the code that hosts it, using component IDs as the
 * link. Values coming in are handed to the controls that carry the ID, across the separate lists
 * kept for each control type. Changes made by the user arrive through JUCE's listener callbacks
 * and leave through the optional onValueChanged, onPageChanged and onMidiMessage functions. The
 * component also owns the look and feel its controls draw with, and a tooltip window that exists
 * only between watch() and end(), so both must be released in order on destruction.
 */
#include "PluginUI.h"

#include "LayoutSyntax.h"
#include "PluginUIBuildSupport.h"
#include "controls/DesktopPointerPoll.h"
#include "controls/ImgAnimation.h"
#include "controls/ImgRotaryKnob.h"
#include "controls/ImgToggleButton.h"
#include "controls/ImgVerticalSlider.h"
#include "controls/MidiKeyboardWithOverlays.h"
#include "controls/NeedleVuMeter.h"
#include "controls/SingleFrameImgButton.h"
#include "controls/ZelCustomComboBox.h"
#include "controls/ZelDropShadower.h"
#include "controls/ZelImageSlideSelector.h"
#include "controls/ZelPadXY.h"
#include "controls/ZelRealisticLED.h"
#include "controls/ZelSlideMenu.h"
#include "controls/ZelTableList.h"
#include "controls/ZelVuMeter2.h"
#include "textviews/TextFieldWithLabel.h"
#include "textviews/ZelHtmlTextEdit.h"

#include <cmath>

namespace
{
// Returns the first match in list order, or null; use forEachWithId where several controls may
// share an ID.
template <typename ControlType>
ControlType* findById (const juce::OwnedArray<ControlType>& list, const juce::String& id)
{
    for (auto* control : list)
        if (control->getComponentID() == id)
            return control;

    return nullptr;
}

// Acts on every match, so controls sharing an ID stay in step; an unknown ID does nothing.
template <typename ControlType, typename Action>
void forEachWithId (const juce::OwnedArray<ControlType>& list, const juce::String& id, Action&& action)
{
    for (auto* control : list)
        if (control->getComponentID() == id)
            action (*control);
}

// One factory serves all PluginUI instances in the process. Being a local static, it is
// constructed on first use, so it can be set before any instance exists.
PluginUI::DeviceSettingsFactory& deviceSettingsFactory()
{
    static PluginUI::DeviceSettingsFactory factory;
    return factory;
}
} // namespace

//==============================================================================
PluginUI::ZelTabbedComponent::ZelTabbedComponent()
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
{
}

void PluginUI::ZelTabbedComponent::currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName)
{
    if (onTabChanged)
        onTabChanged (newCurrentTabIndex, newCurrentTabName);
}

//==============================================================================
PluginUI::ClickableLabel::ClickableLabel (const juce::String& name, const juce::String& labelText)
    : juce::Label (name, labelText)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PluginUI::ClickableLabel::mouseUp (const juce::MouseEvent& e)
{
    // The label's own handling would start text editing on a click; this label only reports.
    if (onClick)
        onClick (e);
}

//==============================================================================
PluginUI::PluginUI()
{
    tabs = std::make_unique<ZelTabbedComponent>();
    addAndMakeVisible (*tabs);
    tabs->setColour (juce::TabbedComponent::outlineColourId, juce::Colour());
    // Tab changes are passed on as page changes. onPageChanged is tested at each call, so it may
    // be set or cleared after construction.
    tabs->onTabChanged = [this] (int index, const juce::String&) {
        if (onPageChanged)
            onPageChanged (index);
    };

    ownLookAndFeel.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xFFA0A0A8));
    ownLookAndFeel.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF000000));
    ownLookAndFeel.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFA101010));
    ownLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xFA101010));
    setLookAndFeel (&ownLookAndFeel);

    ownLookAndFeel.setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0xFF2D0F02));
    ownLookAndFeel.setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xFFE2DD20));
    ownLookAndFeel.setColour (juce::TooltipWindow::textColourId, juce::Colour (0xFF101010));
    // The true asks for events from nested children too; without it, the pointer moving over the
    // controls would go unnoticed here.
    addMouseListener (&tooltips, true);
}

PluginUI::~PluginUI()
{
    // The tooltip window draws with ownLookAndFeel, so it has to be gone before that is destroyed;
    // removing the listener first keeps later mouse events from reaching the tooltips.
    removeMouseListener (&tooltips);
    tooltips.end();

    // Nothing may still point at ownLookAndFeel when it goes; the controls are deleted before
    // it, but this component and the sliders hold it explicitly.
    setLookAndFeel (nullptr);

    // The sliders are still alive here, as members are destroyed only after the destructor's body.
    for (auto* slider : sliders)
        slider->setLookAndFeel (nullptr);
}

void PluginUI::TooltipsWhileHovered::watch()
{
    // Starting a running timer restarts its countdown, so each call puts the timeout off by a full
    // restMs. The window is created on the first call and kept until end().
    startTimer (restMs);

    if (window != nullptr)
        return;

    window = std::make_unique<juce::TooltipWindow>();
    window->setLookAndFeel (&ui.ownLookAndFeel);
}

void PluginUI::TooltipsWhileHovered::mouseExit (const juce::MouseEvent&)
{
    // Moving between the UI's own components exits one and enters the next; only leaving
    // them all ends the tooltips.
    if (! ui.isMouseOver (true))
        end();
}

void PluginUI::TooltipsWhileHovered::end()
{
    stopTimer();

    // The window's going ends its global listener, which sets the desktop's poll going again
    // for the other listeners; so the pause comes last.
    window.reset();
    DesktopPointerPoll::pause();
}

void PluginUI::TooltipsWhileHovered::setRestTime (int milliseconds)
{
    restMs = milliseconds;

    // A running countdown starts again with the new length; an idle timer stays idle and picks up
    // the value at the next watch().
    if (isTimerRunning())
        startTimer (restMs);
}

//==============================================================================
void PluginUI::paint (juce::Graphics&)
{
}

void PluginUI::resized()
{
    if (isVisible())
        tabs->setBounds (getLocalBounds());
}

//==============================================================================
bool PluginUI::runsStandalone() const
{
    return juce::JUCEApplicationBase::isStandaloneApp();
}

void PluginUI::setDeviceSettingsFactory (DeviceSettingsFactory factory)
{
    deviceSettingsFactory() = std::move (factory);
}

std::unique_ptr<juce::Component> PluginUI::createDeviceSettingsComponent()
{
    // An empty std::function tests false, so the caller gets null until a factory is set, and
    // again after an empty one is set.
    if (auto& factory = deviceSettingsFactory())
        return factory();

    return nullptr;
}

//==============================================================================
juce::Component* PluginUI::findPage (const juce::String& panelId) const
{
    // Each page is named after its panel's identifier when it is built.
    for (auto* page : panels)
        if (page->getName() == panelId)
            return page;

    return nullptr;
}

juce::Label* PluginUI::findLabel (const juce::String& id) const
{
    return findById (labels, id);
}

juce::TextEditor* PluginUI::findTextEditor (const juce::String& id) const
{
    return findById (textEditors, id);
}

// Passes the value to every control with this ID, whatever its type; each type reads the number in
// its own way. The buttons, sliders and standard combo boxes are set without notification, because
// otherwise the listener callbacks below would report the value straight back through
// onValueChanged.
void PluginUI::setValueById (const juce::String& id, double value)
{
    // Anything above zero switches on, so 0.01 is on, while 0, negative values and NaN are off.
    const auto setToggle = [value] (juce::Button& b) { b.setToggleState (value > 0, juce::dontSendNotification); };
    forEachWithId (imageButtons, id, setToggle);
    forEachWithId (buttons, id, setToggle);
    forEachWithId (textButtons, id, setToggle);

    // A slider keeps a value that is not a number, which no range or drawing can place.
    const auto setSlider = [value] (juce::Slider& s) {
        if (! std::isnan (value))
            s.setValue (value, juce::dontSendNotification);
    };
    forEachWithId (imageKnobs, id, setSlider);
    forEachWithId (imageSliders, id, setSlider);
    forEachWithId (sliders, id, setSlider);

    // The value is an item ID and not a position, with its fraction dropped: 2.9 selects ID 2. NaN
    // turns into 0, which clears the selection.
    forEachWithId (comboBoxes, id, [value] (juce::ComboBox& c) {
        c.setSelectedId (LayoutSyntax::truncateToInt (value), juce::dontSendNotification);
    });

    forEachWithId (customComboBoxes, id, [value] (ZelCustomComboBox& c) {
        c.setSelectedId (LayoutSyntax::truncateToInt (value));
    });

    forEachWithId (needleMeters, id, [value] (NeedleVuMeter& meter) { meter.setLevel (LayoutBuild::toFloat (value)); });

    // The value is a fraction of the way from the first frame to the last. With 5 frames, 0.5
    // gives 4 * 0.5 = frame 2, and 0.99 gives 3.96, cut to frame 3; the last frame, 4, needs the
    // full 1.0.
    forEachWithId (slideSelectors, id, [value] (ZelImageSlideSelector& selector) {
        selector.setFrameIndex (LayoutSyntax::truncateToInt ((selector.getNumFrames() - 1) * value));
    });

    forEachWithId (animations, id, [value] (ImgAnimation& animation) { animation.setPosition (LayoutBuild::toFloat (value)); });

    forEachWithId (barMeters, id, [value] (ZelVuMeter2& meter) { meter.setLevel (value); });

    forEachWithId (leds, id, [value] (ZelRealisticLED& led) { led.setBrightness (value); });
}

//==============================================================================
void PluginUI::reportValue (const juce::String& id, double value)
{
    if (onValueChanged)
        onValueChanged (productCode, id, value);
}

void PluginUI::sliderValueChanged (juce::Slider* slider)
{
    reportValue (slider->getComponentID(), slider->getValue());
}

// JUCE flips a toggling button before it calls its listeners, so this reports the state after the
// click.
void PluginUI::buttonClicked (juce::Button* button)
{
    reportValue (button->getComponentID(), button->getToggleState() ? 1.0 : 0.0);
}

void PluginUI::comboBoxChanged (juce::ComboBox* comboBox)
{
    // An ID of 0 is reported when nothing is selected.
    reportValue (comboBox->getComponentID(), (double) comboBox->getSelectedId());
}

void PluginUI::handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    // JUCE counts channels from 1, the status byte from 0: channel 3 gives 0x92. Velocity goes
    // from 0..1 to 0..127 with the fraction cut, so 0.5 gives 63.
    if (onMidiMessage)
        onMidiMessage (juce::MidiMessage (0x90 + midiChannel - 1, midiNoteNumber, (int) (velocity * 127.0f), 0.0));
}

void PluginUI::handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    if (onMidiMessage)
        onMidiMessage (juce::MidiMessage (0x80 + midiChannel - 1, midiNoteNumber, (int) (velocity * 127.0f), 0.0));
}

std::function<void()> PluginUI::makeClickReport (const juce::String& id)
{
    // The ID is captured by value, so the function outlives the string passed in, but it holds a
    // plain this and must not be called once the PluginUI is gone. The reported value is a
    // constant 0, so only the ID tells clicks apart.
    return [this, id] { reportValue (id, 0.0); };
}
