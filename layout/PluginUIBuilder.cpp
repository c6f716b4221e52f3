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
    {
        const auto showIf = textAttribute (*restriction, "ShowIf");
        const auto hideIf = textAttribute (*restriction, "HideIf");

        if (! platformAllows (showIf, hideIf, platformText (runsStandalone())))
        {
            skipParameter (textAttribute (parameter, "ID"),
                           "its Restriction (ShowIf \"" + showIf + "\", HideIf \"" + hideIf + "\") excludes it here");
            return;
        }
    }

    ParameterSpec desc { parameter };
    desc.id = textAttribute (parameter, "ID");
    desc.label = textAttribute (parameter, "Label");
    desc.labelColour = colourAttribute (parameter, "LabelColor", juce::Colour (0xFFFFFFFF));
    desc.labelSize = toFloat (realAttribute (parameter, "LabelSize", 15.0));
    desc.type = textAttribute (parameter, "Type");
    desc.x = coordinateAttribute (parameter, "PosX");
    desc.y = coordinateAttribute (parameter, "PosY");
    desc.width = coordinateAttribute (parameter, "Width");
    desc.height = coordinateAttribute (parameter, "Height");

    if (desc.type == "Group")
    {
        buildGroup (page, desc);
        return;
    }

    desc.min = realAttribute (parameter, "Min");
    desc.max = realAttribute (parameter, "Max");
    desc.step = realAttribute (parameter, "Step");
    desc.defaultValue = realAttribute (parameter, "Default");
    desc.shadow = textAttribute (parameter, "Shadow");

    if (desc.shadow.isNotEmpty())
        desc.shadowFields = readShadow (desc.shadow);

    desc.config = findChildIgnoringCase (parameter, desc.type);

    // A type that reads a configuration element can't be set up sensibly without one.
    if (desc.config == nullptr && needsConfiguration (desc.type))
    {
        skipParameter (desc.id, "Type \"" + desc.type + "\" has no <" + desc.type + "> configuration element");
        return;
    }

    buildControl (page, desc);
}

void PluginUI::buildControl (juce::Component& page, const ParameterSpec& desc)
{
    using Build = void (PluginUI::*) (juce::Component&, const ParameterSpec&);

    static const std::pair<const char*, Build> builders[] = {
        { "Slider", &PluginUI::buildSlider },
        { "ComboBox", &PluginUI::buildComboBox },
        { "ToggleButton", &PluginUI::buildToggleButton },
        { "RadioButton", &PluginUI::buildRadioButton },
        { "TextButton", &PluginUI::buildTextButton },
        { "Label", &PluginUI::buildLabel },
        { "TextEditor", &PluginUI::buildTextEditor },
        { "SquareButton", &PluginUI::buildSquareButton },
        { "SingleImgButton", &PluginUI::buildSingleImageButton },
        { "CustomComboBox", &PluginUI::buildCustomComboBox },
        { "RockerSwitch", &PluginUI::buildRockerSwitch },
        { "vuMeter", &PluginUI::buildBarMeter },
        { "HtmlView", &PluginUI::buildHtmlView },
        { "ImgKnob", &PluginUI::buildImageKnob },
        { "ImgButton", &PluginUI::buildImageButton },
        { "ImgSlider", &PluginUI::buildImageSlider },
        { "CustomSlider", &PluginUI::buildCustomSlider },
        { "CustomKnob", &PluginUI::buildCustomKnob },
        { "PadXY", &PluginUI::buildPadXY },
        { "NeedleVuMeter", &PluginUI::buildNeedleMeter },
        { "ImgAnimation", &PluginUI::buildAnimation },
        { "LED", &PluginUI::buildLed },
        { "Keyboard", &PluginUI::buildKeyboard },
        { "TableList", &PluginUI::buildTableList },
        { "ImgSlideSelector", &PluginUI::buildSlideSelector },
        { "TextField", &PluginUI::buildTextField },
        { "SlideMenu", &PluginUI::buildSlideMenu },
    };

    for (const auto& [type, build] : builders)
    {
        if (desc.type == type)
        {
            (this->*build) (page, desc);
            return;
        }
    }

    skipParameter (desc.id, "unknown Type \"" + desc.type + "\"");
}

void PluginUI::skipParameter (const juce::String& id, const juce::String& reason)
{
    if (onParameterSkipped != nullptr)
        onParameterSkipped (id, reason);
}

void PluginUI::setResourceFolder (const juce::File& folder)
{
    resourceFolder = folder;
    resourceFolderTypefaces.clear();
}

