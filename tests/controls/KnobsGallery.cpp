// Renders the film-strip and vector knobs and sliders, the image button, the XY pad, the needle
// meter, the LED and the image frame display in their main states to PNG files, so that they can
// be looked at without a display:
//     knobs_gallery [output folder]

#include "controls/ImgAnimation.h"
#include "controls/ImgRotaryKnob.h"
#include "controls/ImgToggleButton.h"
#include "controls/ImgVerticalSlider.h"
#include "controls/NeedleVuMeter.h"
#include "controls/ZelCustomKnob.h"
#include "controls/ZelCustomSlider.h"
#include "controls/ZelPadXY.h"
#include "controls/ZelRealisticLED.h"

#include "support/Gallery.h"

namespace
{
constexpr auto pi = juce::MathConstants<float>::pi;

// Dark background that also draws the captions registered for its controls.
struct Panel : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff2a2d31));
        g.setColour (juce::Colours::white.withAlpha (0.7f));
        g.setFont (12.0f);

        for (const auto& [text, area] : captions)
            g.drawText (text, area, juce::Justification::centredTop);
    }

    // The caption's place is worked out from the control's bounds at the time of the call, so a
    // control must be positioned first; moving it later leaves the text behind.
    void caption (const juce::String& text, juce::Component& below)
    {
        // A 16-pixel line starting 4 pixels under the control and 20 wider on both sides: for a
        // 64-pixel knob at (20, 20) it covers x 0 to 104 from y 88.
        captions.push_back ({ text, below.getBounds().withY (below.getBottom() + 4).withHeight (16).expanded (20, 0) });
    }

    std::vector<std::pair<juce::String, juce::Rectangle<int>>> captions;
};

//==============================================================================
juce::Image knobStrip (int frames, int size)
{
    // Frames are stacked from top to bottom, each a square of the given size, so frame i starts at
    // y = i * size.
    juce::Image strip (juce::Image::ARGB, size, size * frames, true);
    juce::Graphics g (strip);

    for (int i = 0; i < frames; ++i)
    {
        const auto area = juce::Rectangle<float> (0.0f, (float) (i * size), (float) size, (float) size).reduced (4.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6a6e76), area.getX(), area.getY(),
                                                 juce::Colour (0xff1c1e22), area.getRight(), area.getBottom(), false));
        g.fillEllipse (area);
        g.setColour (juce::Colour (0xff0c0c0e));
        g.drawEllipse (area, 1.5f);

        // Angles run clockwise from twelve o'clock, here from -135 to +135 degrees: of 31 frames,
        // the first points down left, frame 15 straight up and the last down right. The divisor is
        // frames - 1, so a strip needs at least two frames.
        const auto angle = pi * (-0.75f + 1.5f * (float) i / (float) (frames - 1));
        const auto centre = area.getCentre();
        juce::Line<float> pointer (centre, centre.getPointOnCircumference (area.getWidth() * 0.42f, angle));
        g.setColour (juce::Colour (0xfff0a030));
        // The pointer starts away from the centre: in a 64-pixel frame the disc is 56 wide, and
        // the line runs from radius 8.4 to 23.5.
        g.drawLine (pointer.withShortenedStart (area.getWidth() * 0.15f), 3.0f);
    }

    return strip;
}

/** Released, pressed and (for a latch) on; a momentary button's strip stops after pressed. */
juce::Image buttonStrip (int size, int frames)
{
    // One face colour for each frame, so at most three frames can be asked for.
    const juce::uint32 faces[] = { 0xff303438, 0xff202326, 0xff30c060 };
    juce::Image strip (juce::Image::ARGB, size, size * frames, true);
    juce::Graphics g (strip);

    for (int i = 0; i < frames; ++i)
    {
        // The pressed frame is inset by one more pixel, which makes the button look slightly
        // smaller while held down.
        const auto area = juce::Rectangle<float> (0.0f, (float) (i * size), (float) size, (float) size).reduced (i == 1 ? 4.0f : 3.0f);
        g.setColour (juce::Colour (faces[i]));
        g.fillRoundedRectangle (area, 6.0f);
        g.setColour (juce::Colours::black);
        g.drawRoundedRectangle (area, 6.0f, 1.5f);
        g.setColour (i == 2 ? juce::Colours::white : juce::Colour (0xff909498));
        g.setFont (14.0f);
        // The frame number is written on the face, so that a picture shows which frame was chosen.
        g.drawText (juce::String ("F") + juce::String (i), area, juce::Justification::centred);
    }

    return strip;
}

