/*
 * Puts the timecode settings page through the steps a user takes, and checks that accepted values
 * reach the processor, come back in normal form and are found again by a processor built later.
 * The SyncPage tests show the page in a desktop window and send keys to its peer, so focus and Tab
 * order take part. The SyncSettingsComponentAlone tests call the fields' callbacks directly and
 * need no window. Processors share one settings file, so a test that stores values deletes it at
 * its end; otherwise the next test would not start from the defaults.
 */
#include "editor/SyncSettingsComponent.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
// The snapshot test looks for exactly this colour between and around the groups, so it has to
// differ from the colour of the fields.
const juce::Colour pageColour (0xFF404044);
// Compared with the outline colour a field reports after bad text. It has to equal the colour the
// component sets, so a change there must be made here too.
const juce::Colour invalidOutline (0xFFE01010);

/** A stand-in for the tab's page: the page's colour behind the settings. */
struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (pageColour); }
};

// The page in a window the size of the real tab's page, so that the keys go where a user's go:
// to the focused field first, and Tab from field to field.
struct SyncPage : ::testing::Test
{
    // Nothing here sizes the page. The first test expects it to take its parent's bounds by
    // itself, both when it is added and when the backdrop is resized.
    SyncPage()
    {
        backdrop.setBounds (40, 40, 1024, 482);
        // Passed by reference, so the backdrop does not own the page; the unique_ptr does.
        backdrop.addAndMakeVisible (*page);
        // Creates the native window and with it the peer that press() sends its keys to.
        backdrop.addToDesktop (0);
        backdrop.setVisible (true);
    }

    ~SyncPage() override
    {
        // The page goes while its parent still exists: a component takes itself out of its parent
        // when it is deleted, so the backdrop keeps no dangling child.
        page.reset();
        backdrop.removeFromDesktop();
    }

    // Hands the key to the window's peer, which offers it to the focused component and then to
    // that component's parents. The ASSERT leaves this helper only: with no peer the test is
    // marked as failed, but its next lines still run.
    void press (const juce::KeyPress& key)
    {
        ASSERT_NE (backdrop.getPeer(), nullptr);
        backdrop.getPeer()->handleKeyPress (key);
    }

    void type (const juce::String& text)
    {
        // Each character is a key press of its own, so a field can turn down single letters as
        // they come. The character is given twice, as key code and as text, because the editor
        // inserts the text character.
        for (auto character : text)
            press (juce::KeyPress ((int) character, {}, character));
    }

    void pressTab (bool backwards = false)
    {
        press (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys (backwards ? juce::ModifierKeys::shiftModifier : 0), 0));
    }

    // The window may take a moment to be given the focus it asks for.
    static bool focusOn (juce::Component& c)
    {
        // The focus is asked for again at each check, since a request made before the window is
        // active can be lost. The false leaves out focus held by a child of the component.
        return pumpUntil ([&c] {
            c.grabKeyboardFocus();
            return c.hasKeyboardFocus (false);
        });
    }

    // The file that a processor's settings are stored in and that a new processor reads when it is
    // built.
    static juce::File globalsFile (const PluginProjectAudioProcessor& p)
    {
        return juce::File (p.getGlobalsFolder()).getChildFile ("Ticklane.globals");
    }

    // The page is built from the processor, so the processor is declared first. Members are
    // destroyed in reverse order, which also lets it outlive the page.
    PluginProjectAudioProcessor processor;
    Backdrop backdrop;
    std::unique_ptr<SyncSettingsComponent> page = std::make_unique<SyncSettingsComponent> (processor);
};

