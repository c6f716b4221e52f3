// Renders the combo box, rocker switch and bar meter in their main states to PNG files, so that
// they can be looked at without a display:  controls_gallery [output folder]

#include "controls/ZelCustomComboBox.h"
#include "controls/ZelRockerSwitch.h"
#include "controls/ZelVuMeter2.h"

#include "support/Gallery.h"

namespace
{
// Runs the message loop for the given time, so that timers and animations can advance between two
// pictures. Without it nothing would move, because main never enters a message loop of its own.
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

struct Panel : juce::Component
{
    Panel()
    {
        lookAndFeel.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xfa101010));
        lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xfa101010));
        // Children without a look of their own take their parent's, so both colours reach the
        // combo boxes added to the panel.
        setLookAndFeel (&lookAndFeel);
    }

    ~Panel() override
    {
        // The look is a member and is destroyed before the component base, so the panel has to let
        // go of it first.
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff2a2d31));
    }

    juce::LookAndFeel_V4 lookAndFeel;
};

void renderCombos (const juce::File& folder)
{
    Panel panel;
    panel.setSize (420, 260);
    panel.setVisible (true);

    // The box is handed back as a unique_ptr held by a local declared after the panel, so it
    // leaves the panel before the panel is destroyed.
    const auto makeBox = [&panel] (int x, int y, bool arrow, bool menu) {
        auto box = std::make_unique<ZelCustomComboBox> (60, arrow, menu);
        panel.addAndMakeVisible (*box);
        box->setBounds (x, y, 130, 24);
        box->setFont (juce::Font (16.0f));

        const char* texts[] = { "24", "25", "30", "30 Drop Frame" };

        // Ids start at 1, as 0 stands for no selection in JUCE combo boxes; the id 2 selected
        // below belongs to "25".
        for (int i = 0; i < 4; ++i)
            box->addItem (texts[i], i + 1, {});

        box->setSelectedId (2);
        return box;
    };

    auto below = makeBox (20, 20, true, false);
    // This box ends at y 224 and leaves only 36 pixels under it in the 260-pixel panel, while the
    // first one has 216, so the two lists face different amounts of room.
    auto above = makeBox (170, 200, true, false);
    auto plain = makeBox (20, 200, false, false);
    Gallery::save (panel, folder, "combo_closed");

    below->showList();
    above->showList();
    // Gives the lists time to open before the picture is taken; the pump after hideList does the
    // same for closing.
    pump (250);
    Gallery::save (panel, folder, "combo_open");
    below->hideList();
    above->hideList();
    pump (250);

    // The box ends at y 174, which leaves 86 pixels below for twelve entries. Forcing the list to
    // open there makes it too short for its content, so it has to scroll.
    auto longList = std::make_unique<ZelCustomComboBox> (60, true, false);
    panel.addAndMakeVisible (*longList);
    longList->setBounds (290, 150, 110, 24);
    longList->setForceOpenBelow (true);
    longList->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff707070));

    // The fourth entry is a lone "-" in place of a channel name; it still uses up id 4, so the ids
    // and channel numbers stay equal.
    for (int i = 1; i <= 12; ++i)
        longList->addItem (i == 4 ? juce::String ("-") : "Channel " + juce::String (i), i, {});

    longList->setSelectedId (2);
    longList->showList();
    pump (250);
    Gallery::save (panel, folder, "combo_forced_below_scroll_hint");
    // Moving the view 60 pixels down hides rows above it as well, while later rows remain below.
    longList->getViewport().setViewPosition (0, 60);
    Gallery::save (panel, folder, "combo_scrolled_both_hints");
}