// Draws either of the two images of a fader, the thumb or the track behind it; both start
// transparent.
juce::Image faderImage (int width, int height, bool thumb)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    if (thumb)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd8dadc), 0.0f, 0.0f,
                                                 juce::Colour (0xff7a7c80), 0.0f, (float) height, false));
        g.fillRoundedRectangle (image.getBounds().toFloat(), 3.0f);
        g.setColour (juce::Colours::black);
        // A dark line across the middle marks the thumb's position.
        g.fillRect (2, height / 2, width - 4, 2);
    }
    else
    {
        g.setColour (juce::Colour (0xff101214));
        // The slot is 6 pixels wide around the centre line and stops 4 short of both ends; for a
        // width of 40 it covers x 17 to 23.
        g.fillRoundedRectangle ((float) width / 2.0f - 3.0f, 4.0f, 6.0f, (float) height - 8.0f, 3.0f);

        g.setColour (juce::Colour (0xff606468));
        // Scale marks every 16 pixels, kept clear of the bottom end: a height of 220 gives 13
        // marks, from y 10 to 202.
        for (int y = 10; y < height - 8; y += 16)
            g.fillRect (2, y, 8, 1);
    }

    return image;
}

juce::Image padBackground (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff181a1e));
    g.setColour (juce::Colour (0xff3a3e46));

    // Grid lines start at the left edge and stop before the right one: a width of 180 gives nine,
    // at x 0 to 160.
    for (int x = 0; x < width; x += 20)
        g.drawVerticalLine (x, 0.0f, (float) height);

    for (int y = 0; y < height; y += 20)
        g.drawHorizontalLine (y, 0.0f, (float) width);

    return image;
}

juce::Image handleImage (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xfff0a030));
    // The circle is inset by one pixel, so that the 1.5-pixel outline, which lies half outside it,
    // is not cut off at the image's edge.
    g.fillEllipse (1.0f, 1.0f, (float) size - 2.0f, (float) size - 2.0f);
    g.setColour (juce::Colours::white);
    g.drawEllipse (1.0f, 1.0f, (float) size - 2.0f, (float) size - 2.0f, 1.5f);
    return image;
}

juce::Image meterFace (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xfff2e6c0));
    g.fillRoundedRectangle (image.getBounds().toFloat(), 6.0f);

    // The needle turns around this point, 10 pixels above the bottom. needleStrip uses the same
    // point and the same range of angles, so the two must be changed together or the needle no
    // longer matches the scale.
    const juce::Point<float> pivot ((float) width / 2.0f, (float) height - 10.0f);

    for (int i = 0; i <= 10; ++i)
    {
        // Eleven marks from -54 to +54 degrees, with number 5 upright; the last three are red.
        const auto angle = pi * (-0.3f + 0.6f * (float) i / 10.0f);
        g.setColour (i >= 8 ? juce::Colour (0xffc02020) : juce::Colour (0xff202020));
        g.drawLine ({ pivot.getPointOnCircumference ((float) height - 28.0f, angle),
                      pivot.getPointOnCircumference ((float) height - 18.0f, angle) },
                    2.0f);
    }

    return image;
}

juce::Image needleStrip (int frames, int width, int height)
{
    juce::Image strip (juce::Image::ARGB, width, height * frames, true);
    juce::Graphics g (strip);

    for (int i = 0; i < frames; ++i)
    {
        // The pivot is placed within frame i, whose bottom edge is at (i + 1) * height.
        const juce::Point<float> pivot ((float) width / 2.0f, (float) (i * height + height) - 10.0f);
        // Covers the scale's range in frames - 1 steps, so at least two frames are needed. With 21
        // frames, every second one points exactly at a mark.
        const auto angle = pi * (-0.3f + 0.6f * (float) i / (float) (frames - 1));
        g.setColour (juce::Colour (0xff101010));
        // At a height of 90 the needle is 68 long and the marks lie between radius 62 and 72, so
        // its tip ends among them.
        g.drawLine ({ pivot, pivot.getPointOnCircumference ((float) height - 22.0f, angle) }, 2.0f);
        g.fillEllipse (pivot.x - 5.0f, pivot.y - 5.0f, 10.0f, 10.0f);
    }

    return strip;
}

