/*
 * Turns the layout text into pages and controls. buildFromXml() vets and parses the text,
 * buildPanel() makes a tab page for a Panel, and buildParameter() gathers a Parameter's attributes
 * into a ParameterSpec, which goes to buildGroup() or through the type table in buildControl() to
 * one build method. The spec and the XML it points into last only for the build, so a control must
 * copy whatever it needs later. Parameters left out are reported through skipParameter(), whereas
 * a refused text or panel ends silently.
 */
#include "PluginUIBuildSupport.h"

#include <cstring>
#include <limits>

using namespace LayoutSyntax;
using namespace LayoutBuild;

namespace
{
// Types whose Parameter carries no configuration element of its own.
bool needsConfiguration (const juce::String& type)
{
    // An unknown type answers true as well, so without an element of its own name it is skipped
    // here for that reason and never reaches the "unknown Type" report.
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

    // Malformed text gives nullptr. The root and MainWindow match in any case, but Panel and
    // Parameter below must be spelled exactly so.
    if (product == nullptr || ! product->getTagName().equalsIgnoreCase ("Product"))
        return;

    productCode = textAttribute (*product, "Code");
    productName = textAttribute (*product, "Name");

    const auto layoutWidth = coordinateAttribute (*product, "Width");
    const auto layoutHeight = coordinateAttribute (*product, "Height");
    setSize (layoutWidth, layoutHeight);

    const auto* mainWindow = findChildIgnoringCase (*product, "MainWindow");

    // The code, name and size are already taken over at this point, so a layout without a
    // MainWindow still sets them but has no pages.
    if (mainWindow == nullptr)
        return;

    for (auto* panel : mainWindow->getChildIterator())
        if (panel->getTagName() == "Panel")
            buildPanel (*panel, layoutWidth, layoutHeight);

    // Counts the pages built, not the Panel elements: a layout with one ordinary panel and a
    // settings panel that was left out also loses its tab bar.
    if (panels.size() == 1)
        tabs->setTabBarDepth (0);
}

void PluginUI::buildPanel (const juce::XmlElement& panel, int layoutWidth, int layoutHeight)
{
    const bool isSettingsPage = textAttribute (panel, "SpecialFunction") == "AudioMidiSettings";

    // Leaves before anything is added, so page indices have no gap: the panel after a left-out one
    // takes its index.
    if (isSettingsPage && ! runsStandalone())
        return;

    const auto id = textAttribute (panel, "ID");
    const auto name = textAttribute (panel, "Name");
    const auto colour = colourAttribute (panel, "Color");
    const auto background = textAttribute (panel, "Background");

    // Added before the caption is chosen, so panels.size() already counts this page and a first
    // panel without name and ID becomes "Page 1".
    auto* page = panels.add (std::make_unique<juce::Component> (id));
    page->setDescription ("Panel: " + name);

    // The framework gives a nameless tab no button yet still counts the page, after which
    // tab indices and pages would no longer match.
    auto caption = name.isNotEmpty() ? name : id;

    if (caption.isEmpty())
        caption = "Page " + juce::String (panels.size());

    // The false leaves ownership with panels; with true the tab component would delete the page a
    // second time.
    tabs->addTab (caption, colour, page, false);

    if (background.isNotEmpty())
    {
        const auto image = loadImage (background);

        if (image.isValid())
        {
            auto* imageComponent = backgroundImages.add (std::make_unique<juce::ImageComponent> (juce::String()));
            // Shown at the image's own size, not stretched to the page, and added before the
            // controls so that it lies behind them. A background that can't be loaded is left out
            // without a report.
            imageComponent->setBounds (0, 0, image.getWidth(), image.getHeight());
            imageComponent->setImage (image);
            page->addAndMakeVisible (imageComponent);
        }
    }

    // False means a second settings panel: its tab stays, but none of its parameters are built.
    if (isSettingsPage && ! buildSettingsPage (*page, panel, layoutWidth, layoutHeight))
        return;

    for (auto* parameter : panel.getChildIterator())
        if (parameter->getTagName() == "Parameter")
            buildParameter (*page, *parameter);
}

bool PluginUI::buildSettingsPage (juce::Component& page, const juce::XmlElement& panel,
                                  int layoutWidth, int layoutHeight)
{
    // There is one settings component and one viewport, and a component can have only one parent,
    // so the first settings panel keeps them.
    if (settingsComponent != nullptr)
        return false;

    settingsComponent = createDeviceSettingsComponent();

    // Without a device panel the page still counts as usable and its parameters are built, but it
    // gets no viewport, content colours or close button.
    if (settingsComponent == nullptr)
        return true;

    // The height is fixed and the viewport scrolls over it: with a layout 500 high, the viewport
    // shows 480 of the 690.
    settingsComponent->setBounds (0, 0, layoutWidth - 20, 690);

    // The component has no parent yet, so this is its own look-and-feel or else the application's
    // default; the colours set on it reach whatever else uses the same object.
    auto& settingsLookAndFeel = settingsComponent->getLookAndFeel();
    settingsLookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, colourAttribute (panel, "Color"));

    settingsViewport.setBounds (10, 10, layoutWidth - 20, layoutHeight - 20);
    // The false keeps ownership in settingsComponent. The viewport is declared after it and so is
    // destroyed first.
    settingsViewport.setViewedComponent (settingsComponent.get(), false);
    // Both bars are hidden, but the third argument still allows vertical scrolling, by wheel or,
    // with the drag mode below, by dragging with mouse or finger.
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
        // Added after the viewport, whose top left corner it shares, so that it lies on top and
        // receives the clicks.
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
    // Checked before anything else is read, so an excluded parameter creates nothing. Without a
    // Restriction element the parameter is built on every platform.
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

    // A group leaves before the value range and shadow are read; those fields keep their zero or
    // empty defaults.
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

    // The element is named after the type, so Type "ImgKnob" looks for <ImgKnob> in any case.
    // buildControl() compares exactly, though: "imgknob" finds its element here and is then
    // reported as unknown.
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

    // A new control type needs an entry here and, if it has no configuration element, a place in
    // needsConfiguration(). The names are what layouts write in Type, so changing one makes
    // existing layouts skip that control.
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
    // Called during the build, in layout order, when later parameters don't exist yet.
    if (onParameterSkipped != nullptr)
        onParameterSkipped (id, reason);
}

//==============================================================================
void PluginUI::buildGroup (juce::Component& page, const ParameterSpec& desc)
{
    // Only a frame with a title: the controls it surrounds are children of the page, not of the
    // group, so their positions count from the page's corner and a Restriction on the group
    // doesn't hide them.
    auto& group = *groups.add (std::make_unique<juce::GroupComponent> (desc.id, desc.label));
    page.addAndMakeVisible (group);
    group.setBounds (desc.bounds());
    group.setComponentID (desc.id);
    group.setColour (juce::GroupComponent::textColourId, desc.labelColour);
    // The framework divides each channel by 1 + 0.8, so a white label colour of 255 gives an
    // outline of about 141.
    group.setColour (juce::GroupComponent::outlineColourId, desc.labelColour.darker (0.8f));
}
