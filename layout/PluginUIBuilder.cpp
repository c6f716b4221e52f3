#include "PluginUI.h"

#include <algorithm>
#include <limits>

#include "LayoutSyntax.h"
#include "controls/SingleFrameImgButton.h"
#include "controls/ZelCustomComboBox.h"
#include "controls/ZelDropShadower.h"
#include "controls/ZelRockerSwitch.h"
#include "controls/ZelSquareButton2.h"
#include "controls/ZelVuMeter2.h"
#include "editor/EmbeddedAssets.h"
#include "textviews/ZelHtmlTextEdit.h"

using namespace LayoutSyntax;

namespace
{
// Layouts nest a handful of levels; anything deeper is not a layout and could exhaust the
// stack of the recursive XML reader.
constexpr int maxNestingDepth = 64;

// Far beyond any screen, yet small enough that the framework's own rectangle arithmetic
// (right = x + width and the like) can't overflow.
constexpr int maxCoordinate = 1 << 20;

int coordinate (int value) noexcept
{
    return juce::jlimit (-maxCoordinate, maxCoordinate, value);
}

int coordinateAttribute (const juce::XmlElement& e, juce::StringRef name)
{
    return coordinate (integerAttribute (e, name));
}

// A blur wider than this only burns memory: the shadow image grows with the square of it.
constexpr int maxShadowRadius = 1024;

// More segments than a meter could ever have pixels; each one costs a colour entry.
constexpr int maxMeterSegments = 1024;

juce::Image loadImage (const juce::String& fileName)
{
    int size = 0;
    const auto* data = EmbeddedAssets::findResource (resourceKey (fileName).toRawUTF8(), size);

    if (data == nullptr || size <= 0)
        return {};

    // The cache keys decoded images by data address, so an image used twice is decoded once.
    return juce::ImageCache::getFromMemory (data, size);
}

juce::Font loadFont (const juce::String& fileName, float height)
{
    int size = 0;
    const auto* data = EmbeddedAssets::findResource (resourceKey (fileName).toRawUTF8(), size);
    juce::Font font;

    if (data != nullptr && size > 0)
        if (auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size))
            font = juce::Font (typeface);

    font.setHeight (height);
    return font;
}

// Doubles beyond float's range have no float value at all; the layout may hold any number.
float toFloat (double value) noexcept
{
    constexpr auto limit = (double) std::numeric_limits<float>::max();
    return (float) juce::jlimit (-limit, limit, value);
}

int labelFontHeight (int controlHeight)
{
    return std::max (8, controlHeight - 4);
}

// Types whose Parameter carries no configuration element of its own.
bool needsConfiguration (const juce::String& type)
{
    return type != "Group" && type != "ToggleButton";
}
} // namespace

//==============================================================================
struct PluginUI::ParameterSpec
{
    const juce::XmlElement& parameter;
    const juce::XmlElement* config = nullptr;

    juce::String id, label, type;
    juce::Colour labelColour;
    float labelSize = 15.0f;
    int x = 0, y = 0, width = 0, height = 0;
    double min = 0, max = 0, step = 0, defaultValue = 0;

    juce::String shadow;
    ShadowFields shadowFields;

    juce::Rectangle<int> bounds() const  { return { x, y, width, height }; }

    // Attributes of the configuration element, with their defaults when it has none.
    juce::String text (juce::StringRef name, const juce::String& fallback = {}) const
    {
        return config != nullptr ? textAttribute (*config, name, fallback) : fallback;
    }

    int integer (juce::StringRef name, int fallback = 0) const
    {
        return config != nullptr ? integerAttribute (*config, name, fallback) : fallback;
    }

    double real (juce::StringRef name, double fallback = 0.0) const
    {
        return config != nullptr ? realAttribute (*config, name, fallback) : fallback;
    }

    bool boolean (juce::StringRef name, bool fallback) const
    {
        return config != nullptr ? booleanAttribute (*config, name, fallback) : fallback;
    }

    juce::Colour colour (juce::StringRef name, juce::Colour fallback = {}) const
    {
        return config != nullptr ? colourAttribute (*config, name, fallback) : fallback;
    }

    bool has (juce::StringRef name) const
    {
        return text (name).isNotEmpty();
    }
};

