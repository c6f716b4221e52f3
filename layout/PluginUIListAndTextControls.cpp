/*
 * Builds the piano keyboard, tables, menus, slide selectors and text views of a layout. Tables and
 * menus are filled from child elements of the parameter's XML through forEachChild, which caps how
 * many are used. Sizes and counts taken from the layout are mostly clamped before a component sees
 * them. User input comes back by different routes: keyboards through the shared keyboardState,
 * slide selectors through reportValue, and clickable labels through a click report.
 */
#include "PluginUIBuildSupport.h"

#include "controls/MidiKeyboardWithOverlays.h"
#include "controls/ZelImageSlideSelector.h"
#include "controls/ZelSlideMenu.h"
#include "controls/ZelTableList.h"
#include "textviews/TextFieldWithLabel.h"
#include "textviews/ZelHtmlTextEdit.h"

using namespace LayoutSyntax;
using namespace LayoutBuild;

namespace
{
// Taller than any screen; a row or title font this high is already useless.
constexpr int maxRowHeight = 4096;

// Each column, menu item and frame costs memory or a component; a layout never needs more.
constexpr int maxTableColumns = 1024;
// At the limit, 1024 columns of 65536 pixels make 67,108,864, far below the int maximum of
// 2,147,483,647. Raising either limit has to keep that product in range.
constexpr int maxColumnWidth = 1 << 16; // so that all columns together still fit an int
constexpr int maxMenuItems = 1024;
constexpr int maxSlideFrames = 4096;

constexpr int maxAnimationMs = 60000;
// MIDI has 128 note numbers, so there is nothing more to show.
constexpr int maxVisibleNotes = 128;

// Calls action for the matching direct children in document order, up to limit of them. The calls
// finish before this returns, so a lambda may capture the caller's locals by reference.
template <typename Action>
void forEachChild (const juce::XmlElement& config, juce::StringRef tag, int limit, Action&& action)
{
    int count = 0;

    // The tag is tested first so that only matching children are counted. With a limit of 2 and
    // the children Column, Item, Column, Column, the first and third are used and the last is
    // ignored.
    for (auto* child : config.getChildIterator())
        if (child->getTagName() == tag && count++ < limit)
            action (*child);
}
} // namespace

//==============================================================================
void PluginUI::buildKeyboard (juce::Component& page, const ParameterSpec& desc)
{
    // Keyboards built here refer to the one keyboardState, so they share the notes being held, and
    // the state must outlive them.
    auto& keyboard = *keyboards.add (std::make_unique<MidiKeyboardWithOverlays> (
        keyboardState, juce::KeyboardComponentBase::horizontalKeyboard));
    // JUCE ignores a listener that is already registered, so a second keyboard doesn't double the
    // callbacks.
    keyboardState.addListener (this);
    page.addAndMakeVisible (keyboard);
    keyboard.setComponentID (desc.id);
    keyboard.setBounds (desc.bounds());

    const auto startNote = juce::jlimit (0, 127, desc.integer ("StartNote"));
    // Using startNote as the lower bound prevents an inverted range: a start of 60 with an end of
    // 40 gives the single note 60.
    const auto endNote = juce::jlimit (startNote, 127, desc.integer ("EndNote"));
    keyboard.setAvailableRange (startNote, endNote);
    keyboard.setScrollButtonsVisible (desc.boolean ("Scroll", false));

    const auto white = desc.colour ("WhiteColor");
    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, white);
    // White with zero alpha, so hovering over a key leaves no mark.
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::Colour (0x00FFFFFF));
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, white.darker (0.4f));
    keyboard.setColour (juce::KeyboardComponentBase::upDownButtonBackgroundColourId, white.darker (0.4f).withAlpha (0.75f));

    const auto channel = juce::jlimit (1, 16, desc.integer ("Channel"));
    keyboard.setMidiChannel (channel);
    // The display mask has one bit per channel, with channel 1 at bit 0; channel 10 gives 1 << 9,
    // or 512. Without this call the keyboard would also light up for notes on other channels.
    keyboard.setMidiChannelsToDisplay (1 << (channel - 1));

    const auto visibleNotes = juce::jlimit (1, maxVisibleNotes, desc.integer ("VisibleNotes", 15));
    // JUCE takes the width of a white key, so VisibleNotes counts white keys. A width of 600 with
    // 15 notes gives keys of 40 pixels and scroll buttons of 20. The lower limits of 1 keep both
    // usable when the control has no width.
    const auto keyWidth = std::max (1.0f, (float) desc.width / (float) visibleNotes);
    keyboard.setKeyWidth (keyWidth);
    keyboard.setScrollButtonWidth (std::max (1, (int) (keyWidth * 0.5f)));
    // Draws the black keys as long as the white ones.
    keyboard.setBlackNoteLengthProportion (1.0f);
    // Opens at middle C; JUCE moves this to the nearest end of the available range if 60 lies
    // outside it.
    keyboard.setLowestVisibleKey (60);
}