juce::Image numberStrip (int frames, int size)
{
    juce::Image strip (juce::Image::ARGB, size, size * frames, true);
    juce::Graphics g (strip);

    for (int i = 0; i < frames; ++i)
    {
        const juce::Rectangle<int> area (0, i * size, size, size);
        // The hue goes round the colour circle in equal steps and stops one short of the full
        // turn, so the last frame does not repeat the first one's red.
        g.setColour (juce::Colour::fromHSV ((float) i / (float) frames, 0.6f, 0.8f, 1.0f));
        g.fillRect (area.reduced (2));
        g.setColour (juce::Colours::black);
        g.setFont ((float) size * 0.6f);
        g.drawText (juce::String (i), area, juce::Justification::centred);
    }

    return strip;
}

// Sends a press with no release after it, so that the control stays in its pressed state while the
// picture is taken.
void press (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), centre,
                              juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                              &c, &c, now, centre, now, 1, false);
    c.mouseDown (e);
}

//==============================================================================
void renderKnobs (const juce::File& folder)
{
    Panel panel;
    panel.setSize (620, 300);
    // Owns controls of different types; being declared after the panel, it deletes them while the
    // panel still exists.
    juce::OwnedArray<juce::Component> parts;

    // All the knobs use this strip; copying a juce::Image shares its pixels. With 31 frames the
    // value 0.5 falls exactly on frame 15, the upright one.
    const auto strip = knobStrip (31, 64);
    // Value, reversed, enabled, caption.
    const std::tuple<double, bool, bool, const char*> imageKnobs[] = {
        { 0.0, false, true, "0" },
        { 0.5, false, true, "0.5" },
        { 1.0, false, true, "1" },
        { 0.25, true, true, "0.25 reversed" },
        { 0.5, false, false, "disabled" },
    };

    int x = 20;

    for (const auto& [value, reversed, enabled, text] : imageKnobs)
    {
        // The array returns a plain component pointer; the cast is valid because the object has
        // just been created as this type.
        auto& knob = *static_cast<ImgRotaryKnob*> (parts.add (std::make_unique<ImgRotaryKnob> (strip, 31, reversed)));
        panel.addAndMakeVisible (knob);
        knob.setBounds (x, 20, 64, 64);
        knob.setValue (value, juce::dontSendNotification);
        knob.setEnabled (enabled);
        panel.caption (text, knob);
        x += 110;
    }

    // Value, body colour, text box, the caption inside the knob and the one under it. A body
    // colour of 0 means that the default colours are left alone.
    const std::tuple<double, juce::uint32, bool, const char*, const char*> customKnobs[] = {
        { 0.0, 0, false, "", "0, default colours" },
        { 0.5, 0, false, "GAIN", "0.5, caption" },
        { 1.0, 0xff203060, true, "HF", "1, text box" },
        { 0.3, 0xff502020, false, "A very long caption", "0.3, ellipsis" },
    };

    x = 20;

    for (const auto& [value, body, textBox, inner, text] : customKnobs)
    {
        auto& knob = *static_cast<ZelCustomKnob*> (parts.add (std::make_unique<ZelCustomKnob> ("knob")));
        panel.addAndMakeVisible (knob);
        // The extra 20 pixels of height make room for the text box set below, so the dial itself
        // keeps 90 by 90.
        knob.setBounds (x, 130, 90, textBox ? 110 : 90);
        knob.setRange (0.0, 1.0);
        knob.setValue (value, juce::dontSendNotification);
        knob.setCaption (inner);

        if (body != 0)
            knob.setLookAndFeelColour (juce::Slider::backgroundColourId, juce::Colour (body));

        if (textBox)
            knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, 20);

        panel.caption (text, knob);
        x += 140;
    }

    Gallery::save (panel, folder, "knobs");
}