juce::File PluginUI::findInResourceFolder (const juce::String& fileName) const
{
    if (resourceFolder == juce::File() || fileName.isEmpty())
        return {};

    // The layout text decides the name; an absolute path or ".." must not reach beyond the folder.
    const auto file = resourceFolder.getChildFile (fileName);
    return file.isAChildOf (resourceFolder) && file.existsAsFile() ? file : juce::File();
}

juce::Image PluginUI::loadImage (const juce::String& fileName) const
{
    if (const auto file = findInResourceFolder (fileName); file != juce::File())
        return juce::ImageCache::getFromFile (file); // cached by path and time: decoded once

    return LayoutBuild::loadImage (fileName);
}

juce::Font PluginUI::loadFont (const juce::String& fileName, float height) const
{
    const auto file = findInResourceFolder (fileName);

    if (file == juce::File())
        return LayoutBuild::loadFont (fileName, height);

    auto& typeface = resourceFolderTypefaces[file.getFullPathName()];

    if (typeface == nullptr)
    {
        juce::MemoryBlock data;

        if (file.loadFileAsData (data) && data.getSize() > 0)
            typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }

    auto font = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    font.setHeight (height);
    return font;
}

juce::String PluginUI::loadText (const juce::String& fileName) const
{
    const auto file = findInResourceFolder (fileName);

    if (file == juce::File())
        return LayoutBuild::loadText (fileName);

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return {};

    const auto* bytes = static_cast<const char*> (data.getData());
    return LayoutBuild::textUpToZero (bytes, data.getSize());
}

//==============================================================================
void PluginUI::addCaption (juce::Component& page, juce::Component& control, const ParameterSpec& desc, bool above)
{
    auto* caption = labels.add (std::make_unique<juce::Label> (juce::String(), desc.label));
    caption->setComponentID ("label_for_" + desc.id);
    caption->setColour (juce::Label::textColourId, desc.labelColour);
    caption->setFont (juce::Font (desc.labelSize));
    page.addAndMakeVisible (caption);
    caption->attachToComponent (&control, ! above);
}

void PluginUI::addShadow (juce::Component& control, const ParameterSpec& desc, const juce::Path& outline)
{
    if (desc.shadow.isEmpty())
        return;

    const auto& f = desc.shadowFields;
    shadows.add (std::make_unique<ZelDropShadower> (&control, f.colour,
                                                    juce::jlimit (-maxShadowRadius, maxShadowRadius, f.radius),
                                                    juce::Point<int> (coordinate (f.offset.x), coordinate (f.offset.y)),
                                                    outline));
}

void PluginUI::setUpSlider (juce::Slider& slider, const ParameterSpec& desc, int dragDistance)
{
    slider.setDoubleClickReturnValue (true, desc.defaultValue);
    slider.setRange (desc.min, desc.max, desc.step);
    slider.setValue (desc.defaultValue, juce::dontSendNotification);
    slider.setMouseDragSensitivity (dragDistance);
}

void PluginUI::setUpLatch (juce::Button& button, const ParameterSpec& desc)
{
    button.addListener (this);
    button.setToggleState (desc.defaultValue > 0, juce::dontSendNotification);
}

//==============================================================================
void PluginUI::buildGroup (juce::Component& page, const ParameterSpec& desc)
{
    auto& group = *groups.add (std::make_unique<juce::GroupComponent> (desc.id, desc.label));
    page.addAndMakeVisible (group);
    group.setBounds (desc.bounds());
    group.setComponentID (desc.id);
    group.setColour (juce::GroupComponent::textColourId, desc.labelColour);
    group.setColour (juce::GroupComponent::outlineColourId, desc.labelColour.darker (0.8f));
}

void PluginUI::buildSlider (juce::Component& page, const ParameterSpec& desc)
{
    const auto orientation = desc.text ("Orientation");
    const auto showLabel = desc.text ("ShowLabel");
    const auto labelWidth = coordinate (desc.integer ("LabelWidth"));

    auto& slider = *sliders.add (std::make_unique<juce::Slider>());
    page.addAndMakeVisible (slider);

    slider.setSliderStyle (orientation == "IncDec"         ? juce::Slider::IncDecButtons
                               : orientation == "Vertical" ? juce::Slider::LinearVertical
                                                           : juce::Slider::LinearHorizontal);
    slider.setComponentID (desc.id);
    slider.setName (desc.label);
    setUpSlider (slider, desc, std::max (128, std::max (desc.width, desc.height)));

    if (desc.step == 0.0)
        slider.setNumDecimalPlacesToDisplay (2);

    slider.addListener (this);

    slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xFFFFFFFF));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour());
    slider.setColour (juce::Slider::trackColourId, juce::Colour (0xFF555555));
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF555555));
    slider.setLookAndFeel (&ownLookAndFeel);

    if (orientation == "Vertical")
    {
        slider.setBounds (desc.bounds());
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, desc.width, 30);
        addCaption (page, slider, desc, true);
    }
    else
    {
        slider.setBounds (desc.x + labelWidth, desc.y, desc.width - labelWidth, desc.height);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, desc.height);
        addCaption (page, slider, desc, showLabel == "Top");
    }
}