void PluginUI::buildTableList (juce::Component& page, const ParameterSpec& desc)
{
    auto& table = *tableLists.add (std::make_unique<ZelTableList>());
    table.setComponentID (desc.id);
    page.addAndMakeVisible (table);
    table.setBounds (desc.bounds());

    table.setHeaderHeight (juce::jlimit (0, maxRowHeight, desc.integer ("HeaderHeight")));
    table.setRowHeight (juce::jlimit (0, maxRowHeight, desc.integer ("RowHeight")));

    const auto selection = desc.text ("AllowSelection");
    // Selection is off (0) unless the layout asks for "Single" (1) or "Multi" (2), in upper or
    // lower case.
    table.setSelectionMode (selection.equalsIgnoreCase ("Single") ? 1 : selection.equalsIgnoreCase ("Multi") ? 2
                                                                                                             : 0);
    table.setMobileStyle (desc.boolean ("MobileStyle", false));
    table.getTable().setColour (juce::ListBox::backgroundColourId, desc.colour ("BackgroundColor", juce::Colour (0xFF000000)));
    table.setTableReadOnly (desc.boolean ("ReadOnly", false));

    // Columns appear in the order of the XML, each at least one pixel wide. ReadOnly exists both
    // for the whole table and for a single column.
    forEachChild (*desc.config, "Column", maxTableColumns, [&table] (const juce::XmlElement& column) {
        table.addColumn (textAttribute (column, "Title"),
                         juce::jlimit (1, maxColumnWidth, integerAttribute (column, "Width")),
                         booleanAttribute (column, "Sortable", false),
                         textAttribute (column, "ToolTip"),
                         booleanAttribute (column, "ReadOnly", false));
    });
}

void PluginUI::buildSlideSelector (juce::Component& page, const ParameterSpec& desc)
{
    // The selector and the callback below must use the same clamped count, or the reported value
    // would no longer span 0 to 1.
    const auto frames = juce::jlimit (1, maxSlideFrames, desc.integer ("Frames"));
    auto& selector = addControl (slideSelectors,
                                 std::make_unique<ZelImageSlideSelector> (loadImage (desc.text ("SlideImage")), frames),
                                 page, desc, true);

    // One frame has nowhere to move to, and its index 0 is the only value it can have.
    selector.onFrameChanged = [this, id = desc.id, frames] (int index) {
        // Scales the frame index to 0 to 1: with 5 frames, index 2 reports 2 / 4 = 0.5 and index 4
        // reports 1.
        reportValue (id, frames > 1 ? (double) index / (double) (frames - 1) : 0.0);
    };

    if (! desc.boolean ("Mouse", true))
        selector.setInterceptsMouseClicks (false, false);

    // ArrowColor takes effect only together with ShowArrows.
    if (desc.boolean ("ShowArrows", false))
        selector.setArrowColour (desc.colour ("ArrowColor"));
}

void PluginUI::buildTextField (juce::Component& page, const ParameterSpec& desc)
{
    const auto labelWidth = juce::jlimit (0, maxCoordinate, desc.integer ("LabelWidth"));

    auto& field = *textFields.add (std::make_unique<TextFieldWithLabel> (desc.id, desc.label, juce::String(), labelWidth,
                                                                         std::max (0, desc.width), std::max (0, desc.height)));
    page.addAndMakeVisible (field);
    field.setComponentID (desc.id);
    // The constructor already received the size, so only the position is left to set.
    field.setTopLeftPosition (desc.x, desc.y);
}