//==============================================================================
TEST_F (SyncPage, FillsItsPageWithTitledGroupsThatFitWithoutScrolling)
{
    EXPECT_EQ (page->getBounds(), backdrop.getLocalBounds());
    EXPECT_TRUE (page->groupsFit());
    // The three groups that have always been first, then those of the sources, the outputs,
    // time of day, the system clock and OSC.
    ASSERT_EQ (page->getGroups().size(), 8);
    EXPECT_EQ (page->getGroups()[1]->getText(), "LTC output");
    EXPECT_EQ (page->getGroups()[2]->getText(), "Art-Net TimeCode");

    for (auto* g : page->getGroups())
        EXPECT_TRUE (page->getLocalBounds().contains (g->getBounds())) << g->getText();

    auto& group = *page->getGroups()[0];
    EXPECT_EQ (group.getText(), "MIDI Time Code");
    // An ASSERT, because the loop below asks for captions by row and must not run on with a group
    // of another size.
    ASSERT_EQ (group.getNumRows(), 5);

    // In row order: index i pairs a field with the caption expected beside it.
    const juce::Component* fields[] = { &page->getSourceCombo(), &page->getFreewheelField(), &page->getOffsetField(),
                                        &page->getMidiLatencyField(), &page->getUserBitsToggle() };
    const char* captions[] = { "Source", "Freewheel (s)", "Offset", "MIDI latency (ms)", "Send user bits" };

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (fields[i]->getParentComponent(), &group) << captions[i];
        EXPECT_EQ (group.getCaption (i)->getText(), captions[i]);
        EXPECT_TRUE (fields[i]->isShowing()) << captions[i];
        // A field's bounds are relative to its group, so they are converted to the page's
        // coordinates before they are compared with the page.
        EXPECT_TRUE (page->getLocalBounds().contains (page->getLocalArea (&group, fields[i]->getBounds()))) << captions[i];
        EXPECT_TRUE (page->getLocalBounds().contains (page->getLocalArea (&group, group.getCaption (i)->getBounds()))) << captions[i];
    }

    // These are the starting values, which hold only if no stored settings were left behind by an
    // earlier run.
    EXPECT_EQ (page->getFreewheelField().getText(), "1.0");
    EXPECT_EQ (page->getOffsetField().getText(), "00:00:00:00");
    EXPECT_EQ (page->getMidiLatencyField().getText(), "0.0");
    EXPECT_FALSE (page->getUserBitsToggle().getToggleState());

    auto& output = *page->getGroups()[1];
    EXPECT_EQ (output.getText(), "LTC output");
    ASSERT_EQ (output.getNumRows(), 2);
    juce::Component* outputFields[] = { &page->getLtcLevelField(), &page->getGenerateCombo() };
    const char* outputCaptions[] = { "LTC level (dBFS)", "Generate" };

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (output.getCaption (i)->getText(), outputCaptions[i]);
        EXPECT_EQ (outputFields[i]->getParentComponent(), &output) << outputCaptions[i];
        EXPECT_TRUE (outputFields[i]->isShowing()) << outputCaptions[i];
        EXPECT_TRUE (page->getLocalBounds().contains (page->getLocalArea (&output, outputFields[i]->getBounds()))) << outputCaptions[i];
    }

    EXPECT_EQ (page->getGenerateCombo().getText(), "from the start offset");
    EXPECT_FALSE (output.getBounds().intersects (group.getBounds()));
    // The level is shown with two decimals, where freewheel and latency have one; with one, the
    // default would lose its hundredths.
    EXPECT_EQ (page->getLtcLevelField().getText(), "-9.05");

    // The page follows its tab's size.
    backdrop.setSize (900, 400);
    EXPECT_EQ (page->getBounds(), backdrop.getLocalBounds());
    EXPECT_TRUE (page->groupsFit());

    // Back to the full size, because the fixed pixel positions below are chosen for a page of 1024
    // by 482.
    backdrop.setSize (1024, 482);
    // Taken of the backdrop and not of the page, so that the colour behind shows wherever the page
    // paints nothing. At scale 1.0 a pixel of the image is a point of the component.
    const auto image = backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 1.0f);
    const auto fieldArea = page->getLocalArea (&group, page->getOffsetField().getBounds());

    // The fields have the device settings page's content colour; the page's own shows around.
    EXPECT_EQ (image.getPixelAt (fieldArea.getRight() - 8, fieldArea.getCentreY()), juce::Colour (SyncSettingsComponent::fieldColour));
    EXPECT_EQ (image.getPixelAt (900, 400), pageColour);
    // Just right of the first group, in the gap beside it, where no group may paint.
    EXPECT_EQ (image.getPixelAt (group.getRight() + 5, group.getY() + 40), pageColour);
}

