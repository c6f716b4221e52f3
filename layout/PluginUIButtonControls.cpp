/*
 * Turns layout entries for buttons, switches and combo boxes into live components on a page. A
 * builder receives the parent page and a ParameterSpec, creates the control, stores it in one of
 * PluginUI's member arrays and then applies colours, texts and shadow. How the control reports
 * back depends on its kind: latching buttons go through setUpLatch, momentary ones report a click,
 * and combo boxes report the selected ID. Builders that can't work without their image load it
 * first and return before a control exists.
 */
#include "PluginUIBuildSupport.h"

#include "controls/ImgToggleButton.h"
#include "controls/SingleFrameImgButton.h"
#include "controls/ZelCustomComboBox.h"
#include "controls/ZelRockerSwitch.h"
#include "controls/ZelSquareButton2.h"

using namespace LayoutSyntax;
using namespace LayoutBuild;

//==============================================================================
void PluginUI::buildComboBox (juce::Component& page, const ParameterSpec& desc)
{
    auto& box = addControl (comboBoxes, std::make_unique<juce::ComboBox> (juce::String()), page, desc, true);
    box.setEditableText (desc.text ("Editable").containsIgnoreCase ("true"));
    // JUCE keeps only a pointer here, so ownLookAndFeel has to outlive the box or be detached from
    // it first.
    box.setLookAndFeel (&ownLookAndFeel);
    box.addListener (this);

    for (auto* item : desc.config->getChildIterator())
    {
        const auto text = textAttribute (*item, "Text");
        const auto itemId = integerAttribute (*item, "ID");

        // The box can't show an item without text, and identifier 0 means "nothing selected".
        if (item->getTagName() == "Item" && text.isNotEmpty() && itemId != 0)
            box.addItem (text, itemId);
    }

    // The items must already be in the box, because the selection is looked up by ID: a default of
    // 2 shows the item with ID 2, and an ID that matches no item shows no text. Suppressing the
    // notification keeps this initial choice from reaching the listener as if the user had made
    // it.
    box.setSelectedId (truncateToInt (desc.defaultValue), juce::dontSendNotification);
    // The position is compared case-sensitively, so "top" counts as a position other than "Top";
    // only the fallback and the exact spelling pass true.
    addCaption (page, box, desc, desc.text ("LabelPosition", "Top") == "Top");
}

void PluginUI::buildToggleButton (juce::Component& page, const ParameterSpec& desc)
{
    // Naming juce::Button as the template argument lets different button classes share the buttons
    // array; the returned reference is then the base type.
    auto& button = addControl<juce::Button> (buttons, std::make_unique<juce::ToggleButton> (desc.label), page, desc, true);
    setUpLatch (button, desc);
}

void PluginUI::buildRadioButton (juce::Component& page, const ParameterSpec& desc)
{
    auto& button = *textButtons.add (std::make_unique<juce::TextButton> (desc.label));
    page.addAndMakeVisible (button);
    // JUCE switches off the other buttons of a group only among siblings, so buttons with the same
    // GroupID must be built onto the same page. Group 0 means no group at all.
    button.setRadioGroupId (desc.integer ("GroupID"));
    // Within a group, a click on the button that is already on leaves it on, so the user can't
    // clear the whole group by clicking.
    button.setClickingTogglesState (true);
    button.setComponentID (desc.id);
    button.setName (desc.label);
    button.setBounds (desc.bounds());
    setUpLatch (button, desc);

    const auto edge = desc.text ("Edge");
    // A connected edge is drawn flat against its neighbour. "Left" marks the first button of a row
    // and frees its left edge, "Right" does the same for the last one, and other text leaves both
    // sides connected, as for a middle button.
    button.setConnectedEdges ((edge.startsWithIgnoreCase ("Left") ? 0 : juce::Button::ConnectedOnLeft)
                              | (edge.startsWithIgnoreCase ("Right") ? 0 : juce::Button::ConnectedOnRight));

    if (desc.has ("OffColor"))
    {
        const auto off = desc.colour ("OffColor");
        button.setColour (juce::TextButton::buttonColourId, off);
        // Full contrast gives black or white text depending on the brightness of the fill, so a
        // dark grey button gets white text and a pale yellow one black.
        button.setColour (juce::TextButton::textColourOffId, off.contrasting (1.0f));
    }

    if (desc.has ("OnColor"))
    {
        const auto on = desc.colour ("OnColor");
        button.setColour (juce::TextButton::buttonOnColourId, on);
        button.setColour (juce::TextButton::textColourOnId, on.contrasting (1.0f));
    }
}