//==============================================================================
void PluginUI::buildFromXml (const juce::String& layoutText)
{
    // A document type declaration never belongs in a layout, and the framework's reader
    // expands its entities recursively without a limit.
    if (layoutText.containsIgnoreCase ("<!DOCTYPE") || elementNestingDepth (layoutText) > maxNestingDepth)
        return;

    const auto product = juce::XmlDocument::parse (layoutText);

    if (product == nullptr || ! product->getTagName().equalsIgnoreCase ("Product"))
        return;

    productCode = textAttribute (*product, "Code");
    productName = textAttribute (*product, "Name");

    const auto layoutWidth = coordinateAttribute (*product, "Width");
    const auto layoutHeight = coordinateAttribute (*product, "Height");
    setSize (layoutWidth, layoutHeight);

    const auto* mainWindow = findChildIgnoringCase (*product, "MainWindow");

    if (mainWindow == nullptr)
        return;

    for (auto* panel : mainWindow->getChildIterator())
        if (panel->getTagName() == "Panel")
            buildPanel (*panel, layoutWidth, layoutHeight);

    if (panels.size() == 1)
        tabs->setTabBarDepth (0);
}

void PluginUI::buildPanel (const juce::XmlElement& panel, int layoutWidth, int layoutHeight)
{
    const bool isSettingsPage = textAttribute (panel, "SpecialFunction") == "AudioMidiSettings";

    if (isSettingsPage && ! runsStandalone())
        return;

    const auto id = textAttribute (panel, "ID");
    const auto name = textAttribute (panel, "Name");
    const auto colour = colourAttribute (panel, "Color");
    const auto background = textAttribute (panel, "Background");

    auto* page = panels.add (std::make_unique<juce::Component> (id));
    page->setDescription ("Panel: " + name);

    // The framework gives a nameless tab no button yet still counts the page, after which
    // tab indices and pages would no longer match.
    auto caption = name.isNotEmpty() ? name : id;

    if (caption.isEmpty())
        caption = "Page " + juce::String (panels.size());

    tabs->addTab (caption, colour, page, false);

    if (background.isNotEmpty())
    {
        const auto image = loadImage (background);

        if (image.isValid())
        {
            auto* imageComponent = backgroundImages.add (std::make_unique<juce::ImageComponent> (juce::String()));
            imageComponent->setBounds (0, 0, image.getWidth(), image.getHeight());
            imageComponent->setImage (image);
            page->addAndMakeVisible (imageComponent);
        }
    }

    if (isSettingsPage && ! buildSettingsPage (*page, panel, layoutWidth, layoutHeight))
        return;

    for (auto* parameter : panel.getChildIterator())
        if (parameter->getTagName() == "Parameter")
            buildParameter (*page, *parameter);
}

bool PluginUI::buildSettingsPage (juce::Component& page, const juce::XmlElement& panel,
                                  int layoutWidth, int layoutHeight)
{
    if (settingsComponent != nullptr)
        return false;

    settingsComponent = createDeviceSettingsComponent();

    if (settingsComponent == nullptr)
        return true;

    settingsComponent->setBounds (0, 0, layoutWidth - 20, 690);

    auto& settingsLookAndFeel = settingsComponent->getLookAndFeel();
    settingsLookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, colourAttribute (panel, "Color"));

    settingsViewport.setBounds (10, 10, layoutWidth - 20, layoutHeight - 20);
    settingsViewport.setViewedComponent (settingsComponent.get(), false);
    settingsViewport.setScrollBarsShown (false, false, true, false);
    settingsViewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    page.addAndMakeVisible (settingsViewport);

    if (textAttribute (panel, "ContentColor").isNotEmpty())
    {
        const auto content = colourAttribute (panel, "ContentColor");

        for (auto colourId : { (int) juce::ComboBox::backgroundColourId, (int) juce::ListBox::backgroundColourId,
                               (int) juce::PopupMenu::backgroundColourId, (int) juce::TextButton::buttonColourId })
            settingsLookAndFeel.setColour (colourId, content);
    }

    if (booleanAttribute (panel, "WithCloseButton", false))
    {
        auto* close = textButtons.add (std::make_unique<juce::TextButton> ("CLOSE"));
        page.addAndMakeVisible (close);
        close->setComponentID ("btn_CloseAudioMidiSettingsPanel");
        close->setName ("CLOSE");
        close->setBounds (10, 10, 80, 30);
        close->addListener (this);
        close->setColour (juce::TextButton::buttonColourId, juce::Colour());
    }

    return true;
}

