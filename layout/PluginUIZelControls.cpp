/*
 * Turns layout entries into the page's buttons, combo boxes, rocker switches, bar meters and HTML
 * views. Each builder creates its component, puts it on the page and into a list held by PluginUI,
 * then applies the attributes of the ParameterSpec, with defaults for many of those left out. The
 * HTML view is placed by hand; the others go through addControl(). User input goes back through
 * the callbacks set here or through setUpLatch(). Shadows and captions come last, once the control
 * they belong to is set up.
 */
#include "PluginUIBuildSupport.h"

#include "controls/SingleFrameImgButton.h"
#include "controls/ZelCustomComboBox.h"
#include "controls/ZelRockerSwitch.h"
#include "controls/ZelSquareButton2.h"
#include "controls/ZelVuMeter2.h"
#include "textviews/ZelHtmlTextEdit.h"

using namespace LayoutSyntax;
using namespace LayoutBuild;

//==============================================================================
void PluginUI::buildSquareButton (juce::Component& page, const ParameterSpec& spec)
{
    // A missing ButtonType counts as "Latch"; with other text the button is built with mode 1 and
    // reports clicks instead of holding a state.
    const bool latch = spec.text ("ButtonType", "Latch") == "Latch";
    const auto textOff = spec.text ("TextOff");
    const auto textOn = spec.text ("TextOn");

    // The list holds the base class, so the template argument is given explicitly and a plain
    // juce::Button comes back.
    auto& button = addControl<juce::Button> (buttons, std::make_unique<ZelSquareButton2> (spec.label, latch ? 0 : 1),
                                             page, spec, false);
    // The cast is unchecked and holds only while the object made just above is a ZelSquareButton2.
    auto& square = static_cast<ZelSquareButton2&> (button);

    square.setColour (juce::TextButton::buttonColourId, spec.colour ("Color"));
    square.setEnabled (! spec.boolean ("Disabled", false));

    if (spec.has ("ButtonImage"))
    {
        const auto icon = loadImage (spec.text ("ButtonImage"));

        // A picture that cannot be loaded costs the button its icon and nothing else; it is still
        // built and still works.
        if (icon.isValid())
            square.setIconImage (icon);
    }

    if (textOn.isNotEmpty() || textOff.isNotEmpty())
        square.setTexts (textOff, textOn);

    if (latch)
        setUpLatch (square, spec);
    else
        square.onClick = makeClickReport (spec.id);

    addShadow (square, spec, square.getShadowPath());

    // The label went to the constructor too, so a separate caption is added only when both state
    // texts are given. With the label "Mute", TextOn "On" and no TextOff there is no caption.
    if (spec.label.isNotEmpty() && textOn.isNotEmpty() && textOff.isNotEmpty())
        addCaption (page, square, spec, spec.text ("LabelPosition", "Top") == "Top");
}

void PluginUI::buildSingleImageButton (juce::Component& page, const ParameterSpec& spec)
{
    const auto image = loadImage (spec.text ("ButtonImage"));

    // The picture is all this button has to show, so without one no control is made and nothing is
    // added to the list.
    if (! image.isValid())
        return;

    auto& button = addControl (singleImageButtons,
                               std::make_unique<SingleFrameImgButton> (image, toFloat (spec.real ("Opacity", 1.0))),
                               page, spec, true);
    button.onClick = makeClickReport (spec.id);

    // Both arguments are false, so clicks pass through the button and its children to whatever
    // lies beneath.
    if (! spec.boolean ("Mouse", true))
        button.setInterceptsMouseClicks (false, false);
}

void PluginUI::buildCustomComboBox (juce::Component& page, const ParameterSpec& spec)
{
    auto& box = addControl (customComboBoxes,
                            std::make_unique<ZelCustomComboBox> (spec.integer ("AnimationTime"),
                                                                 spec.boolean ("DrawArrow", true),
                                                                 spec.boolean ("MenuMode", false)),
                            page, spec, true);

    // Only attributes present in the layout are applied; for the rest the box keeps the colours it
    // came with.
    const std::pair<const char*, int> colours[] = {
        { "BackgroundColor",      juce::ComboBox::backgroundColourId },
        { "LabelBackgroundColor", juce::Label::backgroundColourId },
        { "TextColor",            juce::ComboBox::textColourId },
        { "OutlineColor",         juce::ComboBox::outlineColourId },
    };

    for (const auto& [attribute, colourId] : colours)
        if (spec.has (attribute))
            box.setColour (colourId, spec.colour (attribute));

    // Zero or a negative number leaves the box's own item width alone; the height below follows
    // the same rule.
    if (const auto itemWidth = spec.integer ("ItemWidth"); itemWidth > 0)
        box.setItemWidth (coordinate (itemWidth));

    if (const auto itemHeight = spec.integer ("ItemHeight"); itemHeight > 0)
        box.setItemHeight (coordinate (itemHeight));

    box.setForceOpenBelow (spec.boolean ("ForceOpenBelow", false));
    box.setFont (loadFont (spec.text ("FontFace"), (float) labelFontHeight (spec.height)));
    // The id is copied because the callback runs long after `spec` has gone out of scope. The box
    // can be held by reference, as it owns the callback.
    box.onChange = [this, id = spec.id, &box] { reportValue (id, (double) box.getSelectedId()); };

    for (auto* item : spec.config->getChildIterator())
        if (item->getTagName() == "Item")
            box.addItem (textAttribute (*item, "Text"), integerAttribute (*item, "ID"), juce::Colour());

    // The default value names an item's ID, not its place in the list, so this has to come after
    // the items are added. A default of 3 picks the item with ID 3 even if it is listed first.
    box.setSelectedId (truncateToInt (spec.defaultValue));

    addShadow (box, spec, {});

    // Unlike the square button and the rocker, no "Top" default is given for the position here.
    if (spec.label.isNotEmpty())
        addCaption (page, box, spec, spec.text ("LabelPosition") == "Top");
}

