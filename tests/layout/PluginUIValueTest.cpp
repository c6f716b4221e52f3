/*
 * Follows values between the interface and its owner: user actions come out through callbacks, and
 * pushed values go in through `setValueById` without coming back as reports. The `PluginUIValues`
 * fixture builds one page and records the reports in `log`, while the page tests make their own
 * interface. Further tests cover note messages, tab changes, resizing and default colours. The
 * last group sends pointer moves through the window's peer, which exists only while the interface
 * is on the desktop, and pumps messages until the polling stops.
 */
#include "LayoutTestSupport.h"
#include "support/MessagePump.h"
#include "support/SyntheticMouse.h"

#include "controls/DesktopPointerPoll.h"

using namespace LayoutTest;

namespace
{
//==============================================================================
class PluginUIValues : public ::testing::Test
{
protected:
    // The assertion leaves only this method. A test would carry on after a failed build, and
    // `control` would then have no proper page to search.
    void build (const juce::String& parameters)
    {
        ui.buildFromXml (onePage (parameters));
        ASSERT_EQ (ui.getNumPages(), 1);
    }

    // Finds the control with this identifier; `index` counts through the children that share it,
    // whatever their type. A control of another type throws, because a reference can't be null,
    // and the framework reports the exception as a failed test.
    template <typename ComponentType>
    ComponentType& control (const juce::String& id, int index = 0)
    {
        auto matches = childrenWithId (*ui.getPage (0), id);
        auto* c = dynamic_cast<ComponentType*> (matches[index]);

        if (c == nullptr)
            throw std::runtime_error ("no control " + id.toStdString());

        return *c;
    }

    Reports idsAndValues() const { return log.idsAndValues(); }

    // A pointer move as the window system delivers it.
    static void movePointer (juce::ComponentPeer& peer, juce::Point<float> at)
    {
        // Moves the shared clock of the synthetic events on by 10, so this move is later than the
        // one before it.
        const auto time = SyntheticMouse::lastEventTime() += 10;
        // The empty modifiers mean that no button is held, which makes this a plain move and not a
        // drag.
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {},
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, time);
    }

    // `log` is built from `ui`, and members are made in the order they are declared, so `ui` has
    // to stay first.
    TestUI ui;
    ReportLog log { ui };
};

//==============================================================================
TEST_F (PluginUIValues, ToggleAndTextButtonsReportTheirStateAfterEachClick)
{
    build ("<Parameter ID=\"toggle\" Type=\"ToggleButton\" Label=\"Loop\" Width=\"80\" Height=\"20\" Default=\"1\"/>"
           "<Parameter ID=\"text\" Type=\"TextButton\" Label=\"Go\" Width=\"80\" Height=\"20\"><TextButton Color=\"0xFF112233\"/></Parameter>");

    auto& toggle = control<juce::ToggleButton> ("toggle");
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (toggle.getButtonText(), "Loop");

    auto& text = control<juce::TextButton> ("text");
    EXPECT_EQ (text.findColour (juce::TextButton::buttonColourId).getARGB(), 0xFF112233u);

    // The toggle starts switched on by its default of 1, so two clicks report 0 and then 1. The
    // text button holds no state and reports 0 both times.
    click (toggle);
    click (toggle);
    click (text);
    click (text);

    EXPECT_EQ (idsAndValues(), (Reports { { "toggle", 0.0 }, { "toggle", 1.0 }, { "text", 0.0 }, { "text", 0.0 } }));
    EXPECT_EQ (log.reports[0].code, "TL");
}

