#include "PluginUIBuildSupport.h"

#include "controls/ZelDropShadower.h"

#include <cstring>
#include <limits>

using namespace LayoutSyntax;
using namespace LayoutBuild;

namespace
{
// Types whose Parameter carries no configuration element of its own.
bool needsConfiguration (const juce::String& type)
{
    return type != "Group" && type != "ToggleButton";
}
} // namespace

//==============================================================================
void PluginUI::buildFromXml (const juce::String& layoutText)
{
    // A String made from raw bytes may hold broken UTF-8, and stepping through that runs past
    // the end of the text; nothing below may look at such a text.
    // (The byte count comes from a plain byte scan: the String's own counts step by character.)
    const auto* bytes = layoutText.toRawUTF8();

    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) std::min (std::strlen (bytes), (size_t) std::numeric_limits<int>::max())))
        return;

    // A document type declaration never belongs in a layout, and the framework's reader
    // expands its entities recursively without a limit; see also hasProcessingInstruction.
    if (layoutText.containsIgnoreCase ("<!DOCTYPE") || hasProcessingInstruction (layoutText)
         || elementNestingDepth (layoutText) > maxNestingDepth)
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
