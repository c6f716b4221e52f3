// Renders the square buttons, the single-image button and their drop shadows in their main
// states to PNG files, so that they can be looked at without a display:
//     buttons_gallery [output folder]

#include "controls/SingleFrameImgButton.h"
#include "controls/ZelDropShadower.h"
#include "controls/ZelSquareButton2.h"

#include "support/Gallery.h"

namespace
{
struct Panel : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff2a2d31));
    }
};

// The image starts transparent and the 24-pixel disc leaves 4 clear pixels on each side of the
// 32-pixel square.
juce::Image makeIcon()
{
    juce::Image icon (juce::Image::ARGB, 32, 32, true);
    juce::Graphics g (icon);
    g.setColour (juce::Colour (0xffffa020));
    g.fillEllipse (4.0f, 4.0f, 24.0f, 24.0f);
    return icon;
}

juce::Image makeLogo()
{
    juce::Image logo (juce::Image::ARGB, 136, 44, true);
    juce::Graphics g (logo);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffc02020), 0.0f, 0.0f,
                                             juce::Colour (0xff2030c0), 136.0f, 44.0f, false));
    g.fillRoundedRectangle (0.0f, 0.0f, 136.0f, 44.0f, 6.0f);
    g.setColour (juce::Colours::white);
    g.setFont (24.0f);
    g.drawText ("LOGO", 0, 0, 136, 44, juce::Justification::centred);
    return logo;
}

// Calls the mouse handlers directly with a made-up left press and release at the component's
// centre, so neither a window nor a real pointer is needed. The same event serves both calls,
// marked as not dragged.
void click (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), centre,
                              juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                              &c, &c, now, centre, now, 1, false);
    c.mouseDown (e);
    c.mouseUp (e);
}

void renderButtons (const juce::File& folder)
{
    Panel panel;
    panel.setSize (560, 300);
    panel.setVisible (true);

    // Declared after the panel, so the children are deleted while their parent still exists.
    juce::OwnedArray<juce::Component> parts;

    // Builds one button with its shadow and returns a reference, so that a caller can still change
    // it, as the icon button below does. The parts array keeps ownership.
    const auto square = [&] (int type, juce::uint32 face, const char* off, const char* on,
                             bool state, bool enabled, juce::Rectangle<int> bounds) -> ZelSquareButton2& {
        auto* b = parts.add (std::make_unique<ZelSquareButton2> ("Button", type));
        auto& button = static_cast<ZelSquareButton2&> (*b);
        panel.addAndMakeVisible (button);
        button.setBounds (bounds);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (face));
        button.setTexts (off, on);
        button.setToggleState (state, juce::dontSendNotification);
        button.setEnabled (enabled);
        // The shadower is made once the button has its bounds, and goes into parts too, because a
        // local one would be gone before the panel is saved.
        parts.add (std::make_unique<ZelDropShadower> (&button, juce::Colour (0xc0000000), 8,
                                                      juce::Point<int> (3, 3), button.getShadowPath()));
        return button;
    };

    square (0, 0xff808880, "GENERATE", "STOP", false, true, { 20, 20, 160, 40 });
    square (0, 0xff808880, "GENERATE", "STOP", true, true, { 200, 20, 160, 40 });
    square (0, 0xff808880, "GENERATE", "STOP", false, false, { 380, 20, 160, 40 });
    square (1, 0xff203048, "TAP", "", false, true, { 20, 90, 100, 30 });
    square (0, 0xff203048, "LATCH", "", true, true, { 140, 90, 100, 30 });
    square (0, 0xff404040, "", "", false, true, { 260, 90, 60, 30 }).setIconImage (makeIcon());

    const auto plain = [&] (const char* name, bool latched, bool enabled, int x) {
        auto* b = static_cast<SquareButton*> (parts.add (std::make_unique<SquareButton> (name)));
        panel.addAndMakeVisible (*b);
        b->setBounds (x, 150, 120, 30);
        b->setMomentary (! latched);

        // The latched look is reached by a real press and release, not by setting the state, and
        // before the button may be disabled.
        if (latched)
            click (*b);

        b->setEnabled (enabled);
    };

    plain ("OK", false, true, 20);
    plain ("Latched", true, true, 160);
    plain ("Cancel", false, false, 300);

    // The bounds are 1.5 times the 136 by 44 logo (204 by 66), so the proportions match.
    SingleFrameImgButton logo (makeLogo(), 0.8f);
    panel.addAndMakeVisible (logo);
    logo.setBounds (20, 205, 204, 66);

    // Here 100 by 66 does not have the logo's proportions, which shows how the image is fitted.
    SingleFrameImgButton stretched (makeLogo(), 1.0f);
    panel.addAndMakeVisible (stretched);
    stretched.setBounds (250, 205, 100, 66);
    // Declared after the button it shadows, so it is destroyed first.
    ZelDropShadower logoShadow (&stretched, juce::Colour (0x90000000), 6, { 0, 4 }, {});

    Gallery::save (panel, folder, "buttons");
}
} // namespace

int main (int argc, char** argv)
{
    // Must exist before the first component and outlive the last; renderButtons destroys all of
    // its own before it returns.
    juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = Gallery::folderFromCommandLine (argc, argv);

    renderButtons (folder);
    return 0;
}