void renderSliders (const juce::File& folder)
{
    Panel panel;
    panel.setSize (620, 300);
    juce::OwnedArray<juce::Component> parts;

    // The track has the size of the whole fader. The thumb leaves 220 - 24 = 196 pixels of travel,
    // so the value 0.5 puts its top at y 98.
    const auto background = faderImage (40, 220, false);
    const auto thumb = faderImage (40, 24, true);
    const std::tuple<double, bool, const char*> faders[] = {
        { 0.0, false, "0" },
        { 0.5, true, "0.5, shadow" },
        { 1.0, true, "1, shadow" },
    };

    int x = 20;

    for (const auto& [value, shadow, text] : faders)
    {
        auto& fader = *static_cast<ImgVerticalSlider*> (parts.add (std::make_unique<ImgVerticalSlider>()));
        panel.addAndMakeVisible (fader);
        fader.setBounds (x, 20, 40, 220);
        fader.setThumbImage (thumb);
        fader.setBackgroundImage (background);
        fader.setValue (value, juce::dontSendNotification);

        // The first fader stays without a shadow, for comparison with the other two.
        if (shadow)
            fader.setThumbShadow (juce::DropShadow (juce::Colour (0x80000000), 5, { 2, 4 }));

        panel.caption (text, fader);
        x += 80;
    }

    const std::tuple<double, juce::uint32, const char*> pills[] = {
        { 0.0, 0xffa0a0a0, "0, grey" },
        { 0.3, 0xff40a0f0, "0.3, blue" },
        { 1.0, 0xfff0a030, "1, amber" },
    };

    int y = 30;

    for (const auto& [value, colour, text] : pills)
    {
        auto& slider = *static_cast<ZelCustomSlider*> (parts.add (std::make_unique<ZelCustomSlider> (200, 30, false)));
        panel.addAndMakeVisible (slider);
        // Only the position is set; the size is the one the constructor gave the slider, and the
        // caption below relies on it.
        slider.setTopLeftPosition (300, y);
        slider.setRange (0.0, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setThumbColour (juce::Colour (colour));
        panel.caption (text, slider);
        y += 70;
    }

    Gallery::save (panel, folder, "sliders");
}

void renderButtonsAndPads (const juce::File& folder)
{
    Panel panel;
    panel.setSize (620, 300);
    juce::OwnedArray<juce::Component> parts;

    const auto latchStrip = buttonStrip (48, 3);
    const auto momentaryStrip = buttonStrip (48, 2);
    // Latch, on, pressed, reversed, caption.
    const std::tuple<bool, bool, bool, bool, const char*> buttons[] = {
        { true, false, false, false, "latch off" },
        { true, false, true, false, "latch pressed" },
        { true, true, false, false, "latch on" },
        { false, false, true, false, "momentary pressed" },
        { false, false, false, true, "momentary reversed" },
    };

    int x = 20;

    for (const auto& [latch, on, pressed, reversed, text] : buttons)
    {
        // The count of 3 is passed for the momentary buttons too, although their strip has two
        // frames: in that mode only the first two are used.
        auto& button = *static_cast<ImgToggleButton*> (parts.add (std::make_unique<ImgToggleButton> (latch ? latchStrip : momentaryStrip, 3, latch, reversed)));
        panel.addAndMakeVisible (button);
        // The constructor has already sized the button to one frame, 48 by 48.
        button.setTopLeftPosition (x, 20);
        // The state is set before the press, because a press shows its own frame over whichever
        // state the button is in.
        button.setToggleState (on, juce::dontSendNotification);

        if (pressed)
            press (button);

        panel.caption (text, button);
        x += 110;
    }

    const auto background = padBackground (180, 160);
    const auto handle = handleImage (20);
    // Horizontal value, vertical value, margin, caption. The last two take opposite corners, to
    // show how far the margins keep the handle from the edges.
    const std::tuple<float, float, int, const char*> pads[] = {
        { 0.5f, 0.5f, 0, "centre" },
        { 0.0f, 1.0f, 10, "margins 10, (0, 1)" },
        { 1.0f, 0.0f, 10, "margins 10, (1, 0)" },
    };

    x = 20;

    for (const auto& [px, py, margin, text] : pads)
    {
        auto& pad = *static_cast<ZelPadXY*> (parts.add (std::make_unique<ZelPadXY> (background, handle, margin, margin)));
        panel.addAndMakeVisible (pad);
        pad.setBounds (x, 100, 180, 160);
        // The values are set once the pad has its final size.
        pad.setValues (px, py);
        panel.caption (text, pad);
        x += 200;
    }

    Gallery::save (panel, folder, "imagebuttons_pads");
}

void renderDisplays (const juce::File& folder)
{
    Panel panel;
    panel.setSize (620, 300);
    juce::OwnedArray<juce::Component> parts;

    const auto face = meterFace (160, 90);
    // The needle frames are transparent and as large as the face, so they can be laid over it
    // without any shift.
    const auto needles = needleStrip (21, 160, 90);
    const std::pair<float, const char*> levels[] = { { 0.0f, "0" }, { 0.5f, "0.5" }, { 1.0f, "1" } };

    int x = 20;

    for (const auto& [level, text] : levels)
    {
        auto& meter = *static_cast<NeedleVuMeter*> (parts.add (std::make_unique<NeedleVuMeter> (face, needles, 21)));
        panel.addAndMakeVisible (meter);
        meter.setBounds (x, 20, 160, 90);
        meter.setLevel (level);
        panel.caption (text, meter);
        x += 200;
    }

    const std::tuple<juce::uint32, double, const char*> lamps[] = {
        { 0xffff0000, 0.0, "red 0 (dim)" },
        { 0xffff0000, 0.7, "red 0.7" },
        { 0xffff0000, 1.0, "red 1" },
        { 0xff00ff40, 1.0, "green 1" },
        { 0xff3080ff, 0.5, "blue 0.5" },
    };

    x = 20;

    for (const auto& [colour, value, text] : lamps)
    {
        auto& led = *static_cast<ZelRealisticLED*> (parts.add (std::make_unique<ZelRealisticLED>()));
        panel.addAndMakeVisible (led);
        // The lamp is centred in a cell of 80 pixels. Its caption is 40 + 2 * 20 = 80 wide, so
        // neighbouring captions meet without overlapping.
        led.setBounds (x + 20, 140, 40, 40);
        led.setLedColour (juce::Colour (colour));
        led.setBrightness (value);
        panel.caption (text, led);
        x += 80;
    }

    const auto numbers = numberStrip (10, 40);
    // The last position is out of range on purpose and shows the final frame, 9; the middle one
    // shows frame 4, as 4.5 is truncated.
    const std::pair<float, const char*> positions[] = { { 0.0f, "0" }, { 0.5f, "0.5" }, { 1.2f, "1.2" } };

    x = 20;

    for (const auto& [position, text] : positions)
    {
        auto& animation = *static_cast<ImgAnimation*> (parts.add (std::make_unique<ImgAnimation> (numbers, 10)));
        panel.addAndMakeVisible (animation);
        animation.setBounds (x + 20, 220, 40, 40);
        animation.setPosition (position);
        panel.caption (text, animation);
        x += 80;
    }

    // Without a strip the display is a black rectangle, even though four frames are announced. It
    // takes the next free cell, since x has moved on past the last position.
    ImgAnimation empty ({}, 4);
    panel.addAndMakeVisible (empty);
    empty.setBounds (x + 20, 220, 40, 40);
    panel.caption ("no strip", empty);

    // Has to be called here, while the controls, including the local one above, are still children
    // of the panel.
    Gallery::save (panel, folder, "displays");
}
} // namespace

int main (int argc, char** argv)
{
    // Set up before any image or component is made and shut down last; each render function
    // destroys its own panel and controls before returning.
    juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = Gallery::folderFromCommandLine (argc, argv);

    renderKnobs (folder);
    renderSliders (folder);
    renderButtonsAndPads (folder);
    renderDisplays (folder);
    return 0;
}
