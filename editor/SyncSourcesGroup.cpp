/*
 * Keeps an ordered list of the timecode sources the clock may follow, and shows and edits it
 * together with the failover and failback times. The arrays order and listed run in parallel: the
 * source at each place, and whether it is ticked. A click changes these arrays, apply() builds a
 * list from them and hands it to the processor, and showValues() then reads everything back, so
 * the processor holds the truth. A timer polls the live states and notices list changes made
 * elsewhere. The rows live in an editor that the group owns and lends to a call-out.
 */
#include "SyncSourcesGroup.h"

namespace
{
// The sources that can fill a slot. The sequence matters: showValues() puts the unticked ones
// below the ticked ones in this order.
const std::array<TimecodeSource, SyncSourcesGroup::numSlots> everySource { TimecodeSource::ltcInput, TimecodeSource::mtcInput,
                                                                           TimecodeSource::artNetInput, TimecodeSource::timeOfDay };

const char* stateText (SourceSelector::State state) noexcept
{
    // The switch has no default, so compilers that warn about unhandled enumerators can point at a
    // state added later. The silent case leaves through the return at the end.
    switch (state)
    {
        case SourceSelector::State::followed: return "followed";
        case SourceSelector::State::live: return "live";
        case SourceSelector::State::silent: break;
    }

    return "silent";
}

// As the other times of the page show: at least one decimal, at most three.
juce::String formatSeconds (double seconds)
{
    // Three fixed decimals, then trailing zeros go one by one until a single one is left after the
    // point: 0.5 gives 0.500, 0.50, 0.5, while 3 gives 3.000, 3.00, 3.0 and stops there.
    auto text = juce::String (seconds, 3);

    while (text.endsWithChar ('0') && ! text.endsWith (".0"))
        text = text.dropLastCharacters (1);

    return text;
}

// The short forms are for the button, where the whole list has to fit on one line; nameOf() gives
// the longer ones for the rows and the tooltip.
juce::String shortNameOf (TimecodeSource source)
{
    switch (source)
    {
        case TimecodeSource::mtcInput: return "MTC";
        case TimecodeSource::artNetInput: return "Art-Net";
        case TimecodeSource::timeOfDay: return "Time of day";
        case TimecodeSource::ltcInput: break;
    }

    return "LTC";
}
} // namespace

//==============================================================================
/** One place in the order: the tick, the source's name, its state and the button that raises it. */
struct SyncSourcesGroup::Slot : public juce::Component
{
    Slot()
    {
        for (auto* c : std::initializer_list<juce::Component*> { &toggle, &state, &raise })
            addAndMakeVisible (c);

        state.setJustificationType (juce::Justification::centredRight);
        state.setFont (juce::Font (13.0f));
        raise.setTooltip ("Moves this source up one place: the clock follows the highest live source ticked");
    }

    void resized() override
    {
        auto area = getLocalBounds();
        // Cuts from the right, so the name gets what is left: in a row of 284 by 24 the button is
        // a square of 24, the state takes 64 and the toggle 196.
        raise.setBounds (area.removeFromRight (getHeight()));
        state.setBounds (area.removeFromRight (64));
        toggle.setBounds (area);
    }

    juce::ToggleButton toggle;
    juce::Label state;
    juce::ArrowButton raise { "raise", 0.75f, juce::Colours::lightgrey };
};

//==============================================================================
/** The slots one under the other, highest first, then the two times. */
struct SyncSourcesGroup::Editor : public juce::Component
{
    static constexpr int width = 300, rowHeight = 24, gap = 6, margin = 8;

    explicit Editor (SyncSourcesGroup& g) : group (g) {}

    // Must agree with resized(): one row per slot plus two for the times, and a gap between rows
    // but none after the last. With four slots that is 16 + 6 * 24 + 5 * 6 = 190.
    static int idealHeight() noexcept { return 2 * margin + (numSlots + 2) * rowHeight + (numSlots + 1) * gap; }

