// Renders the slide-in menu, table list, image slide selector and keyboard in their main states
// to PNG files, so that they can be looked at without a display:  panels_gallery [output folder]

#include "controls/MidiKeyboardWithOverlays.h"
#include "controls/ZelImageSlideSelector.h"
#include "controls/ZelSlideMenu.h"
#include "controls/ZelTableList.h"
#include "controls/MobileStyleTextEditor.h"

#include "support/Gallery.h"

namespace
{
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Waits for the desktop animator for up to 300 rounds of 10 ms, about 3 seconds, so an endless
// animation cannot hang the program. The last 400 ms cover delayed work the animator does not
// report.
void settle()
{
    for (int i = 0; i < 300 && juce::Desktop::getInstance().getAnimator().isAnimating(); ++i)
        pump (10);

    pump (400);
}

struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff404044));
        g.setColour (juce::Colours::white);
        g.setFont (20.0f);
        // removeFromBottom() returns the 60 pixel strip it cuts off; the shortened rectangle is a
        // temporary and is dropped.
        g.drawText ("The page behind the menu", getLocalBounds().removeFromBottom (60), juce::Justification::centred);
    }
};

void renderMenu (const juce::File& folder)
{
    Backdrop page;
    page.setSize (420, 300);

    ZelSlideMenu menu (420, 300, "Effects menu with a long title");
    page.addAndMakeVisible (menu);
    menu.setBounds (page.getLocalBounds());
    menu.setMenuColour (juce::Colour (0xff2a4060));
    menu.setItemMetrics (28, 20);
    menu.setAnimationTime (50);
    menu.setPanelSize (220, 300);
    menu.addItem ("Open", 1, "Ctrl+O");
    menu.addItem ("Save", 2, "Ctrl+S");
    menu.addItem ("---Effects", 0, {});
    menu.addItem ("Reverb", 3, {});
    menu.addItem ("-", 0, {});
    menu.addItem ("Quit", 4, "Alt+F4");

    menu.showMenu();
    settle();
    // Stands in for a hover: the event names the item as its component and (5, 5) is relative to
    // that item, so the highlight can be pictured without a real pointer.
    menu.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 0.0f,
                                      0.0f, 0.0f, 0.0f, 0.0f, menu.getItem (1), menu.getItem (1), juce::Time(),
                                      { 5.0f, 5.0f }, juce::Time(), 1, false));
    Gallery::save (page, folder, "slide_menu_open");

    menu.hideMenu();
    settle();
    Gallery::save (page, folder, "slide_menu_closed");
}

void renderTable (const juce::File& folder)
{
    // Declared outside the loop because getCellText captures it by reference, so it has to outlive
    // both tables.
    const juce::StringArray names { "Kick", "Snare", "Hat", "Tom", "Clap", "Rim" };

    for (const bool mobile : { false, true })
    {
        ZelTableList table;
        table.setSize (320, 200);
        table.setHeaderHeight (24);
        table.setRowHeight (24);
        table.setSelectionMode (1);
        table.setMobileStyle (mobile);
        table.getTable().setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff202a34));
        table.addColumn ("Name", 110, true, {}, false);
        table.addColumn ("Level", 100, false, "dB", false);
        table.addColumn ("Pan", 100, false, {}, true);
        // Columns count from 1 and rows from 0, so row 2 reads "Hat", "-6 dB", "C".
        table.getCellText = [&names] (int column, int row) {
            return column == 1 ? names[row] : column == 2 ? juce::String (-3 * row) + " dB"
                                                          : juce::String ("C");
        };
        table.setNumRows (names.size());
        table.getTable().selectRow (2);

        if (mobile)
        {
            table.editInOverlay (2, 1);
            settle();
            Gallery::save (table, folder, "table_mobile_overlay");
        }
        else
        {
            Gallery::save (table, folder, "table_list");
        }
    }
}

juce::Image makeStrip (int frames, int w, int h)
{
    juce::Image strip (juce::Image::ARGB, w * frames, h, true);
    juce::Graphics g (strip);

    for (int i = 0; i < frames; ++i)
    {
        // Dividing by the number of frames keeps the hue below 1, which would repeat the red of
        // frame 0: five frames get 0, 0.2, 0.4, 0.6 and 0.8. The printed number is the index plus
        // one.
        g.setColour (juce::Colour::fromHSV ((float) i / (float) frames, 0.6f, 0.8f, 1.0f));
        g.fillRect (i * w, 0, w, h);
        g.setColour (juce::Colours::black);
        g.setFont (40.0f);
        g.drawText (juce::String (i + 1), i * w, 0, w, h, juce::Justification::centred);
    }

    return strip;
}