//==============================================================================
void PluginUI::buildParameter (juce::Component& page, const juce::XmlElement& parameter)
{
    if (const auto* restriction = findChildIgnoringCase (parameter, "Restriction"))
        if (! platformAllows (textAttribute (*restriction, "ShowIf"), textAttribute (*restriction, "HideIf"),
                              platformText (runsStandalone())))
            return;

    ParameterSpec spec { parameter };
    spec.id = textAttribute (parameter, "ID");
    spec.label = textAttribute (parameter, "Label");
    spec.labelColour = colourAttribute (parameter, "LabelColor", juce::Colour (0xFFFFFFFF));
    spec.labelSize = toFloat (realAttribute (parameter, "LabelSize", 15.0));
    spec.type = textAttribute (parameter, "Type");
    spec.x = coordinateAttribute (parameter, "PosX");
    spec.y = coordinateAttribute (parameter, "PosY");
    spec.width = coordinateAttribute (parameter, "Width");
    spec.height = coordinateAttribute (parameter, "Height");

    if (spec.type == "Group")
    {
        buildGroup (page, spec);
        return;
    }

    spec.min = realAttribute (parameter, "Min");
    spec.max = realAttribute (parameter, "Max");
    spec.step = realAttribute (parameter, "Step");
    spec.defaultValue = realAttribute (parameter, "Default");
    spec.shadow = textAttribute (parameter, "Shadow");

    if (spec.shadow.isNotEmpty())
        spec.shadowFields = readShadow (spec.shadow);

    spec.config = findChildIgnoringCase (parameter, spec.type);

    // A type that reads a configuration element can't be set up sensibly without one.
    if (spec.config == nullptr && needsConfiguration (spec.type))
        return;

    buildControl (page, spec);
}

void PluginUI::buildControl (juce::Component& page, const ParameterSpec& spec)
{
    const auto& type = spec.type;

    if      (type == "Slider")        buildSlider (page, spec);
    else if (type == "ComboBox")      buildComboBox (page, spec);
    else if (type == "ToggleButton")  buildToggleButton (page, spec);
    else if (type == "RadioButton")   buildRadioButton (page, spec);
    else if (type == "TextButton")    buildTextButton (page, spec);
    else if (type == "Label")         buildLabel (page, spec);
    else if (type == "TextEditor")    buildTextEditor (page, spec);
    else if (type == "SquareButton")  buildSquareButton (page, spec);
    else if (type == "SingleImgButton") buildSingleImageButton (page, spec);
    else if (type == "CustomComboBox") buildCustomComboBox (page, spec);
    else if (type == "RockerSwitch")  buildRockerSwitch (page, spec);
    else if (type == "vuMeter")       buildBarMeter (page, spec);
    else if (type == "HtmlView")      buildHtmlView (page, spec);
}

//==============================================================================
template <typename ControlType>
ControlType& PluginUI::addControl (juce::OwnedArray<ControlType>& list, std::unique_ptr<ControlType> control,
                                   juce::Component& page, const ParameterSpec& spec, bool withName)
{
    auto& c = *list.add (std::move (control));
    page.addAndMakeVisible (c);
    c.setComponentID (spec.id);

    if (withName)
        c.setName (spec.label);

    c.setBounds (spec.bounds());
    return c;
}

void PluginUI::addCaption (juce::Component& page, juce::Component& control, const ParameterSpec& spec, bool above)
{
    auto* caption = labels.add (std::make_unique<juce::Label> (juce::String(), spec.label));
    caption->setComponentID ("label_for_" + spec.id);
    caption->setColour (juce::Label::textColourId, spec.labelColour);
    caption->setFont (juce::Font (spec.labelSize));
    page.addAndMakeVisible (caption);
    caption->attachToComponent (&control, ! above);
}

void PluginUI::addShadow (juce::Component& control, const ParameterSpec& spec, const juce::Path& outline)
{
    if (spec.shadow.isEmpty())
        return;

    const auto& f = spec.shadowFields;
    shadows.add (std::make_unique<ZelDropShadower> (&control, f.colour,
                                                    juce::jlimit (-maxShadowRadius, maxShadowRadius, f.radius),
                                                    juce::Point<int> (coordinate (f.offset.x), coordinate (f.offset.y)),
                                                    outline));
}

void PluginUI::setUpSlider (juce::Slider& slider, const ParameterSpec& spec, int dragDistance)
{
    slider.setDoubleClickReturnValue (true, spec.defaultValue);
    slider.setRange (spec.min, spec.max, spec.step);
    slider.setValue (spec.defaultValue, juce::dontSendNotification);
    slider.setMouseDragSensitivity (dragDistance);
}