    void resized() override
    {
        auto area = getLocalBounds().reduced (margin);
        const auto next = [&area] { auto row = area.removeFromTop (rowHeight); area.removeFromTop (gap); return row; };

        // Needs every slot to exist already, so the editor may get its size only after the group
        // has filled its slots.
        for (auto& slot : group.slots)
            slot->setBounds (next());

        for (auto [caption, field] : { std::pair { &group.failoverCaption, &group.failoverField },
                                       std::pair { &group.failbackCaption, &group.failbackField } })
        {
            auto row = next();
            caption->setBounds (row.removeFromLeft (row.getWidth() / 2));
            field->setBounds (row.removeFromLeft (70));
        }
    }

    SyncSourcesGroup& group;
};

namespace
{
/** Puts the editor in a call-out without handing it over: the group keeps it. */
struct EditorHolder : public juce::Component
{
    // Takes its size from the content, which therefore has to be sized before the call-out is
    // launched.
    explicit EditorHolder (juce::Component& c) : content (c)
    {
        setSize (c.getWidth(), c.getHeight());
        addAndMakeVisible (content);
        content.setTopLeftPosition (0, 0);
    }

    // Detaches the editor and leaves it alive, so that the next click on the button can put it
    // into a new holder.
    ~EditorHolder() override { removeChildComponent (&content); }

    juce::Component& content;
};
} // namespace

//==============================================================================
SyncSourcesGroup::SyncSourcesGroup (PluginProjectAudioProcessor& p)
    : SettingsGroup ("Sources"), processor (p), editor (std::make_unique<Editor> (*this))
{
    for (int i = 0; i < numSlots; ++i)
    {
        auto& slot = *(slots[(size_t) i] = std::make_unique<Slot>());
        slot.toggle.setComponentID ("btn_Source" + juce::String (i + 1));
        slot.toggle.setTooltip ("Ticked, the source is decoded all the time and followed while it is the highest live one");
        // The button has already flipped when onClick runs, so this passes the new state. The
        // index stands for a place in the order, not for a source: which source it means is looked
        // up in order at the time of the click.
        slot.toggle.onClick = [this, i] { tick (i, slots[(size_t) i]->toggle.getToggleState()); };
        slot.raise.setComponentID ("btn_RaiseSource" + juce::String (i + 1));
        slot.raise.onClick = [this, i] { raise (i); };
        editor->addAndMakeVisible (slot);
    }

    setUpField (failoverField, "fld_Failover",
                "How long the source followed may be silent before the next live one is followed: 0.1 to 10 s, 0.5 unless set",
                SyncSettings::parseFailoverSeconds, &PluginProjectAudioProcessor::setFailoverSeconds,
                &PluginProjectAudioProcessor::getFailoverSeconds);
    setUpField (failbackField, "fld_Failback",
                "How long a higher source that comes back must stay live before it is followed again: 0 to 60 s, 3 unless set",
                SyncSettings::parseFailbackSeconds, &PluginProjectAudioProcessor::setFailbackSeconds,
                &PluginProjectAudioProcessor::getFailbackSeconds);
    failoverCaption.setText ("Failover (s)", juce::dontSendNotification);
    failbackCaption.setText ("Failback (s)", juce::dontSendNotification);

    for (auto* c : std::initializer_list<juce::Component*> { &failoverCaption, &failoverField, &failbackCaption, &failbackField })
        editor->addAndMakeVisible (c);

    // Runs the editor's layout, which reaches through every slot pointer, so it comes after the
    // loop that creates them.
    editor->setSize (Editor::width, Editor::idealHeight());

    listButton.setComponentID ("btn_Sources");
    listButton.setTooltip ("The sources the clock may follow, highest first, and the failover times: click to change them");
    listButton.onClick = [this] {
        // The call-out owns the holder and deletes it when dismissed, but not the editor inside.
        // With no parent given it opens on the desktop, hence the button's bounds in screen
        // coordinates.
        juce::CallOutBox::launchAsynchronously (std::make_unique<EditorHolder> (*editor), listButton.getScreenBounds(), nullptr);
    };
    followedLabel.setComponentID ("lbl_SourceFollowed");
    addRow ("Sources", listButton);
    addRow ("Following", followedLabel);

    // Fills order and listed before the first timer callback reads them.
    showValues();
    startTimerHz (5);
}