void PluginUI::buildTextButton (juce::Component& page, const ParameterSpec& desc)
{
    auto& button = addControl (textButtons, std::make_unique<juce::TextButton> (desc.label), page, desc, true);
    // Clicks arrive through PluginUI's listener callback, whereas the other momentary buttons in
    // this file set onClick.
    button.addListener (this);
    button.setColour (juce::TextButton::buttonColourId, desc.colour ("Color"));
    addShadow (button, desc, {});
}

void PluginUI::buildSquareButton (juce::Component& page, const ParameterSpec& desc)
{
    // A missing ButtonType counts as a latch. The constructor below takes this as 0 for latch and
    // 1 for momentary.
    const bool latch = desc.text ("ButtonType", "Latch") == "Latch";
    const auto textOff = desc.text ("TextOff");
    const auto textOn = desc.text ("TextOn");

    auto& button = addControl<juce::Button> (buttons, std::make_unique<ZelSquareButton2> (desc.label, latch ? 0 : 1),
                                             page, desc, false);
    // The cast relies on the object created just above; change both together.
    auto& square = static_cast<ZelSquareButton2&> (button);

    square.setColour (juce::TextButton::buttonColourId, desc.colour ("Color"));
    square.setEnabled (! desc.boolean ("Disabled", false));

    if (desc.has ("ButtonImage"))
    {
        const auto icon = loadImage (desc.text ("ButtonImage"));

        // The icon is optional: if it can't be loaded the button is still built, just without one.
        if (icon.isValid())
            square.setIconImage (icon);
    }

    if (textOn.isNotEmpty() || textOff.isNotEmpty())
        square.setTexts (textOff, textOn);

    // A momentary button has no lasting state to hand on, so it reports each click under its ID
    // instead.
    if (latch)
        setUpLatch (square, desc);
    else
        square.onClick = makeClickReport (desc.id);

    addShadow (square, desc, square.getShadowPath());

    // The caption needs the label and both state texts. A button labelled "Mute" with only TextOn
    // set gets no separate caption.
    if (desc.label.isNotEmpty() && textOn.isNotEmpty() && textOff.isNotEmpty())
        addCaption (page, square, desc, desc.text ("LabelPosition", "Top") == "Top");
}

void PluginUI::buildSingleImageButton (juce::Component& page, const ParameterSpec& desc)
{
    const auto image = loadImage (desc.text ("ButtonImage"));

    // This button consists of its image, so a failed load is noted with the parameter's ID and the
    // image name, and nothing is added to the page.
    if (! image.isValid())
    {
        skipParameter (desc.id, "missing image \"" + desc.text ("ButtonImage") + "\"");
        return;
    }

    auto& button = addControl (singleImageButtons,
                               std::make_unique<SingleFrameImgButton> (image, toFloat (desc.real ("Opacity", 1.0))),
                               page, desc, true);
    button.onClick = makeClickReport (desc.id);

    // Mouse events then pass through to whatever lies behind the button, so it serves as a
    // picture.
    if (! desc.boolean ("Mouse", true))
        button.setInterceptsMouseClicks (false, false);
}