void PluginUI::setUpLatch (juce::Button& button, const ParameterSpec& spec)
{
    button.addListener (this);
    button.setToggleState (spec.defaultValue > 0, juce::dontSendNotification);
}

//==============================================================================
void PluginUI::buildGroup (juce::Component& page, const ParameterSpec& spec)
{
    auto& group = *groups.add (std::make_unique<juce::GroupComponent> (spec.id, spec.label));
    page.addAndMakeVisible (group);
    group.setBounds (spec.bounds());
    group.setComponentID (spec.id);
    group.setColour (juce::GroupComponent::textColourId, spec.labelColour);
    group.setColour (juce::GroupComponent::outlineColourId, spec.labelColour.darker (0.8f));
}

void PluginUI::buildSlider (juce::Component& page, const ParameterSpec& spec)
{
    const auto orientation = spec.text ("Orientation");
    const auto showLabel = spec.text ("ShowLabel");
    const auto labelWidth = coordinate (spec.integer ("LabelWidth"));

    auto& slider = *sliders.add (std::make_unique<juce::Slider>());
    page.addAndMakeVisible (slider);

    slider.setSliderStyle (orientation == "IncDec"     ? juce::Slider::IncDecButtons
                         : orientation == "Vertical"   ? juce::Slider::LinearVertical
                                                       : juce::Slider::LinearHorizontal);
    slider.setComponentID (spec.id);
    slider.setName (spec.label);
    setUpSlider (slider, spec, std::max (128, std::max (spec.width, spec.height)));

    if (spec.step == 0.0)
        slider.setNumDecimalPlacesToDisplay (2);

    slider.addListener (this);

    slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xFFFFFFFF));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour());
    slider.setColour (juce::Slider::trackColourId, juce::Colour (0xFF555555));
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF555555));
    slider.setLookAndFeel (&ownLookAndFeel);

    if (orientation == "Vertical")
    {
        slider.setBounds (spec.bounds());
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, spec.width, 30);
        addCaption (page, slider, spec, true);
    }
    else
    {
        slider.setBounds (spec.x + labelWidth, spec.y, spec.width - labelWidth, spec.height);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, spec.height);
        addCaption (page, slider, spec, showLabel == "Top");
    }
}

void PluginUI::buildComboBox (juce::Component& page, const ParameterSpec& spec)
{
    auto& box = addControl (comboBoxes, std::make_unique<juce::ComboBox> (juce::String()), page, spec, true);
    box.setEditableText (spec.text ("Editable").containsIgnoreCase ("true"));
    box.setLookAndFeel (&ownLookAndFeel);
    box.addListener (this);

    for (auto* item : spec.config->getChildIterator())
    {
        const auto text = textAttribute (*item, "Text");
        const auto itemId = integerAttribute (*item, "ID");

        // The box can't show an item without text, and identifier 0 means "nothing selected".
        if (item->getTagName() == "Item" && text.isNotEmpty() && itemId != 0)
            box.addItem (text, itemId);
    }

    box.setSelectedId (truncateToInt (spec.defaultValue), juce::dontSendNotification);
    addCaption (page, box, spec, spec.text ("LabelPosition", "Top") == "Top");
}

void PluginUI::buildToggleButton (juce::Component& page, const ParameterSpec& spec)
{
    auto& button = addControl<juce::Button> (buttons, std::make_unique<juce::ToggleButton> (spec.label), page, spec, true);
    setUpLatch (button, spec);
}

void PluginUI::buildRadioButton (juce::Component& page, const ParameterSpec& spec)
{
    auto& button = *textButtons.add (std::make_unique<juce::TextButton> (spec.label));
    page.addAndMakeVisible (button);
    button.setRadioGroupId (spec.integer ("GroupID"));
    button.setClickingTogglesState (true);
    button.setComponentID (spec.id);
    button.setName (spec.label);
    button.setBounds (spec.bounds());
    setUpLatch (button, spec);

    const auto edge = spec.text ("Edge");
    button.setConnectedEdges ((edge.startsWithIgnoreCase ("Left") ? 0 : juce::Button::ConnectedOnLeft)
                              | (edge.startsWithIgnoreCase ("Right") ? 0 : juce::Button::ConnectedOnRight));

    if (spec.has ("OffColor"))
    {
        const auto off = spec.colour ("OffColor");
        button.setColour (juce::TextButton::buttonColourId, off);
        button.setColour (juce::TextButton::textColourOffId, off.contrasting (1.0f));
    }

    if (spec.has ("OnColor"))
    {
        const auto on = spec.colour ("OnColor");
        button.setColour (juce::TextButton::buttonOnColourId, on);
        button.setColour (juce::TextButton::textColourOnId, on.contrasting (1.0f));
    }
}