SyncSourcesGroup::~SyncSourcesGroup()
{
    // A field that has the focus loses it as it goes, which must not take its text then.
    for (auto* field : { &failoverField, &failbackField })
        field->onFocusLost = nullptr;
}

juce::Component& SyncSourcesGroup::getEditor() noexcept { return *editor; }

juce::String SyncSourcesGroup::nameOf (TimecodeSource source)
{
    switch (source)
    {
        case TimecodeSource::mtcInput: return "MIDI Time Code";
        case TimecodeSource::artNetInput: return "Art-Net";
        case TimecodeSource::timeOfDay: return "Time of day";
        case TimecodeSource::ltcInput: break;
    }

    return "LTC input";
}

TimecodeSourceList SyncSourcesGroup::withFirst (const TimecodeSourceList& list, TimecodeSource source)
{
    // The source goes in first and the others follow in their old order. The loop does not skip
    // the source when it meets it again; leaving out a repeat is up to add().
    auto result = TimecodeSourceList::of (source);

    for (int i = 0; i < list.size; ++i)
        result.add (list.items[(size_t) i]);

    return result;
}

// Slots count from 0 at the top and must stay below numSlots, while the component IDs count from
// 1.
juce::ToggleButton& SyncSourcesGroup::getSlotToggle (int slot) noexcept { return slots[(size_t) slot]->toggle; }
juce::Button& SyncSourcesGroup::getSlotRaiseButton (int slot) noexcept { return slots[(size_t) slot]->raise; }
juce::String SyncSourcesGroup::getSlotStateText (int slot) const { return slots[(size_t) slot]->state.getText(); }

void SyncSourcesGroup::showValues()
{
    const auto list = processor.getTimecodeSources();
    size_t n = 0;

    // Ticked sources take the upper places in the processor's order. A list of Art-Net, LTC gives
    // Art-Net, LTC, MIDI Time Code, Time of day, with the first two ticked.
    for (int i = 0; i < list.size && n < order.size(); ++i)
        if (std::find (everySource.begin(), everySource.end(), list.items[(size_t) i]) != everySource.end())
            order[n++] = list.items[(size_t) i];

    for (auto source : everySource)
        if (! list.contains (source))
            order[n++] = source;

    for (int i = 0; i < numSlots; ++i)
    {
        listed[(size_t) i] = list.contains (order[(size_t) i]);
        auto& slot = *slots[(size_t) i];
        slot.toggle.setButtonText (nameOf (order[(size_t) i]));
        // No notification here: a click handler started from this line would run tick() and
        // apply(), which calls this method again.
        slot.toggle.setToggleState (listed[(size_t) i], juce::dontSendNotification);
        slot.raise.setEnabled (i > 0 && listed[(size_t) i]);
    }

    failoverField.setText (formatSeconds (processor.getFailoverSeconds()), juce::dontSendNotification);
    failbackField.setText (formatSeconds (processor.getFailbackSeconds()), juce::dontSendNotification);

    juce::StringArray names;

    for (int i = 0; i < list.size; ++i)
        names.add (shortNameOf (list.items[(size_t) i]));

    listButton.setButtonText (names.joinIntoString (", "));
    showStates();
}

// Relies on order and listed being current, so showValues() calls it last and the timer calls it
// alone only when the list is unchanged.
void SyncSourcesGroup::showStates()
{
    juce::String followed = "none";
    juce::StringArray states;

    for (int i = 0; i < numSlots; ++i)
    {
        if (listed[(size_t) i])
        {
            const auto state = processor.getSourceState (order[(size_t) i]);
            states.add (nameOf (order[(size_t) i]) + ": " + stateText (state));

            if (state == SourceSelector::State::followed)
                followed = nameOf (order[(size_t) i]);
        }
    }

    if (followedLabel.getText() != followed)
        followedLabel.setText (followed, juce::dontSendNotification);

    followedLabel.setTooltip (states.joinIntoString ("\n"));

    for (int i = 0; i < numSlots; ++i)
    {
        auto& slot = *slots[(size_t) i];
        // An unticked source is not asked for its state. It reads "off", to tell it from a ticked
        // source that is silent, though both are grey.
        const auto state = listed[(size_t) i] ? processor.getSourceState (order[(size_t) i]) : SourceSelector::State::silent;
        const juce::String shown = listed[(size_t) i] ? stateText (state) : "off";

        // The colour follows from the text, so both need setting only when the text changes; this
        // spares repaints at five polls a second.
        if (slot.state.getText() != shown)
        {
            slot.state.setText (shown, juce::dontSendNotification);
            slot.state.setColour (juce::Label::textColourId, state == SourceSelector::State::followed ? juce::Colour (0xff7fd67f) : state == SourceSelector::State::live ? juce::Colours::white
                                                                                                                                                                         : juce::Colours::grey);
        }
    }
}