// Walks the page in Tab order: freewheel, offset, latency, user bits, LTC level, generate, Art-Net
// send. Each Tab starts from where the last one landed, so a new control put between two of these
// shifts the steps after it.
TEST_F (SyncPage, TypedValuesGoToTheProcessorAndIntoTheGlobalsFile)
{
    auto& freewheel = page->getFreewheelField();
    auto& offset = page->getOffsetField();
    auto& latency = page->getMidiLatencyField();
    auto& userBits = page->getUserBitsToggle();
    auto& level = page->getLtcLevelField();

    // Typing 2.5 over the shown 1.0 works without a select-all because the field selects its text
    // when it gets the focus. Without the focus the keys would go elsewhere, hence the ASSERT.
    ASSERT_TRUE (focusOn (freewheel));
    type ("2.5");
    press (juce::KeyPress (juce::KeyPress::returnKey));
    // The editor passes Return on through the message queue, so the value is waited for and not
    // read at once.
    EXPECT_TRUE (pumpUntil ([&] { return processor.getFreewheelSeconds() == 2.5; }));

    // Tab walks on to the next field with its text selected, so typing replaces it.
    pressTab();
    EXPECT_TRUE (offset.hasKeyboardFocus (false));
    type ("-1.0.0.0");
    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([&] { return processor.getOffset().toString() == "-01:00:00:00"; }));
    EXPECT_EQ (offset.getText(), "-01:00:00:00");

    // Leaving a field takes its value as Return does.
    pressTab();
    EXPECT_TRUE (latency.hasKeyboardFocus (false));
    type ("-12.5");
    pressTab();
    EXPECT_TRUE (userBits.hasKeyboardFocus (false));
    // An exact comparison will do, as -12.5 has an exact binary form.
    EXPECT_TRUE (pumpUntil ([&] { return processor.getMidiLatencyMs() == -12.5; }));
    EXPECT_EQ (latency.getText(), "-12.5");

    press (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_TRUE (pumpUntil ([&] { return processor.getSendUserBits(); }));
    EXPECT_TRUE (userBits.getToggleState());

    // On to the next groups and back.
    pressTab();
    EXPECT_TRUE (level.hasKeyboardFocus (false));
    type ("-18");
    pressTab();
    EXPECT_TRUE (page->getGenerateCombo().hasKeyboardFocus (false));
    EXPECT_TRUE (pumpUntil ([&] { return processor.getLtcLevelDbfs() == -18.0; }));
    EXPECT_EQ (level.getText(), "-18.00");
    pressTab();
    EXPECT_TRUE (page->getArtNetSendToggle().hasKeyboardFocus (false));
    pressTab (true);
    EXPECT_TRUE (page->getGenerateCombo().hasKeyboardFocus (false));
    pressTab (true);
    EXPECT_TRUE (level.hasKeyboardFocus (false));
    pressTab (true);
    EXPECT_TRUE (userBits.hasKeyboardFocus (false));
    pressTab (true);
    EXPECT_TRUE (latency.hasKeyboardFocus (false));

    // Built while the first processor is still alive, so the values cannot wait for that one's
    // destructor to be stored.
    PluginProjectAudioProcessor next;
    EXPECT_EQ (next.getFreewheelSeconds(), 2.5);
    EXPECT_EQ (next.getOffset().toString(), "-01:00:00:00");
    EXPECT_EQ (next.getMidiLatencyMs(), -12.5);
    EXPECT_TRUE (next.getSendUserBits());
    EXPECT_EQ (next.getLtcLevelDbfs(), -18.0);

    // Ticked off again, it is off at the next start too.
    ASSERT_TRUE (focusOn (userBits));
    press (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_TRUE (pumpUntil ([&] { return ! processor.getSendUserBits(); }));
    // A temporary that lives for this line alone and reads the stored flag afresh.
    EXPECT_FALSE (PluginProjectAudioProcessor().getSendUserBits());

    // Puts the next test back on the defaults. deleteFile also returns true when there is no file.
    EXPECT_TRUE (globalsFile (processor).deleteFile());
}

// One round of typing into one field. If valid is false, the outline must turn to the invalid
// colour, and shownAfterReturn is the value in force before; if it is true, shownAfterReturn is
// the typed value in normal form.
struct TypedCase
{
    const char* field;
    const char* typed;
    const char* shownWhileTyping; // what the field lets in
    bool valid;
    const char* shownAfterReturn;
};

// The rows run in order on one page, so an accepted row changes what a later refused row of that
// field goes back to. That is why the accepted 0, -7 and -24 come after the refused rows of their
// fields.
TEST_F (SyncPage, TextThatIsNoValueIsMarkedWhileTypedAndPutBackOnReturn)
{
    // Refusal happens in two stages. Letters and surplus length are dropped while typing: "x-7y"
    // leaves -7, and the fourteen digits stop at twelve. What gets through is then judged as a
    // whole: "1..5" is made of allowed characters but is no number, and 12 is a number but too
    // long a freewheel.
    const TypedCase cases[] = {
        { "freewheel", "12", "12", false, "1.0" },
        { "freewheel", "abc", "", false, "1.0" },
        { "freewheel", "1..5", "1..5", false, "1.0" },
        { "offset", "25:00:00:00", "25:00:00:00", false, "00:00:00:00" },
        { "offset", "1:2", "1:2", false, "00:00:00:00" },
        { "offset", "ten", "", false, "00:00:00:00" },
        { "latency", "-101", "-101", false, "0.0" },
        { "latency", "1.2.3", "1.2.3", false, "0.0" },
        { "latency", "+-5", "+-5", false, "0.0" },
        { "latency", "12345678901234", "123456789012", false, "0.0" },
        { "latency", "x-7y", "-7", true, "-7.0" },
        { "freewheel", "0", "0", true, "0.0" },
        { "level", "-31", "-31", false, "-9.05" },
        { "level", "3", "3", false, "-9.05" },
        { "level", "-9.05", "-9.05", true, "-9.05" },
        { "level", "dB-24", "-24", true, "-24.00" },
    };

    const std::map<juce::String, juce::TextEditor*> fields { { "freewheel", &page->getFreewheelField() },
                                                             { "offset", &page->getOffsetField() },
                                                             { "latency", &page->getMidiLatencyField() },
                                                             { "level", &page->getLtcLevelField() } };

    for (const auto& c : cases)
    {
        const auto row = juce::String (c.field) + " \"" + c.typed + "\"";
        // at() throws for a name that is not in the map, so a misspelt case cannot pass unnoticed.
        auto& field = *fields.at (c.field);
        ASSERT_TRUE (focusOn (field)) << row;

        // Select-all, with Ctrl or, on macOS, Command. The field may still have the focus from the
        // row before, and then focusOn selects nothing anew.
        press (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        type (c.typed);
        // In the "abc" row the field ends up empty: the first letter is refused, yet it still
        // replaces the selected text.
        EXPECT_EQ (field.getText(), c.shownWhileTyping) << row;
        // The field hears of its new text through its message queue.
        pumpMessages (30);
        // Compares two truth values, so one line covers both directions: marked if the text is
        // bad, not marked if it is good.
        EXPECT_EQ (field.findColour (juce::TextEditor::outlineColourId) == invalidOutline, ! c.valid) << row;

        press (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (pumpUntil ([&] { return field.getText() == c.shownAfterReturn; })) << row << ": " << field.getText();
        // Holds for refused rows as well, since by now the field shows a value that is in force.
        EXPECT_NE (field.findColour (juce::TextEditor::outlineColourId), invalidOutline) << row;
    }

    // Only what was a value is in force, and kept.
    PluginProjectAudioProcessor next;
    // Zero is a real freewheel time and not a missing one: it is read back as 0.0 and not as the
    // default 1.0.
    EXPECT_EQ (next.getFreewheelSeconds(), 0.0);
    EXPECT_EQ (next.getOffset().toString(), "00:00:00:00");
    EXPECT_EQ (next.getMidiLatencyMs(), -7.0);
    EXPECT_EQ (next.getLtcLevelDbfs(), -24.0);
    EXPECT_TRUE (globalsFile (processor).deleteFile());
}

TEST_F (SyncPage, TheArtNetGroupFitsBesideTheOthersAndStartsSwitchedOff)
{
    auto& group = *page->getGroups()[2];
    EXPECT_EQ (group.getText(), "Art-Net TimeCode");

    const juce::Component* fields[] = { &page->getArtNetSendToggle(), &page->getArtNetDestinationField(),
                                        &page->getArtNetStreamField(), &page->getArtNetInputToggle(),
                                        &page->getArtNetInterfaceCombo() };
    const char* captions[] = { "Send Art-Net", "Destination", "Stream id", "Art-Net input", "Interface" };
    // The row count is tied to the list of fields, so a row added to the group stops the test
    // here, before the loop can index past the lists.
    ASSERT_EQ (group.getNumRows(), (int) std::size (fields));

    for (int i = 0; i < group.getNumRows(); ++i)
    {
        EXPECT_EQ (fields[i]->getParentComponent(), &group) << captions[i];
        EXPECT_EQ (group.getCaption (i)->getText(), captions[i]);
        EXPECT_TRUE (fields[i]->isShowing()) << captions[i];
        EXPECT_TRUE (page->getLocalBounds().contains (page->getLocalArea (&group, fields[i]->getBounds()))) << captions[i];
    }

    // Beside the other groups, not overlapping them.
    EXPECT_FALSE (group.getBounds().intersects (page->getGroups()[0]->getBounds()));
    EXPECT_FALSE (group.getBounds().intersects (page->getGroups()[1]->getBounds()));

    // The starting state when no settings are stored: both directions are off, and LTC is the
    // source followed.
    EXPECT_FALSE (page->getArtNetSendToggle().getToggleState());
    EXPECT_FALSE (page->getArtNetInputToggle().getToggleState());
    EXPECT_EQ (page->getArtNetDestinationField().getText(), "");
    EXPECT_EQ (page->getArtNetStreamField().getText(), "0");
    EXPECT_EQ (page->getSourceCombo().getText(), "LTC input");

    // The loopback interface is always there to choose, and the default is one of the list.
    auto& interfaces = page->getArtNetInterfaceCombo();
    bool loopbackListed = false;

    // Looked up by its text, as the other entries and their order depend on the network interfaces
    // of the machine.
    for (int i = 0; i < interfaces.getNumItems(); ++i)
        loopbackListed = loopbackListed || interfaces.getItemText (i) == "127.0.0.1";

    EXPECT_TRUE (loopbackListed);
    // A JUCE combo box reports id 0 when nothing is selected.
    EXPECT_GT (interfaces.getSelectedId(), 0);

    // The smallest page the tab gets still shows every row of every group.
    backdrop.setSize (900, 400);
    EXPECT_TRUE (page->groupsFit());
}

TEST (SyncSettingsComponentAlone, ArtNetChoicesGoToTheProcessorAndBadDestinationsAreRefused)
{
    PluginProjectAudioProcessor processor;
    SyncSettingsComponent page (processor);
    int changes = 0;
    // Counts the processor's reports of a change, to tell an accepted entry from a refused one.
    processor.onArtNetSettingsChanged = [&changes] { ++changes; };

    // Sets the text silently and then calls what Return calls, so that callback is the one way for
    // the text to reach the processor. The ASSERT comes first because calling an empty
    // std::function throws.
    const auto enter = [] (juce::TextEditor& field, const char* text) {
        field.setText (text, juce::dontSendNotification);
        ASSERT_TRUE (field.onReturnKey);
        field.onReturnKey();
    };

    enter (page.getArtNetDestinationField(), "127.0.0.1:7002");
    EXPECT_EQ (processor.getArtNetSettings().destination, "127.0.0.1:7002");
    EXPECT_EQ (changes, 1);

    // Not an address, or a port out of range: the old value stays, in the field as well.
    for (auto* bad : { "127.0.0.300", "127.0.0.1:70000", "no host", "127.0.0.1:" })
    {
        // 300 is more than the 255 an address part can hold, 70000 is above the highest port,
        // 65535, and the last text has a colon with no port after it.
        enter (page.getArtNetDestinationField(), bad);
        EXPECT_EQ (processor.getArtNetSettings().destination, "127.0.0.1:7002") << bad;
        EXPECT_EQ (page.getArtNetDestinationField().getText(), "127.0.0.1:7002") << bad;
    }

    // Still the one call from the first entry: putting the old text back after a refusal is not
    // reported as a change.
    EXPECT_EQ (changes, 1);

    enter (page.getArtNetStreamField(), "17");
    EXPECT_EQ (processor.getArtNetSettings().streamId, 17);
    // One more than a byte can hold. It is refused and not wrapped to 0, so 17 stays.
    enter (page.getArtNetStreamField(), "256");
    EXPECT_EQ (processor.getArtNetSettings().streamId, 17);
    EXPECT_EQ (page.getArtNetStreamField().getText(), "17");

    // A synchronous notification runs the handlers before the call returns, so the result can be
    // checked without pumping messages.
    page.getArtNetSendToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (processor.getArtNetSettings().send);
    page.getArtNetInputToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (processor.getArtNetSettings().input);

    auto& interfaces = page.getArtNetInterfaceCombo();

    for (int i = 0; i < interfaces.getNumItems(); ++i)
        if (interfaces.getItemText (i) == "127.0.0.1")
            interfaces.setSelectedItemIndex (i, juce::sendNotificationSync);

    EXPECT_EQ (processor.getArtNetSettings().interfaceAddress, "127.0.0.1");

    // Chosen by what the list shows, as a user picks it.
    auto& sources = page.getSourceCombo();
    // The order counts as well as the texts, since the lines below choose by position: 1 is MIDI
    // Time Code, 2 is Art-Net.
    const juce::StringArray shown { sources.getItemText (0), sources.getItemText (1), sources.getItemText (2) };
    EXPECT_EQ (shown, juce::StringArray ({ "LTC input", "MIDI Time Code input", "Art-Net input" }));
    sources.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (processor.getTimecodeSource(), TimecodeSource::mtcInput);
    sources.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (processor.getTimecodeSource(), TimecodeSource::artNetInput);
    // This 2 is an item id and not a position as in the lines above; its text is the "chase the
    // source" checked at the end.
    page.getGenerateCombo().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (processor.getGenerateMode(), GenerateMode::chaseSource);

    // Empty goes back to the interface's broadcast address.
    enter (page.getArtNetDestinationField(), "");
    EXPECT_EQ (processor.getArtNetSettings().destination, "");

    PluginProjectAudioProcessor next;
    EXPECT_TRUE (next.getArtNetSettings().send);
    EXPECT_TRUE (next.getArtNetSettings().input);
    EXPECT_EQ (next.getArtNetSettings().streamId, 17);
    EXPECT_EQ (next.getArtNetSettings().interfaceAddress, "127.0.0.1");
    EXPECT_EQ (next.getTimecodeSource(), TimecodeSource::artNetInput);
    EXPECT_EQ (next.getGenerateMode(), GenerateMode::chaseSource);

    // Built on the second processor, so what it shows has come through the stored settings and not
    // from the first page.
    SyncSettingsComponent again (next);
    EXPECT_TRUE (again.getArtNetSendToggle().getToggleState());
    EXPECT_EQ (again.getArtNetStreamField().getText(), "17");
    EXPECT_EQ (again.getArtNetInterfaceCombo().getText(), "127.0.0.1");
    EXPECT_EQ (again.getSourceCombo().getText(), "Art-Net input");
    EXPECT_EQ (again.getGenerateCombo().getText(), "chase the source");
    EXPECT_TRUE (juce::File (next.getGlobalsFolder()).getChildFile ("Ticklane.globals").deleteFile());
}

TEST (SyncSettingsComponentAlone, TakesOnlyGoodValuesThroughReturn)
{
    // The text-and-Return path, without a window: the field's own callbacks.
    PluginProjectAudioProcessor processor;
    SyncSettingsComponent page (processor);

    const auto enter = [] (juce::TextEditor& field, const char* text) {
        field.setText (text, juce::dontSendNotification);
        ASSERT_TRUE (field.onReturnKey);
        field.onReturnKey();
    };

    enter (page.getMidiLatencyField(), "99.5");
    EXPECT_EQ (processor.getMidiLatencyMs(), 99.5);
    // Refused, not clamped to a limit: 99.5 stays in the processor and is put back in the field.
    enter (page.getMidiLatencyField(), "100.5");
    EXPECT_EQ (processor.getMidiLatencyMs(), 99.5);
    EXPECT_EQ (page.getMidiLatencyField().getText(), "99.5");

    enter (page.getFreewheelField(), "10");
    EXPECT_EQ (processor.getFreewheelSeconds(), 10.0);
    // Empty text does not count as zero; the field goes back to the 10 seconds in force.
    enter (page.getFreewheelField(), "");
    EXPECT_EQ (page.getFreewheelField().getText(), "10.0");

    page.getUserBitsToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (processor.getSendUserBits());

    // Frames the rate read does not have are no offset: 27 frames at 25 fps would be taken as
    // a second and two frames.
    processor.detectedFps = 25;
    processor.mtcRateCode = MtcRateCode::fps25;
    // The last frame there is at 25 fps, where frames run from 0 to 24.
    enter (page.getOffsetField(), "00:00:00:24");
    EXPECT_EQ (processor.getOffset().toString(), "00:00:00:24");
    enter (page.getOffsetField(), "-00:00:01:27");
    EXPECT_EQ (processor.getOffset().toString(), "00:00:00:24");
    EXPECT_EQ (page.getOffsetField().getText(), "00:00:00:24");
    // The text refused above is good at this rate, as 30 fps has frames 0 to 29.
    processor.detectedFps = 30;
    processor.mtcRateCode = MtcRateCode::fps30;
    enter (page.getOffsetField(), "-00:00:01:27");
    EXPECT_EQ (processor.getOffset().toString(), "-00:00:01:27");

    PluginProjectAudioProcessor next;
    EXPECT_EQ (next.getMidiLatencyMs(), 99.5);
    EXPECT_EQ (next.getFreewheelSeconds(), 10.0);
    EXPECT_TRUE (next.getSendUserBits());

    // A page made afterwards shows what is in force.
    SyncSettingsComponent again (next);
    EXPECT_EQ (again.getMidiLatencyField().getText(), "99.5");
    EXPECT_EQ (again.getFreewheelField().getText(), "10.0");
    EXPECT_TRUE (again.getUserBitsToggle().getToggleState());
    EXPECT_TRUE (juce::File (next.getGlobalsFolder()).getChildFile ("Ticklane.globals").deleteFile());
}
// A stored offset can name a frame that the rate read later does not have. The page then leaves
// the offset's text alone and lays a note over the field, and followRate() brings the note up to
// date with the processor's rate.
TEST (SyncSettingsComponentAlone, AStoredOffsetTheRateLacksIsShownAsNotUsed)
{
    PluginProjectAudioProcessor processor;
    // parse is given no rate, so frame 27 reads as an offset here, though the page's field would
    // refuse it at 25 fps.
    processor.setOffset (*SyncOffset::parse ("00:00:00:27"));
    SyncSettingsComponent page (processor);
    page.setSize (1024, 482);
    auto& field = page.getOffsetField();
    const auto& note = page.getOffsetNote();

    struct Step
    {
        int fps, rateCode;
        bool noteShown;
        const char* noteText;
    };
    // Hidden and shown take turns, so the note must both appear and go away again. Frame 27 exists
    // at 30 fps, but not at 25, where the last is 24, or at 24, where it is 23.
    const Step steps[] = {
        { 0, MtcRateCode::fps24, false, "" }, // not read yet: it may still apply
        { 25, MtcRateCode::fps25, true, "not at 25 fps" },
        { 30, MtcRateCode::fps30, false, "" },
        { 24, MtcRateCode::fps24, true, "not at 24 fps" },
    };

    for (const auto& step : steps)
    {
        processor.detectedFps = step.fps;
        processor.mtcRateCode = step.rateCode;
        // No messages are pumped in this test, so the page is told of the new rate by a direct
        // call.
        page.followRate();
        EXPECT_EQ (note.isVisible(), step.noteShown) << step.fps;
        EXPECT_EQ (field.getText(), "00:00:00:27") << step.fps;

        if (step.noteShown)
        {
            EXPECT_EQ (note.getText(), juce::String (step.noteText));
            EXPECT_TRUE (field.getTooltip().contains ("no offset is added")) << field.getTooltip();
            // The field's area is converted to the page's coordinates, in which the note must lie
            // inside it. A field that has not been laid out has no area to compare and passes.
            EXPECT_TRUE (field.getBounds().isEmpty() || page.getLocalArea (&field, field.getLocalBounds()).contains (note.getBounds()));
        }
    }

    // Typing over it speaks of the new text, not the stored offset; a value the rate has
    // then applies and the note goes.
    field.setText ("00:00:00:1", juce::dontSendNotification);
    ASSERT_TRUE (field.onTextChange);
    // The silent setText above does not raise this callback, so it is called by hand.
    field.onTextChange();
    EXPECT_FALSE (note.isVisible());
    field.setText ("00:00:00:12", juce::dontSendNotification);
    ASSERT_TRUE (field.onReturnKey);
    field.onReturnKey();
    // The last step left the rate at 24 fps, which has a frame 12.
    EXPECT_EQ (processor.getOffset().toString(), "00:00:00:12");
    EXPECT_FALSE (note.isVisible());
    EXPECT_TRUE (juce::File (processor.getGlobalsFolder()).getChildFile ("Ticklane.globals").deleteFile());
}
} // namespace