void PluginUI::buildSlideMenu (juce::Component& page, const ParameterSpec& desc)
{
    auto& menu = *slideMenus.add (std::make_unique<ZelSlideMenu> (page.getWidth(), page.getHeight(), desc.label));
    page.addAndMakeVisible (menu);
    menu.setComponentID (desc.id);
    menu.setName (desc.label);
    // The menu component covers the whole plugin window, not the rectangle from the layout. The
    // layout's width and height go to setPanelSize below, and its x and y aren't used here.
    menu.setBounds (0, 0, getWidth(), getHeight());

    menu.setMenuColour (desc.colour ("Color"));
    menu.setItemMetrics (juce::jlimit (0, maxRowHeight, desc.integer ("ItemHeight", 30)), desc.integer ("ItemSpacing"));
    menu.setAnimationTime (juce::jlimit (0, maxAnimationMs, desc.integer ("AnimationTime", 250)));
    menu.setPanelSize (desc.width, desc.height);

    forEachChild (*desc.config, "Item", maxMenuItems, [&menu] (const juce::XmlElement& item) {
        menu.addItem (textAttribute (item, "Text"), integerAttribute (item, "ID"), textAttribute (item, "Shortcut"));
    });
}

void PluginUI::buildHtmlView (juce::Component& page, const ParameterSpec& desc)
{
    auto& view = *htmlViews.add (std::make_unique<ZelHtmlTextEdit>());
    page.addAndMakeVisible (view);
    view.setComponentID (desc.id);
    view.setBounds (desc.bounds());

    const bool mobileStyle = desc.boolean ("MobileStyle", false);
    const bool scroll = desc.boolean ("Scroll", true);

    view.setBackgroundColour (desc.colour ("Color", juce::Colour (0xFF000000)));
    view.setLinkPopupEnabled (! mobileStyle);
    view.getTextEditor().setScrollbarsShown (scroll);
    view.setMobileStyle (mobileStyle);

    const auto html = loadText (desc.text ("src"));

    // With no text to show, the view stays on the page, already styled but without content.
    if (html.isEmpty())
        return;

    view.clearContent (false);
    view.setHtml (html);
    // Moves the caret back so that a long text opens at its beginning.
    view.getTextEditor().moveCaretToTop (false);
}

//==============================================================================
void PluginUI::buildLabel (juce::Component& page, const ParameterSpec& desc)
{
    const auto text = textContent (desc.parameter);
    // A label without an ID is named after the number of labels so far, captions included: with
    // three in the array it becomes "_unnamed_label_3". The names stay distinct as long as labels
    // only grows.
    const auto id = desc.id.isNotEmpty() ? desc.id : "_unnamed_label_" + juce::String (labels.size());

    std::unique_ptr<juce::Label> label;

    if (desc.boolean ("Mouse", false))
    {
        auto clickable = std::make_unique<ClickableLabel> (id, text);
        // The report holds the ID, so it works after this call has returned; the mouse event
        // itself isn't needed.
        clickable->onClick = [report = makeClickReport (id)] (const juce::MouseEvent&) { report(); };
        label = std::move (clickable);
    }
    else
    {
        label = std::make_unique<juce::Label> (id, text);
        // Plain labels let clicks through, so one placed over a control doesn't block it.
        label->setInterceptsMouseClicks (false, false);
    }

    label->setComponentID (id);
    // The array takes ownership here and label is empty from now on, so the rest works through the
    // reference.
    auto& l = *labels.add (std::move (label));
    page.addAndMakeVisible (l);
    l.setBounds (desc.bounds());

    auto font = loadFont (desc.text ("FontFace"), (float) labelFontHeight (desc.height));
    const auto style = desc.text ("Style");

    // Without a Style the loaded font keeps its own weight and slant. With one, both are set, so
    // "Italic" also turns bold off.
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
    // In JUCE a maximum length of 0 means no limit, and an empty character set allows every
    // character.
    editor.setInputRestrictions (desc.integer ("MaxLength"), desc.text ("InputRestriction"));
    editor.setReturnKeyStartsNewLine (multiLine && ! readOnly);
    editor.setReadOnly (readOnly);

    if (! multiLine)
        editor.setIndents (4, 2);

    const auto background = desc.colour ("Color");
    editor.setColour (juce::TextEditor::backgroundColourId, background);
    // Without a TextColor the text turns black on a light background and white on a dark one.
    editor.setColour (juce::TextEditor::textColourId, desc.has ("TextColor") ? desc.colour ("TextColor") : background.contrasting (1.0f));
    // The font takes 80 percent of the control's height, so a field 30 pixels high gets a 24 pixel
    // font.
    editor.setFont (juce::Font ((float) (0.8 * desc.height)));
    // Comes after the font and colours because JUCE applies those to text inserted later, not to
    // text already there. Passing false keeps the initial text from being announced as a change.
    editor.setText (text, false);

    addShadow (editor, desc, {});

    if (desc.label.isNotEmpty())
        addCaption (page, editor, desc, desc.text ("LabelPosition", "Top") == "Top");
}