void PluginUI::buildRockerSwitch (juce::Component& page, const ParameterSpec& spec)
{
    auto& button = addControl<juce::Button> (buttons, std::make_unique<ZelRockerSwitch> (spec.label), page, spec, true);
    auto& rocker = static_cast<ZelRockerSwitch&> (button);

    // A rocker is set up as a latch whatever ButtonType says, as it has no momentary form.
    setUpLatch (rocker, spec);
    rocker.setCaptions (spec.text ("OffLabel", "OFF"), spec.text ("OnLabel", "ON"));
    rocker.setColours (spec.colour ("BackgroundColor", juce::Colour (0x00000000)),
                       spec.colour ("SwitchColor", juce::Colour (0xFFA0A0A0)),
                       spec.colour ("TextColor", juce::Colour (0xFF000000)));

    const auto style = spec.text ("Style", "Normal");
    // The comparison is exact: "Oval" gives 2, "Rounded" gives 1, and any other text, "oval"
    // included, gives the normal style 0.
    rocker.setStyle (style == "Oval" ? 2 : style == "Rounded" ? 1 : 0);
    rocker.setFullSize (spec.boolean ("FullSize", false));

    // The outline is asked for after the style and size are set, so that it comes from the
    // finished switch.
    addShadow (rocker, spec, rocker.getShadowPath());

    if (spec.label.isNotEmpty())
        addCaption (page, rocker, spec, spec.text ("LabelPosition", "Top") == "Top");
}

void PluginUI::buildBarMeter (juce::Component& page, const ParameterSpec& spec)
{
    auto& meter = addControl (barMeters, std::make_unique<ZelVuMeter2>(), page, spec, true);

    // Each colour's count is limited by itself: -3 becomes 0 and a count over maxMeterSegments is
    // cut to it, so the three together may come to three times that limit.
    const auto segments = [&spec] (const char* attribute)
    {
        return juce::jlimit (0, maxMeterSegments, spec.integer (attribute));
    };

    meter.setBackgroundColour (spec.colour ("Color"));
    meter.setSegments (segments ("Green"), segments ("Yellow"), segments ("Red"));
    meter.setLinearScale (spec.boolean ("LinearScale", false));
    meter.setReversed (spec.boolean ("Reversed", false));
    meter.setHoldPeak (spec.boolean ("HoldPeak", false));
    meter.setHoldTime (spec.integer ("HoldTime"));
    meter.setRange ((float) spec.integer ("dbMin"), (float) spec.integer ("dbMax"));
    meter.setRoundedStyle (spec.boolean ("RoundedStyle", false));
}

void PluginUI::buildHtmlView (juce::Component& page, const ParameterSpec& spec)
{
    auto& view = *htmlViews.add (std::make_unique<ZelHtmlTextEdit>());
    page.addAndMakeVisible (view);
    view.setComponentID (spec.id);
    view.setBounds (spec.bounds());

    const bool mobileStyle = spec.boolean ("MobileStyle", false);
    const bool scroll = spec.boolean ("Scroll", true);

    view.setBackgroundColour (spec.colour ("Color", juce::Colour (0xFF000000)));
    // MobileStyle drives two settings: it turns the mobile look on and the link popup off.
    view.setLinkPopupEnabled (! mobileStyle);
    view.getTextEditor().setScrollbarsShown (scroll);
    view.setMobileStyle (mobileStyle);

    const auto html = loadText (spec.text ("src"));

    // With no text to show, the view stays on the page with its colours and scrollbars set.
    if (html.isEmpty())
        return;

    view.clearContent (false);
    view.setHtml (html);
    // Brings a long text into view from its beginning; false moves the caret without selecting.
    view.getTextEditor().moveCaretToTop (false);
}