TEST_F (PluginUIValues, RadioButtonsReportTheButtonTurnedOnAndTheOneTurnedOff)
{
    build ("<Parameter ID=\"a\" Type=\"RadioButton\" Label=\"A\" Width=\"40\" Height=\"20\" Default=\"1\">"
           "<RadioButton GroupID=\"7\" Edge=\"left\" OnColor=\"0xFFFFFFFF\" OffColor=\"0xFF000000\"/></Parameter>"
           "<Parameter ID=\"b\" Type=\"RadioButton\" Label=\"B\" PosX=\"40\" Width=\"40\" Height=\"20\"><RadioButton GroupID=\"7\"/></Parameter>"
           "<Parameter ID=\"c\" Type=\"RadioButton\" Label=\"C\" PosX=\"80\" Width=\"40\" Height=\"20\"><RadioButton GroupID=\"7\" Edge=\"RIGHT\"/></Parameter>");

    auto& a = control<juce::TextButton> ("a");
    auto& b = control<juce::TextButton> ("b");
    auto& c = control<juce::TextButton> ("c");

    const auto edges = [] (const juce::Button& button) {
        return std::make_pair (button.isConnectedOnLeft(), button.isConnectedOnRight());
    };

    // A button is joined to its neighbours on both sides unless Edge names the side where the row
    // ends. "left" leaves the left side open, and "RIGHT" shows that case does not matter.
    EXPECT_EQ (edges (a), std::make_pair (false, true));
    EXPECT_EQ (edges (b), std::make_pair (true, true));
    EXPECT_EQ (edges (c), std::make_pair (true, false));
    // OnColor and OffColor colour the button itself, and the text takes a contrasting colour:
    // black on white when on, white on black when off.
    EXPECT_EQ (a.findColour (juce::TextButton::textColourOnId).getARGB(), 0xFF000000u);
    EXPECT_EQ (a.findColour (juce::TextButton::textColourOffId).getARGB(), 0xFFFFFFFFu);

    click (b);

    EXPECT_FALSE (a.getToggleState());
    EXPECT_TRUE (b.getToggleState());
    auto reports = idsAndValues();
    // One click reports two buttons. Sorting keeps the test from depending on which of them comes
    // first.
    std::sort (reports.begin(), reports.end());
    EXPECT_EQ (reports, (Reports { { "a", 0.0 }, { "b", 1.0 } }));

    log.reports.clear();
    // The group still works for a pushed value: c turns on and b turns off. Neither change may be
    // reported, not even the one that b did not receive directly.
    ui.setValueById ("c", 1.0);
    EXPECT_TRUE (c.getToggleState());
    EXPECT_FALSE (b.getToggleState());
    EXPECT_TRUE (log.reports.empty());
}

TEST_F (PluginUIValues, SlidersAndComboBoxesReportUserChangesButNotPushedValues)
{
    build ("<Parameter ID=\"s\" Type=\"Slider\" Width=\"200\" Height=\"30\" Min=\"0\" Max=\"10\" Step=\"1\"><Slider/></Parameter>"
           "<Parameter ID=\"c\" Type=\"ComboBox\" Width=\"100\" Height=\"30\" Default=\"2.9\"><ComboBox>"
           "<Item ID=\"1\" Text=\"24\"/><Item ID=\"2\" Text=\"25\"/><Item ID=\"3\" Text=\"30\"/><Item Text=\"none\"/></ComboBox></Parameter>");

    auto& slider = control<juce::Slider> ("s");
    auto& box = control<juce::ComboBox> ("c");
    // A value is cut to a whole identifier and not rounded: 2.9 selects item 2 here, and 3.7
    // selects item 3 below.
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_EQ (box.getText(), "25");
    // The fourth item has no identifier and is left out.
    EXPECT_EQ (box.getNumItems(), 3);

    ui.setValueById ("s", 4.0);
    // Beyond the maximum of 10, so the slider stops there.
    ui.setValueById ("s", 99.0);
    ui.setValueById ("c", 3.7);
    EXPECT_EQ (slider.getValue(), 10.0);
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_TRUE (log.reports.empty());

    // Stands in for a change made by the user. The synchronous notification calls the listeners
    // before returning, so the log can be checked without pumping messages.
    slider.setValue (6.0, juce::sendNotificationSync);
    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (idsAndValues(), (Reports { { "s", 6.0 }, { "c", 1.0 } }));
}