// The selector reports its own snapping, so this polls it directly, with the same limit of about 3
// seconds.
void settle (const ZelImageSlideSelector& selector)
{
    for (int i = 0; i < 300 && selector.isSnapping(); ++i)
        pump (10);
}

void renderSelector (const juce::File& folder)
{
    ZelImageSlideSelector selector (makeStrip (5, 120, 80), 5);
    selector.setArrowColour (juce::Colours::white);
    Gallery::save (selector, folder, "slide_selector_first");

    selector.setFrameIndex (2);
    settle (selector);
    Gallery::save (selector, folder, "slide_selector_middle");

    // Frames are 120 wide, so 190 lies 70 pixels into frame 1, between two resting places. The
    // picture is saved before any messages run, as the snap would otherwise move the view; the
    // wait comes afterwards.
    selector.setViewPosition (190, 0);
    Gallery::save (selector, folder, "slide_selector_between");
    settle (selector);
}

void renderKeyboard (const juce::File& folder)
{
    juce::MidiKeyboardState state;
    MidiKeyboardWithOverlays keyboard (state, juce::KeyboardComponentBase::horizontalKeyboard);
    const juce::Colour white (0xfff4f0e6);
    keyboard.setSize (420, 90);
    keyboard.setAvailableRange (48, 84);
    keyboard.setScrollButtonsVisible (true);
    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, white);
    // Zero alpha, so a key under the mouse gets no tint.
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::Colour (0x00ffffff));
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, white.darker (0.4f));
    keyboard.setColour (juce::KeyboardComponentBase::upDownButtonBackgroundColourId, white.darker (0.4f).withAlpha (0.75f));
    // Fifteen white keys of 28 pixels fill the width, which is the two octaves from 60 up to and
    // including 84. The whole range has 22 white keys, or 616 pixels, so there is something to
    // scroll.
    keyboard.setKeyWidth (420.0f / 15.0f);
    keyboard.setScrollButtonWidth (14);
    keyboard.setBlackNoteLengthProportion (1.0f);
    keyboard.setLowestVisibleKey (60);
    Gallery::save (keyboard, folder, "keyboard_plain");

    state.noteOn (1, 64, 1.0f);
    state.noteOn (1, 66, 1.0f);
    // The rectangle is in fractions of the key: this one spans 10% to 90% of its width and 70% to
    // 95% of its height. Without a colour, a white key such as 67 and a black one such as 70 get
    // different defaults.
    keyboard.addKeyOverlay (67, { 0.1f, 0.7f, 0.8f, 0.25f });
    keyboard.addKeyOverlay (70, { 0.1f, 0.1f, 0.8f, 0.3f });
    keyboard.addKeyOverlay (72, { 0.0f, 0.0f, 1.0f, 0.2f }, juce::Colours::green.withAlpha (0.6f));
    keyboard.setShowNoteNumbers (true);
    // The keyboard notices changes in the key state on a timer, so the loop has to run before the
    // picture is taken.
    pump (100);
    Gallery::save (keyboard, folder, "keyboard_pressed_overlays_numbers");
    state.allNotesOff (1);
}

void renderOverlayEditor (const juce::File& folder)
{
    juce::Component parent;
    parent.setSize (360, 200);
    MobileStyleTextEditor overlay (0, {});
    parent.addAndMakeVisible (overlay);
    overlay.setBounds (parent.getLocalBounds());
    // Alpha 0xf2 is 242 of 255, so about 5% of what lies behind still shows through.
    overlay.setColour (juce::Label::backgroundColourId, juce::Colour (0xf2121820));
    overlay.showEditor (true, "Snare - Level: ", "-3 dB", 200, 30);
    settle();
    Gallery::save (parent, folder, "mobile_text_entry");
}
} // namespace

int main (int argc, char** argv)
{
    // Has to exist before the first component and outlive the last one. Each render function
    // builds and destroys its own components, so all are gone before this is.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = Gallery::folderFromCommandLine (argc, argv);

    renderMenu (folder);
    renderTable (folder);
    renderSelector (folder);
    renderKeyboard (folder);
    renderOverlayEditor (folder);
    return 0;
}