void PluginUI::buildCustomComboBox (juce::Component& page, const ParameterSpec& desc)
{
    auto& box = addControl (customComboBoxes,
                            std::make_unique<ZelCustomComboBox> (desc.integer ("AnimationTime"),
                                                                 desc.boolean ("DrawArrow", true),
                                                                 desc.boolean ("MenuMode", false)),
                            page, desc, true);

    // Pairs each layout attribute with the colour it sets. Attributes that are absent are passed
    // over below, so the box keeps its own colour for them.
    const std::pair<const char*, int> colours[] = {
        { "BackgroundColor", juce::ComboBox::backgroundColourId },
        { "LabelBackgroundColor", juce::Label::backgroundColourId },
        { "TextColor", juce::ComboBox::textColourId },
        { "OutlineColor", juce::ComboBox::outlineColourId },
    };

    for (const auto& [attribute, colourId] : colours)
        if (desc.has (attribute))
            box.setColour (colourId, desc.colour (attribute));

    // Zero or a negative size leaves the box's own item metrics in place.
    if (const auto itemWidth = desc.integer ("ItemWidth"); itemWidth > 0)
        box.setItemWidth (coordinate (itemWidth));

    if (const auto itemHeight = desc.integer ("ItemHeight"); itemHeight > 0)
        box.setItemHeight (coordinate (itemHeight));

    box.setForceOpenBelow (desc.boolean ("ForceOpenBelow", false));
    box.setFont (loadFont (desc.text ("FontFace"), (float) labelFontHeight (desc.height)));
    // The ID is copied because desc may be gone when the callback runs. The box can be held by
    // reference, since the callback is stored in the box itself.
    box.onChange = [this, id = desc.id, &box] { reportValue (id, (double) box.getSelectedId()); };

    for (auto* item : desc.config->getChildIterator())
        if (item->getTagName() == "Item")
            box.addItem (textAttribute (*item, "Text"), integerAttribute (*item, "ID"), juce::Colour());

    box.setSelectedId (truncateToInt (desc.defaultValue));

    addShadow (box, desc, {});

    if (desc.label.isNotEmpty())
        addCaption (page, box, desc, desc.text ("LabelPosition") == "Top");
}

void PluginUI::buildRockerSwitch (juce::Component& page, const ParameterSpec& desc)
{
    auto& button = addControl<juce::Button> (buttons, std::make_unique<ZelRockerSwitch> (desc.label), page, desc, true);
    auto& rocker = static_cast<ZelRockerSwitch&> (button);

    setUpLatch (rocker, desc);
    rocker.setCaptions (desc.text ("OffLabel", "OFF"), desc.text ("OnLabel", "ON"));
    // Without colours in the layout the background is fully transparent, the switch grey and the
    // text black.
    rocker.setColours (desc.colour ("BackgroundColor", juce::Colour (0x00000000)),
                       desc.colour ("SwitchColor", juce::Colour (0xFFA0A0A0)),
                       desc.colour ("TextColor", juce::Colour (0xFF000000)));

    const auto style = desc.text ("Style", "Normal");
    // Unknown or differently capitalised style names fall back to 0, the same as "Normal".
    rocker.setStyle (style == "Oval" ? 2 : style == "Rounded" ? 1
                                                              : 0);
    rocker.setFullSize (desc.boolean ("FullSize", false));

    addShadow (rocker, desc, rocker.getShadowPath());

    if (desc.label.isNotEmpty())
        addCaption (page, rocker, desc, desc.text ("LabelPosition", "Top") == "Top");
}

void PluginUI::buildImageButton (juce::Component& page, const ParameterSpec& desc)
{
    const auto strip = loadRequiredImage (desc, "ButtonImage");

    if (! strip.isValid())
        return;

    // Only the exact text "Latch" gives a latching button, and no fallback is supplied, unlike in
    // buildSquareButton.
    const bool latch = desc.text ("ButtonType") == "Latch";
    auto& button = addControl (imageButtons, std::make_unique<ImgToggleButton> (strip, frameCount (desc.integer ("Frames")), latch, desc.text ("Action") == "Reversed"),
                               page, desc, true);

    if (latch)
        setUpLatch (button, desc);
    else
        button.onClick = makeClickReport (desc.id);
}