TEST_F (PluginUIValues, PushedValuesReachEveryControlWithTheIdentifier)
{
    build ("<Parameter ID=\"x\" Type=\"Slider\" Width=\"200\" Height=\"30\" Max=\"1\"><Slider/></Parameter>"
           "<Parameter ID=\"x\" Type=\"ToggleButton\" Width=\"50\" Height=\"20\"/>"
           "<Parameter ID=\"x\" Type=\"Slider\" Width=\"200\" Height=\"30\" Max=\"1\"><Slider/></Parameter>"
           "<Parameter ID=\"X\" Type=\"ToggleButton\" Width=\"50\" Height=\"20\"/>"
           "<Parameter ID=\"x\" Type=\"Label\" Width=\"50\" Height=\"20\"><Label/>text</Parameter>");

    // One value goes to all the controls named "x", each taking it in its own way: the sliders
    // show 0.75, the toggle turns on and the label keeps its text. "X" is a different identifier.
    ui.setValueById ("x", 0.75);

    EXPECT_EQ (control<juce::Slider> ("x", 0).getValue(), 0.75);
    EXPECT_TRUE (control<juce::ToggleButton> ("x", 1).getToggleState());
    EXPECT_EQ (control<juce::Slider> ("x", 2).getValue(), 0.75);
    EXPECT_FALSE (control<juce::ToggleButton> ("X").getToggleState());
    // The index is 3 because "X" does not count among the matches.
    EXPECT_EQ (control<juce::Label> ("x", 3).getText(), "text");
    EXPECT_TRUE (log.reports.empty());

    ui.setValueById ("x", 0.0);
    EXPECT_FALSE (control<juce::ToggleButton> ("x", 1).getToggleState());
    // An unknown identifier and a NaN must both pass without a report.
    ui.setValueById ("nothing", 1.0);
    ui.setValueById ("x", std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE (log.reports.empty());
}

TEST_F (PluginUIValues, LookupsReturnTheFirstMatchOfTheirOwnKind)
{
    build ("<Parameter ID=\"dup\" Type=\"Label\" Width=\"50\" Height=\"20\"><Label/>first</Parameter>"
           "<Parameter ID=\"dup\" Type=\"Label\" Width=\"50\" Height=\"20\"><Label/>second</Parameter>"
           "<Parameter ID=\"ed\" Type=\"TextEditor\" Label=\"Name\" Width=\"50\" Height=\"20\"><TextEditor/></Parameter>");

    ASSERT_NE (ui.findLabel ("dup"), nullptr);
    EXPECT_EQ (ui.findLabel ("dup")->getText(), "first");
    // Identifiers are compared with their case, and a lookup ignores controls of another kind even
    // when the identifier fits.
    EXPECT_EQ (ui.findLabel ("DUP"), nullptr);
    EXPECT_EQ (ui.findLabel ("ed"), nullptr);
    EXPECT_EQ (ui.findTextEditor ("dup"), nullptr);
    EXPECT_NE (ui.findTextEditor ("ed"), nullptr);
    // A text editor's caption becomes a label of its own, named with "label_for_" before the
    // editor's identifier.
    ASSERT_NE (ui.findLabel ("label_for_ed"), nullptr);
    EXPECT_EQ (ui.findLabel ("label_for_ed")->getText(), "Name");
}

TEST_F (PluginUIValues, EmptyCallbacksAreSkipped)
{
    build ("<Parameter ID=\"t\" Type=\"ToggleButton\" Width=\"50\" Height=\"20\"/>"
           "<Parameter ID=\"l\" Type=\"Label\" Width=\"50\" Height=\"20\"><Label Mouse=\"1\"/></Parameter>");

    // An empty `std::function` throws when called, so the interface has to check it before each
    // report.
    ui.onValueChanged = nullptr;
    click (control<juce::ToggleButton> ("t"));
    click (control<juce::Label> ("l"));
    // No MIDI callback is set in this test, so the note must be dropped quietly. The null source
    // also means that the handler can't read anything from it.
    ui.handleNoteOn (nullptr, 1, 60, 1.0f);

    EXPECT_TRUE (control<juce::ToggleButton> ("t").getToggleState());
}

//==============================================================================
struct NoteCase
{
    bool on;
    int channel, note;
    float velocity;
    // The complete expected message: status, note and velocity.
    juce::uint8 bytes[3];
};
// The low half of the status byte is the channel minus 1, so note-on for channel 16 is 0x9F and
// note-off for channel 10 is 0x89. Velocity is multiplied by 127 and cut down: 0.5 gives 63.5 and
// then 63, 0.25 gives 31.75 and then 31. A note-on with velocity 0 stays a note-on.
const NoteCase noteCases[] = {
    { true, 1, 60, 1.0f, { 0x90, 60, 127 } },
    { true, 1, 60, 0.5f, { 0x90, 60, 63 } },
    { true, 16, 127, 0.0f, { 0x9F, 127, 0 } },
    { false, 10, 36, 0.25f, { 0x89, 36, 31 } },
};

TEST_F (PluginUIValues, KeyboardNotesBecomeMidiMessages)
{
    std::vector<juce::MidiMessage> messages;
    ui.onMidiMessage = [&messages] (const juce::MidiMessage& m) { messages.push_back (m); };

    for (const auto& c : noteCases)
    {
        messages.clear();

        if (c.on)
            ui.handleNoteOn (nullptr, c.channel, c.note, c.velocity);
        else
            ui.handleNoteOff (nullptr, c.channel, c.note, c.velocity);

        ASSERT_EQ (messages.size(), 1u);
        // The length is checked first because the comparison below reads three bytes through a raw
        // pointer.
        ASSERT_EQ (messages[0].getRawDataSize(), 3);
        EXPECT_EQ (std::vector<juce::uint8> (messages[0].getRawData(), messages[0].getRawData() + 3),
                   std::vector<juce::uint8> (c.bytes, c.bytes + 3))
            << "note " << c.note;
        EXPECT_EQ (messages[0].getTimeStamp(), 0.0);
    }
}

//==============================================================================
TEST (PluginUIPages, ChangingTheTabReportsThePageIndex)
{
    TestUI ui;
    std::vector<int> pages;
    ui.onPageChanged = [&pages] (int index) { pages.push_back (index); };
    ui.buildFromXml (product (panel ({}, "ID=\"a\" Name=\"A\"") + panel ({}, "ID=\"b\" Name=\"B\"")
                              + panel ({}, "ID=\"c\" Name=\"C\"")));

    // Drops whatever page changes the build itself reported, leaving only those made below.
    pages.clear();
    // The first change comes from a click on the tab and the other two from code. All three must
    // be reported alike.
    click (*ui.tabs->getTabbedButtonBar().getTabButton (1));
    ui.tabs->setCurrentTabIndex (2);
    ui.tabs->setCurrentTabIndex (0);

    EXPECT_EQ (pages, (std::vector<int> { 1, 2, 0 }));
    EXPECT_TRUE (ui.getPage (0)->isVisible());
    EXPECT_FALSE (ui.getPage (1)->isVisible());
}

TEST (PluginUIPages, AHiddenInterfaceKeepsItsPageHostWhenResized)
{
    TestUI ui;
    ui.buildFromXml (product (panel ({})));
    ASSERT_EQ (ui.tabs->getBounds(), juce::Rectangle<int> (0, 0, 1024, 512));

    ui.setVisible (false);
    // While hidden, the interface takes the new size but leaves its page host at 1024 by 512.
    ui.setSize (300, 200);
    EXPECT_EQ (ui.tabs->getBounds(), juce::Rectangle<int> (0, 0, 1024, 512));

    ui.setVisible (true);
    // A size different from the one set while hidden, because JUCE calls `resized` only when the
    // size really changes.
    ui.setSize (400, 300);
    EXPECT_EQ (ui.tabs->getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
}

TEST_F (PluginUIValues, TooltipsAreWatchedForOnlyWhileThePointerMovesOverTheInterface)
{
    // The framework's tooltip window polls the mouse for as long as it exists; an idle app
    // whose window the pointer is not over must not keep one.
    build ("<Parameter ID=\"text\" Type=\"TextButton\" Label=\"Go\" Width=\"80\" Height=\"20\"><TextButton Color=\"0xFF112233\"/></Parameter>");
    auto& button = control<juce::TextButton> ("text");
    ui.setBounds (0, 0, 300, 200);
    // Puts the interface on the desktop for as long as this object lives. It needs a name: a
    // temporary would be gone at the end of the line, and `peer` with it.
    const SyntheticMouse::OnDesktop onDesktop (ui);
    auto* peer = ui.getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_FALSE (ui.hasTooltipWindow());

    // The peer takes positions relative to the window, so the button's centre is converted to the
    // interface's coordinates.
    const auto onButton = ui.getLocalPoint (&button, button.getLocalBounds().getCentre()).toFloat();
    ASSERT_TRUE (ui.getLocalBounds().contains (onButton.roundToInt()));
    // Picks a spot that is inside the window but off the button. The button is 80 wide, so with
    // its centre left of 150 it ends before 190 and x = 280 is clear. Otherwise it starts at 110
    // or later and x = 10 is clear.
    const auto beside = onButton.x < 150.0f ? juce::Point<float> (280.0f, 180.0f) : juce::Point<float> (10.0f, 180.0f);

    auto moveTo = [peer] (juce::Point<float> at) { movePointer (*peer, at); };

    moveTo (beside);
    EXPECT_TRUE (ui.hasTooltipWindow());

    // Onto a control and off it again: still over the interface.
    moveTo (onButton);
    moveTo (beside);
    EXPECT_TRUE (ui.hasTooltipWindow());

    // Outside the 300 by 200 interface, so this counts as leaving it.
    moveTo ({ 500.0f, 500.0f });
    EXPECT_FALSE (ui.hasTooltipWindow());

    moveTo (onButton);
    EXPECT_TRUE (ui.hasTooltipWindow());

    // A pointer left resting on the window is not watched for ever; the next move is.
    ui.setTooltipRestTime (100);
    moveTo (beside);
    EXPECT_TRUE (ui.hasTooltipWindow());
    // The tooltip window goes away through the message loop, with no further mouse event to set it
    // off.
    EXPECT_TRUE (pumpUntil ([this] { return ! ui.hasTooltipWindow(); }));
    moveTo (onButton);
    EXPECT_TRUE (ui.hasTooltipWindow());
}

TEST_F (PluginUIValues, TheDesktopStopsPollingThePointerWhileItRests)
{
    // Every text field is a global mouse listener, for which the desktop asks the window
    // system where the pointer is ten times a second; an idle app must not keep that up.
    build ("<Parameter ID=\"ed\" Type=\"TextEditor\" Label=\"Name\" Width=\"50\" Height=\"20\"><TextEditor/></Parameter>");
    ui.setBounds (0, 0, 300, 200);
    const SyntheticMouse::OnDesktop onDesktop (ui);
    auto* peer = ui.getPeer();
    ASSERT_NE (peer, nullptr);
    // Without this the waits below could succeed at once with polling that had never started.
    ASSERT_TRUE (DesktopPointerPoll::isRunning());

    // Made and left alone, as an app's window under a resting pointer is.
    ui.setTooltipRestTime (100);
    EXPECT_TRUE (pumpUntil ([] { return ! DesktopPointerPoll::isRunning(); }));

    // The next move is the framework's to follow again, until the pointer rests once more.
    movePointer (*peer, { 20.0f, 20.0f });
    EXPECT_TRUE (DesktopPointerPoll::isRunning());
    // Waiting a second time shows that the rest period starts again after a move and does not work
    // just once.
    EXPECT_TRUE (pumpUntil ([] { return ! DesktopPointerPoll::isRunning(); }));
    // The text field is still there, so the polling did not stop merely because its listener had
    // gone.
    EXPECT_NE (ui.findTextEditor ("ed"), nullptr);
}

TEST (PluginUIPages, TooltipsAreDarkTextOnYellow)
{
    TestUI ui;
    // Nothing is built in this test, so these colours must be in place as soon as the interface is
    // constructed.
    auto& laf = ui.getLookAndFeel();
    EXPECT_EQ (laf.findColour (juce::TooltipWindow::backgroundColourId).getARGB(), 0xFFE2DD20u);
    EXPECT_EQ (laf.findColour (juce::TooltipWindow::textColourId).getARGB(), 0xFF101010u);
    EXPECT_EQ (laf.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xFA101010u);
    // An alpha of zero hides the outline around the pages.
    EXPECT_EQ (ui.tabs->findColour (juce::TabbedComponent::outlineColourId).getARGB(), 0u);
    // The interface has no size until a layout is built.
    EXPECT_EQ (ui.getWidth(), 0);
}
} // namespace