void PluginUI::buildTextButton (juce::Component& page, const ParameterSpec& spec)
{
    auto& button = addControl (textButtons, std::make_unique<juce::TextButton> (spec.label), page, spec, true);
    button.addListener (this);
    button.setColour (juce::TextButton::buttonColourId, spec.colour ("Color"));
    addShadow (button, spec, {});
}

void PluginUI::buildLabel (juce::Component& page, const ParameterSpec& spec)
{
    const auto text = textContent (spec.parameter);
    const auto id = spec.id.isNotEmpty() ? spec.id : "_unnamed_label_" + juce::String (labels.size());

    std::unique_ptr<juce::Label> label;

    if (spec.boolean ("Mouse", false))
    {
        auto clickable = std::make_unique<ClickableLabel> (id, text);
        clickable->onClick = [report = makeClickReport (id)] (const juce::MouseEvent&) { report(); };
        label = std::move (clickable);
    }
    else
    {
        label = std::make_unique<juce::Label> (id, text);
        label->setInterceptsMouseClicks (false, false);
    }

    label->setComponentID (id);
    auto& l = *labels.add (std::move (label));
    page.addAndMakeVisible (l);
    l.setBounds (spec.bounds());

    auto font = loadFont (spec.text ("FontFace"), (float) labelFontHeight (spec.height));
    const auto style = spec.text ("Style");

    if (style.isNotEmpty())
    {
        font.setBold (style.containsIgnoreCase ("Bold"));
        font.setItalic (style.containsIgnoreCase ("Italic"));
    }

    l.setFont (font);
    l.setColour (juce::Label::textColourId, spec.colour ("Color"));
    l.setColour (juce::Label::backgroundColourId, spec.colour ("BackgroundColor"));

    if (spec.text ("Justify").containsIgnoreCase ("Centered"))
        l.setJustificationType (juce::Justification::centred);
}

void PluginUI::buildTextEditor (juce::Component& page, const ParameterSpec& spec)
{
    const auto text = textContent (spec.parameter);

    auto& editor = *textEditors.add (std::make_unique<juce::TextEditor> (spec.id));
    page.addAndMakeVisible (editor);
    editor.setComponentID (spec.id);
    editor.setBounds (spec.bounds());

    const bool multiLine = spec.boolean ("Multiline", true);
    const bool readOnly = spec.boolean ("ReadOnly", false);

    editor.setMultiLine (multiLine);
    editor.setInputRestrictions (spec.integer ("MaxLength"), spec.text ("InputRestriction"));
    editor.setReturnKeyStartsNewLine (multiLine && ! readOnly);
    editor.setReadOnly (readOnly);

    if (! multiLine)
        editor.setIndents (4, 2);

    const auto background = spec.colour ("Color");
    editor.setColour (juce::TextEditor::backgroundColourId, background);
    editor.setColour (juce::TextEditor::textColourId, spec.has ("TextColor") ? spec.colour ("TextColor")
                                                                               : background.contrasting (1.0f));
    editor.setFont (juce::Font ((float) (0.8 * spec.height)));
    editor.setText (text, false);

    addShadow (editor, spec, {});

    if (spec.label.isNotEmpty())
        addCaption (page, editor, spec, spec.text ("LabelPosition", "Top") == "Top");
}

