#include <gtest/gtest.h>

#include "ShellTestDoubles.h"

using namespace ShellTestDoubles;
using ZelStandalone::StandalonePluginHolder;

namespace
{
const juce::Array<StandalonePluginHolder::ChannelCounts> stereo { StandalonePluginHolder::ChannelCounts { 2, 2 } };

void collect (juce::Component& parent, juce::Array<juce::Component*>& found)
{
    for (auto* child : parent.getChildren())
    {
        found.add (child);
        collect (*child, found);
    }
}

juce::Array<juce::Component*> allDescendants (juce::Component& parent)
{
    juce::Array<juce::Component*> found;
    collect (parent, found);
    return found;
}

/** The framework's device panel is made only once the page can be seen. */
void showInWindow (juce::Component& panel)
{
    panel.setVisible (true);
    panel.addToDesktop (0);
}

bool hasLabel (juce::Component& parent, const juce::String& text)
{
    for (auto* c : allDescendants (parent))
        if (auto* label = dynamic_cast<juce::Label*> (c))
            if (label->getText() == text)
                return true;

    return false;
}

bool mentionsMute (juce::Component& parent)
{
    for (auto* c : allDescendants (parent))
    {
        juce::String text;

        if (auto* button = dynamic_cast<juce::Button*> (c))
            text = button->getButtonText();
        else if (auto* label = dynamic_cast<juce::Label*> (c))
            text = label->getText();

        if (text.containsIgnoreCase ("mute"))
            return true;
    }

    return false;
}

juce::ComboBox* firstComboBox (juce::Component& parent)
{
    for (auto* c : allDescendants (parent))
        if (auto* box = dynamic_cast<juce::ComboBox*> (c))
            return box;

    return nullptr;
}

juce::Colour pixelAt (juce::Component& component, int x, int y)
{
    return component.createComponentSnapshot (component.getLocalBounds()).getPixelAt (x, y);
}
} // namespace

//==============================================================================
TEST (SettingsComponent, OffersMidiChoicesTheProcessorCanUse)
{
    struct Case
    {
        bool acceptsMidi, producesMidi;
    };
    const Case cases[] = { { false, true }, { true, false }, { true, true }, { false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("accepts ") + (c.acceptsMidi ? "yes" : "no")
                      + ", produces " + (c.producesMidi ? "yes" : "no"));

        FakeProcessor::Options options;
        options.acceptsMidi = c.acceptsMidi;
        options.producesMidi = c.producesMidi;

        FakeProcessor* processor = nullptr;
        StandalonePluginHolder holder (nullptr, {}, stereo, makeFactory (processor, options));
        auto panel = holder.createSettingsComponent();
        ASSERT_NE (panel, nullptr);
        panel->setBounds (0, 0, 1004, 690);
        showInWindow (*panel);

        EXPECT_EQ (hasLabel (*panel, "Active MIDI inputs:"), c.acceptsMidi);
        EXPECT_EQ (hasLabel (*panel, "MIDI Output:"), c.producesMidi);
        EXPECT_FALSE (mentionsMute (*panel));
    }
}

TEST (SettingsComponent, IsDarkByDefaultAndTakesTheOwnersColours)
{
    FakeProcessor* processor = nullptr;
    StandalonePluginHolder holder (nullptr, {}, stereo, makeFactory (processor));
    auto panel = holder.createSettingsComponent();
    panel->setBounds (0, 0, 1004, 690);
    showInWindow (*panel);

    EXPECT_TRUE (panel->isOpaque());

    auto& lf = panel->getLookAndFeel();
    const std::pair<int, juce::uint32> defaults[] = {
        { juce::ResizableWindow::backgroundColourId, 0xff000000 },
        { juce::ComboBox::backgroundColourId, 0xff000000 },
        { juce::PopupMenu::backgroundColourId, 0xff000000 },
        { juce::ListBox::backgroundColourId, 0xff000000 },
        { juce::TextButton::buttonColourId, 0xff000000 },
        { juce::ScrollBar::thumbColourId, 0xff808080 },
    };

    for (const auto& [id, argb] : defaults)
        EXPECT_EQ (lf.findColour (id), juce::Colour (argb)) << "colour id 0x" << juce::String::toHexString (id);

    // The look is the panel's own: the rest of the program keeps the default one.
    EXPECT_NE (&lf, &juce::LookAndFeel::getDefaultLookAndFeel());

    auto* box = firstComboBox (*panel);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff000000));

    // The bottom right corner is background: the device selector leaves it empty.
    EXPECT_EQ (pixelAt (*panel, 1000, 686), juce::Colour (0xff000000));

    // The settings page recolours it through its look-and-feel.
    lf.setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff404044));
    lf.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff323230));
    panel->sendLookAndFeelChange();

    EXPECT_EQ (pixelAt (*panel, 1000, 686), juce::Colour (0xff404044));
    EXPECT_EQ (box->findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff323230));
    EXPECT_EQ (lf.findColour (juce::ScrollBar::thumbColourId), juce::Colour (0xff808080));
    EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ComboBox::backgroundColourId),
               juce::LookAndFeel_V4().findColour (juce::ComboBox::backgroundColourId));

    // Leaving the test destroys the panel; had it kept lending its look-and-feel to itself or
    // its children, the framework's dangling look-and-feel assertion would fail the test.
}

TEST (SettingsComponent, HoldsTheDevicePanelOnlyWhileItCanBeSeen)
{
    // The framework's panel polls its input meter and has the audio thread measure the input
    // for it; a hidden settings page must not keep that going in an idle app.
    FakeProcessor* processor = nullptr;
    StandalonePluginHolder holder (nullptr, {}, stereo, makeFactory (processor));
    auto panel = holder.createSettingsComponent();
    panel->setBounds (0, 0, 1004, 690);

    juce::Component page;
    page.setBounds (0, 0, 1004, 690);
    page.addChildComponent (*panel);
    showInWindow (page);
    EXPECT_EQ (panel->getDeviceSelector(), nullptr);

    panel->setVisible (true);
    ASSERT_NE (panel->getDeviceSelector(), nullptr);
    // The framework's panel picks its own height for what it shows.
    EXPECT_EQ (panel->getDeviceSelector()->getWidth(), panel->getWidth());

    // Another page is chosen: the one holding the panel is hidden, not the panel itself.
    page.setVisible (false);
    EXPECT_EQ (panel->getDeviceSelector(), nullptr);

    page.setVisible (true);
    EXPECT_NE (panel->getDeviceSelector(), nullptr);
    EXPECT_TRUE (hasLabel (*panel, "MIDI Output:"));

    page.removeChildComponent (panel.get());
    EXPECT_EQ (panel->getDeviceSelector(), nullptr);
}