void PluginUI::buildComboBox (juce::Component& page, const ParameterSpec& desc)
{
    auto& box = addControl (comboBoxes, std::make_unique<juce::ComboBox> (juce::String()), page, desc, true);
    box.setEditableText (desc.text ("Editable").containsIgnoreCase ("true"));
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

    box.setSelectedId (truncateToInt (desc.defaultValue), juce::dontSendNotification);
    addCaption (page, box, desc, desc.text ("LabelPosition", "Top") == "Top");
}

void PluginUI::buildToggleButton (juce::Component& page, const ParameterSpec& desc)
{
    auto& button = addControl<juce::Button> (buttons, std::make_unique<juce::ToggleButton> (desc.label), page, desc, true);
    setUpLatch (button, desc);
}

void PluginUI::buildRadioButton (juce::Component& page, const ParameterSpec& desc)
{
    auto& button = *textButtons.add (std::make_unique<juce::TextButton> (desc.label));
    page.addAndMakeVisible (button);
    button.setRadioGroupId (desc.integer ("GroupID"));
    button.setClickingTogglesState (true);
    button.setComponentID (desc.id);
    button.setName (desc.label);
    button.setBounds (desc.bounds());
    setUpLatch (button, desc);

    const auto edge = desc.text ("Edge");
    button.setConnectedEdges ((edge.startsWithIgnoreCase ("Left") ? 0 : juce::Button::ConnectedOnLeft)
                              | (edge.startsWithIgnoreCase ("Right") ? 0 : juce::Button::ConnectedOnRight));

    if (desc.has ("OffColor"))
    {
        const auto off = desc.colour ("OffColor");
        button.setColour (juce::TextButton::buttonColourId, off);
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
    button.addListener (this);
    button.setColour (juce::TextButton::buttonColourId, desc.colour ("Color"));
    addShadow (button, desc, {});
}

void PluginUI::buildLabel (juce::Component& page, const ParameterSpec& desc)
{
    const auto text = textContent (desc.parameter);
    const auto id = desc.id.isNotEmpty() ? desc.id : "_unnamed_label_" + juce::String (labels.size());

    std::unique_ptr<juce::Label> label;

    if (desc.boolean ("Mouse", false))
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
    l.setBounds (desc.bounds());

    auto font = loadFont (desc.text ("FontFace"), (float) labelFontHeight (desc.height));
    const auto style = desc.text ("Style");

    if (style.isNotEmpty())
    {
        font.setBold (style.containsIgnoreCase ("Bold"));
        font.setItalic (style.containsIgnoreCase ("Italic"));
    }

    l.setFont (font);
    l.setColour (juce::Label::textColourId, desc.colour ("Color"));
    l.setColour (juce::Label::backgroundColourId, desc.colour ("BackgroundColor"));

    if (desc.text ("Justify").containsIgnoreCase ("Centered"))
        l.setJustificationType (juce::Justification::centred);
}

void PluginUI::buildTextEditor (juce::Component& page, const ParameterSpec& desc)
{
    const auto text = textContent (desc.parameter);

    auto& editor = *textEditors.add (std::make_unique<juce::TextEditor> (desc.id));
    page.addAndMakeVisible (editor);
    editor.setComponentID (desc.id);
    editor.setBounds (desc.bounds());

    const bool multiLine = desc.boolean ("Multiline", true);
    const bool readOnly = desc.boolean ("ReadOnly", false);

    editor.setMultiLine (multiLine);
    editor.setInputRestrictions (desc.integer ("MaxLength"), desc.text ("InputRestriction"));
    editor.setReturnKeyStartsNewLine (multiLine && ! readOnly);
    editor.setReadOnly (readOnly);

    if (! multiLine)
        editor.setIndents (4, 2);

    const auto background = desc.colour ("Color");
    editor.setColour (juce::TextEditor::backgroundColourId, background);
    editor.setColour (juce::TextEditor::textColourId, desc.has ("TextColor") ? desc.colour ("TextColor") : background.contrasting (1.0f));
    editor.setFont (juce::Font ((float) (0.8 * desc.height)));
    editor.setText (text, false);

    addShadow (editor, desc, {});

    if (desc.label.isNotEmpty())
        addCaption (page, editor, desc, desc.text ("LabelPosition", "Top") == "Top");
}