void renderRockers (const juce::File& folder)
{
    Panel panel;
    panel.setSize (420, 200);

    struct Spec
    {
        int x, y, w, style;
        bool fullSize, on, enabled;
    };
    // Each row reads x, y, width, style, full size, on, enabled. The last row leaves the place at
    // (220, 120) free for the sliding switch added later.
    const Spec specs[] = {
        { 20, 20, 80, 0, false, false, true },
        { 120, 20, 80, 0, false, true, true },
        { 220, 20, 80, 1, false, true, true },
        { 320, 20, 80, 2, false, false, true },
        { 20, 70, 180, 1, true, true, true },
        { 220, 70, 180, 0, false, true, true },
        { 20, 120, 80, 1, false, true, false },
        { 120, 120, 80, 2, false, false, false },
    };

    juce::OwnedArray<ZelRockerSwitch> rockers;

    for (const auto& s : specs)
    {
        auto* r = rockers.add (new ZelRockerSwitch ("MTC"));
        panel.addAndMakeVisible (r);
        r->setBounds (s.x, s.y, s.w, 30);
        r->setCaptions ("QF", "FF");
        r->setColours (juce::Colour (0xff101010), juce::Colour (0xffa0a0a0), juce::Colours::black);
        r->setStyle (s.style);
        r->setFullSize (s.fullSize);
        r->setToggleState (s.on, juce::dontSendNotification);
        r->setEnabled (s.enabled);
    }

    Gallery::save (panel, folder, "rocker_states");

    // Added after the first picture is saved, so it appears only in the second one.
    auto* sliding = rockers.add (new ZelRockerSwitch ("MTC"));
    panel.addAndMakeVisible (sliding);
    sliding->setBounds (220, 120, 80, 30);
    sliding->setColours (juce::Colour (0xff101010), juce::Colour (0xff40a0e0), juce::Colours::black);
    sliding->setStyle (1);
    const auto now = juce::Time::getCurrentTime();
    // The release alone is sent, with no press before it, to make the switch change the way a user
    // would and start its slide.
    sliding->mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0, sliding, sliding, now, { 10.0f, 10.0f }, now, 1, false });
    // Long enough for the slide to be under way but short enough to catch it before the end; a
    // longer wait would show the resting state.
    pump (80);
    Gallery::save (panel, folder, "rocker_mid_slide");
}

void renderMeters (const juce::File& folder)
{
    Panel panel;
    panel.setSize (420, 240);

    // Linear gains, to be seen against the range of -72 to 0 dB set below: 0.001 is -60 dB, 0.05
    // about -26 dB and 0.5 about -6 dB, while 0.0 has no finite value in decibels.
    const double gains[] = { 0.0, 0.001, 0.05, 0.5, 0.9, 1.0 };
    juce::OwnedArray<ZelVuMeter2> meters;

    for (int i = 0; i < 6; ++i)
    {
        auto* m = meters.add (new ZelVuMeter2());
        panel.addAndMakeVisible (m);
        m->setBounds (20 + i * 40, 10, 24, 220);
        m->setSegments (16, 3, 3);
        m->setRange (-72.0f, 0.0f);
        m->setBackgroundColour (juce::Colour (0xff202020));
        m->setLevel (gains[i]);
    }

    // Neither segments nor range are set here, so this meter also shows the defaults.
    auto* reversed = meters.add (new ZelVuMeter2());
    panel.addAndMakeVisible (reversed);
    reversed->setBounds (270, 10, 24, 220);
    reversed->setReversed (true);
    reversed->setLinearScale (true);
    reversed->setLevel (0.65);

    auto* rounded = meters.add (new ZelVuMeter2());
    panel.addAndMakeVisible (rounded);
    rounded->setBounds (320, 10, 24, 220);
    rounded->setRoundedStyle (true);
    rounded->setSegments (8, 3, 2);
    rounded->setLinearScale (true);
    rounded->setLevel (0.55);

    auto* peak = meters.add (new ZelVuMeter2());
    panel.addAndMakeVisible (peak);
    peak->setBounds (370, 10, 24, 220);
    peak->setSegments (16, 3, 3);
    peak->setRange (-72.0f, 0.0f);
    peak->setHoldPeak (true);
    peak->setLevel (0.95);
    // The snapshot is thrown away: it makes the meter paint once at 0.95 before the level drops to
    // 0.01, so that there is a high peak to hold in the saved picture.
    peak->createComponentSnapshot (peak->getLocalBounds());
    peak->setLevel (0.01);

    Gallery::save (panel, folder, "meters");
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = Gallery::folderFromCommandLine (argc, argv);

    renderCombos (folder);
    renderRockers (folder);
    renderMeters (folder);
    return 0;
}