void PluginUI::buildSquareButton (juce::Component& page, const ParameterSpec& spec)
{
    const bool latch = spec.text ("ButtonType", "Latch") == "Latch";
    const auto textOff = spec.text ("TextOff");
    const auto textOn = spec.text ("TextOn");

    auto& button = addControl<juce::Button> (buttons, std::make_unique<ZelSquareButton2> (spec.label, latch ? 0 : 1),
                                             page, spec, false);
    auto& square = static_cast<ZelSquareButton2&> (button);

    square.setColour (juce::TextButton::buttonColourId, spec.colour ("Color"));
    square.setEnabled (! spec.boolean ("Disabled", false));

    if (spec.has ("ButtonImage"))
    {
        const auto icon = loadImage (spec.text ("ButtonImage"));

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

    if (spec.label.isNotEmpty() && textOn.isNotEmpty() && textOff.isNotEmpty())
        addCaption (page, square, spec, spec.text ("LabelPosition", "Top") == "Top");
}

void PluginUI::buildSingleImageButton (juce::Component& page, const ParameterSpec& spec)
{
    const auto image = loadImage (spec.text ("ButtonImage"));

    if (! image.isValid())
        return;

    auto& button = addControl (singleImageButtons,
                               std::make_unique<SingleFrameImgButton> (image, toFloat (spec.real ("Opacity", 1.0))),
                               page, spec, true);
    button.onClick = makeClickReport (spec.id);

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

    const std::pair<const char*, int> colours[] = {
        { "BackgroundColor",      juce::ComboBox::backgroundColourId },
        { "LabelBackgroundColor", juce::Label::backgroundColourId },
        { "TextColor",            juce::ComboBox::textColourId },
        { "OutlineColor",         juce::ComboBox::outlineColourId },
    };

    for (const auto& [attribute, colourId] : colours)
        if (spec.has (attribute))
            box.setColour (colourId, spec.colour (attribute));

    if (const auto itemWidth = spec.integer ("ItemWidth"); itemWidth > 0)
        box.setItemWidth (coordinate (itemWidth));

    if (const auto itemHeight = spec.integer ("ItemHeight"); itemHeight > 0)
        box.setItemHeight (coordinate (itemHeight));

    box.setForceOpenBelow (spec.boolean ("ForceOpenBelow", false));
    box.setFont (loadFont (spec.text ("FontFace"), (float) labelFontHeight (spec.height)));
    box.onChange = [this, id = spec.id, &box] { reportValue (id, (double) box.getSelectedId()); };

    for (auto* item : spec.config->getChildIterator())
        if (item->getTagName() == "Item")
            box.addItem (textAttribute (*item, "Text"), integerAttribute (*item, "ID"), juce::Colour());

    box.setSelectedId (truncateToInt (spec.defaultValue));

    addShadow (box, spec, {});

    if (spec.label.isNotEmpty())
        addCaption (page, box, spec, spec.text ("LabelPosition") == "Top");
}

void PluginUI::buildRockerSwitch (juce::Component& page, const ParameterSpec& spec)
{
    auto& button = addControl<juce::Button> (buttons, std::make_unique<ZelRockerSwitch> (spec.label), page, spec, true);
    auto& rocker = static_cast<ZelRockerSwitch&> (button);

    setUpLatch (rocker, spec);
    rocker.setCaptions (spec.text ("OffLabel", "OFF"), spec.text ("OnLabel", "ON"));
    rocker.setColours (spec.colour ("BackgroundColor", juce::Colour (0x00000000)),
                       spec.colour ("SwitchColor", juce::Colour (0xFFA0A0A0)),
                       spec.colour ("TextColor", juce::Colour (0xFF000000)));

    const auto style = spec.text ("Style", "Normal");
    rocker.setStyle (style == "Oval" ? 2 : style == "Rounded" ? 1 : 0);
    rocker.setFullSize (spec.boolean ("FullSize", false));

    addShadow (rocker, spec, rocker.getShadowPath());

    if (spec.label.isNotEmpty())
        addCaption (page, rocker, spec, spec.text ("LabelPosition", "Top") == "Top");
}

void PluginUI::buildBarMeter (juce::Component& page, const ParameterSpec& spec)
{
    auto& meter = addControl (barMeters, std::make_unique<ZelVuMeter2>(), page, spec, true);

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
    view.setLinkPopupEnabled (! mobileStyle);
    view.getTextEditor().setScrollbarsShown (scroll);
    view.setMobileStyle (mobileStyle);

    int size = 0;
    const auto* data = EmbeddedAssets::findResource (resourceKey (spec.text ("src")).toRawUTF8(), size);

    if (data == nullptr || size <= 0)
        return;

    // The asset is a zero-terminated text; stop at the first zero even if the count runs on.
    const auto length = (int) (std::find (data, data + size, '\0') - data);
    const auto html = juce::String::fromUTF8 (data, length);

    if (html.isEmpty())
        return;

    view.clearContent (false);
    view.setHtml (html);
    view.getTextEditor().moveCaretToTop (false);
}