void SyncSourcesGroup::timerCallback()
{
    // A page nobody sees needs no fresh states; it looks again once a second, and at once
    // when it shows.
    if (const auto wanted = isShowing() ? 200 : 1000; getTimerInterval() != wanted)
        startTimer (wanted);

    if (! isShowing())
        return;

    // The list may change elsewhere too (an OSC command, the source combo of older pages).
    auto shown = TimecodeSourceList();

    // Built the same way as in apply(), so that it equals the processor's list as long as nothing
    // else has changed it.
    for (int i = 0; i < numSlots; ++i)
        if (listed[(size_t) i])
            shown.add (order[(size_t) i]);

    if (shown != processor.getTimecodeSources())
        showValues();
    else
        showStates();
}

void SyncSourcesGroup::tick (int slot, bool shouldList)
{
    listed[(size_t) slot] = shouldList;

    // The clock always has a source to follow.
    if (std::find (listed.begin(), listed.end(), true) == listed.end())
        listed[(size_t) slot] = true;

    // Runs even when the last tick was just put back, because showValues() is what ticks the
    // button again after the click cleared it. Unticking the first of several sources also moves
    // it below those still ticked.
    apply();
}

void SyncSourcesGroup::raise (int slot)
{
    // The button is disabled in these cases too; the check keeps slot - 1 from going below 0.
    if (slot <= 0 || ! listed[(size_t) slot])
        return;

    std::swap (order[(size_t) slot], order[(size_t) slot - 1]);
    // The tick has to travel with its source, or the two arrays would no longer describe the same
    // row.
    std::swap (listed[(size_t) slot], listed[(size_t) slot - 1]);
    apply();
}

void SyncSourcesGroup::apply()
{
    TimecodeSourceList list;

    for (int i = 0; i < numSlots; ++i)
        if (listed[(size_t) i])
            list.add (order[(size_t) i]);

    // The processor takes the list before the settings are saved and before showValues() reads it
    // back. The callback comes last, when processor and rows agree; changes the timer finds do not
    // pass through here.
    processor.setTimecodeSources (list);
    processor.saveSyncSettings();
    showValues();

    if (onChanged != nullptr)
        onChanged();
}

void SyncSourcesGroup::setUpField (juce::TextEditor& field, const char* id, const char* tooltip,
                                   std::optional<double> (*parse) (const juce::String&),
                                   void (PluginProjectAudioProcessor::*set) (double) noexcept,
                                   double (PluginProjectAudioProcessor::*get)() const noexcept)
{
    field.setComponentID (id);
    field.setTooltip (tooltip);
    // Six characters are enough for two digits, the point and three decimals, as in 10.125. A
    // minus sign or a comma cannot be typed.
    field.setInputRestrictions (6, "0123456789.");

    const auto take = [&p = processor, &field, parse, set, get] {
        if (const auto value = parse (field.getText()))
        {
            (p.*set) (*value);
            p.saveSyncSettings();
        }

        // Runs whether or not the text was a value: rejected text gives way to the value in force,
        // and accepted text is tidied, so 2.50 becomes 2.5.
        field.setText (formatSeconds ((p.*get)()), juce::dontSendNotification);
    };

    // Return and a later loss of focus both run it; the second time it just takes the tidied text
    // again.
    field.onReturnKey = take;
    field.onFocusLost = take;
}
