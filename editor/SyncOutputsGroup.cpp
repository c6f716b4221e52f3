/*
 * Builds a table of the timecode outputs and carries its edits to the processor. The constructor
 * makes the rows and gives the table callbacks that read switches, offsets and rates from the
 * processor, so no setting is stored here. An edit runs through setOffsetText, setRate or
 * setSwitch: each changes a copy of the settings, hands it back and then calls onChanged. A timer
 * watches for switches changed elsewhere and has the table read its values again.
 */
#include "SyncOutputsGroup.h"

namespace
{
// A choice's position here plus one is its item id in the rate combo, since JUCE keeps id 0 for
// "nothing selected": fps25 at index 2 is item 3. Filling, reading and showing the combo all rely
// on this order.
const OutputRate rateChoices[] = { OutputRate::source, OutputRate::fps24, OutputRate::fps25, OutputRate::fps2997df, OutputRate::fps30 };

juce::String rateCaption (OutputRate rate)
{
    return rate == OutputRate::source ? juce::String ("read") : juce::String (OutputSettings::rateName (rate));
}
} // namespace

SyncOutputsGroup::SyncOutputsGroup (PluginProjectAudioProcessor& p)
    : SettingsGroup ("Outputs"), processor (p)
{
    // The two flags are hasSwitch and hasRate. The rows are set up only here, so a row number
    // keeps its meaning for as long as the group lives.
    rows.push_back ({ OutputId::mtc, "MTC", false, true });
    rows.push_back ({ OutputId::ltcOut, "LTC", false, true });

    // A plug-in has no Art-Net or OSC sockets: they belong to our own program's shell.
    if (! processor.runsAsPlugIn())
    {
        rows.push_back ({ OutputId::artNet, "Art-Net", true, true });
        rows.push_back ({ OutputId::osc, "OSC", true, true });
    }

    table.setComponentID ("tbl_Outputs");
    table.setSelectionMode (0);
    table.setHeaderHeight (cellHeight);
    table.setRowHeight (cellHeight);
    // The columns are added in the order of the Columns enum, by whose numbers the callbacks below
    // tell them apart.
    table.addColumn ("Output", 42, false, "MIDI Time Code, the jam-sync LTC (chasing the source), Art-Net TimeCode, OSC", true);
    table.addColumn ("On", 20, false, "Whether it sends, where it has a switch of its own", false);
    table.addColumn ("Offset", 68, false,
                     "Double-click to type the output's own offset, HH:MM:SS:FF or -HH:MM:SS:FF, counted in its own "
                     "frames and added after the page's offset",
                     false);
    table.addColumn ("Rate", 60, false, "The rate it sends at: the rate read, or 24, 25, 29.97 drop-frame or 30", false);

    table.addCustomColumn (switchColumn, [this] (int row) -> juce::Component* {
        if (! rows[(size_t) row].hasSwitch)
            return nullptr;

        auto* toggle = new juce::ToggleButton();
        // The row is looked up at the click and not captured, because the table may reuse a cell's
        // component for another row; onCustomComponentUpdated keeps the property current.
        toggle->onClick = [this, toggle] { setSwitch (toggle->getProperties()["row"], toggle->getToggleState()); };
        return toggle;
    });

    table.addCustomColumn (rateColumn, [this] (int) {
        auto* combo = new juce::ComboBox();
        combo->setJustificationType (juce::Justification::centredLeft);
        // cellLook is declared before table, so it is destroyed after it and outlives the combos
        // in the cells.
        combo->setLookAndFeel (&cellLook);

        for (int i = 0; i < (int) std::size (rateChoices); ++i)
            combo->addItem (rateCaption (rateChoices[i]), i + 1);

        // With nothing selected the id is 0, which would index the choices at -1.
        combo->onChange = [this, combo] {
            if (combo->getSelectedId() > 0)
                setRate (combo->getProperties()["row"], rateChoices[combo->getSelectedId() - 1]);
        };
        return combo;
    });

    table.onCustomComponentUpdated = [this] (juce::Component* c, int columnId, int row) {
        if (c == nullptr)
            return;

        // Stored before anything else, as the click and change handlers take their row from it.
        c->getProperties().set ("row", row);
        const auto& r = rows[(size_t) row];
        const auto route = processor.getOutputRoute (r.id);

        if (auto* toggle = dynamic_cast<juce::ToggleButton*> (c); toggle != nullptr && columnId == switchColumn)
        {
            toggle->setComponentID ("btn_OutputOn" + juce::String (row));
            toggle->setToggleState (isSwitchedOn (r.id), juce::dontSendNotification);
        }

        if (auto* combo = dynamic_cast<juce::ComboBox*> (c); combo != nullptr && columnId == rateColumn)
        {
            combo->setComponentID ("cmb_OutputRate" + juce::String (row));
            combo->setEnabled (r.hasRate);
            combo->setTooltip (r.hasRate ? "The rate it sends at" : "It goes out at the rate read");
            const auto index = (int) std::distance (std::begin (rateChoices), std::find (std::begin (rateChoices), std::end (rateChoices), route.rate));
            // Sending no notification matters: setRate would otherwise save and call onChanged on
            // each refresh. A rate that is not among the five choices gives index 5 and id 6,
            // which no item has, so the combo shows no choice.
            combo->setSelectedId (index + 1, juce::dontSendNotification);
        }
    };

    table.getCellText = [this] (int columnId, int row) -> juce::String {
        if (row < 0 || row >= (int) rows.size())
            return {};

        if (columnId == outputColumn)
            return rows[(size_t) row].name;

        if (columnId == offsetColumn)
            return processor.getOutputRoute (rows[(size_t) row].id).offset.toString();

        return {};
    };

    table.setCellText = [this] (int columnId, int row, const juce::String& typed) {
        if (columnId == offsetColumn)
            setOffsetText (row, typed);
    };

    table.setNumRows ((int) rows.size());

    // The group's height is that of its rows: the table takes the room of all of them.
    addRow ({}, table);

    // With tableRows at 3 this adds two empty rows, which together with the table's own make the
    // group three rows high.
    for (int i = 1; i < tableRows; ++i)
    {
        spacers.push_back (std::make_unique<juce::Component>());
        addRow ({}, *spacers.back());
        spacers.back()->setVisible (false);
        spacers.back()->setInterceptsMouseClicks (false, false);
    }

    startTimer (500);
}

SyncOutputsGroup::~SyncOutputsGroup()
{
    // Stopped while the rows and the table still exist, since timerCallback reads both.
    stopTimer();
}

// Gives nullptr where the cell has no component yet or one of another type, so callers have to
// check.
juce::ComboBox* SyncOutputsGroup::getRateCombo (int row) const
{
    return dynamic_cast<juce::ComboBox*> (const_cast<ZelTableList&> (table).getTable().getCellComponent (rateColumn, row));
}

juce::ToggleButton* SyncOutputsGroup::getSwitch (int row) const
{
    return dynamic_cast<juce::ToggleButton*> (const_cast<ZelTableList&> (table).getTable().getCellComponent (switchColumn, row));
}

void SyncOutputsGroup::showValues()
{
    table.getTable().updateContent();
    table.repaint();
}

void SyncOutputsGroup::timerCallback()
{
    // Only a table that can be seen needs to follow the switches elsewhere; hidden, it looks
    // once a second, and catches up within a tick of coming into view.
    if (const auto wanted = isShowing() ? 500 : 1000; getTimerInterval() != wanted)
        startTimer (wanted);

    if (! isShowing())
        return;

    // The page's Art-Net and OSC groups have switches for the same settings.
    for (int row = 0; row < (int) rows.size(); ++row)
        if (auto* toggle = getSwitch (row); toggle != nullptr && rows[(size_t) row].hasSwitch
            && toggle->getToggleState() != isSwitchedOn (rows[(size_t) row].id))
        {
            // One refresh covers the whole table, so the first difference found ends the search.
            showValues();
            return;
        }
}

// Outputs without a switch of their own, MTC and LTC, come out as false.
bool SyncOutputsGroup::isSwitchedOn (OutputId id) const
{
    if (id == OutputId::artNet)
        return processor.getArtNetSettings().send;

    return id == OutputId::osc && processor.getOscSettings().send;
}

void SyncOutputsGroup::setOffsetText (int row, const juce::String& typed)
{
    if (row >= 0 && row < (int) rows.size())
        if (const auto offset = SyncOffset::parse (typed.trim()))
        {
            // The route is read first so that changing the offset leaves the output's rate as it
            // was; setRate does the same the other way round.
            auto route = processor.getOutputRoute (rows[(size_t) row].id);
            route.offset = *offset;
            processor.setOutputRoute (rows[(size_t) row].id, route);
            processor.saveSyncSettings();

            if (onChanged != nullptr)
                onChanged();
        }

    // Text that is no offset goes back to the one in force.
    showValues();
}

void SyncOutputsGroup::setRate (int row, OutputRate rate)
{
    // The range is tested before the row is used as an index, so the order of these conditions
    // matters.
    if (row < 0 || row >= (int) rows.size() || ! rows[(size_t) row].hasRate)
        return;

    auto route = processor.getOutputRoute (rows[(size_t) row].id);
    route.rate = rate;
    processor.setOutputRoute (rows[(size_t) row].id, route);
    processor.saveSyncSettings();

    if (onChanged != nullptr)
        onChanged();
}

// Any row with a switch that is not OSC is taken for Art-Net. A further output with a switch needs
// a branch of its own here and in isSwitchedOn.
void SyncOutputsGroup::setSwitch (int row, bool on)
{
    if (row < 0 || row >= (int) rows.size() || ! rows[(size_t) row].hasSwitch)
        return;

    if (rows[(size_t) row].id == OutputId::osc)
    {
        auto o = processor.getOscSettings();
        o.send = on;
        processor.setOscSettings (o);
    }
    else
    {
        auto a = processor.getArtNetSettings();
        a.send = on;
        processor.setArtNetSettings (a);
    }

    if (onChanged != nullptr)
        onChanged();
}

void SyncOutputsGroup::resized()
{
    // The base class lays out the rows first; the table's bounds set below then replace the ones
    // it got as a single row.
    SettingsGroup::resized();

    // The table spans the group's inside, under the title, over all of its rows.
    const auto top = SettingsGroup::rowHeight - 4;
    table.setBounds (getLocalBounds().withTrimmedTop (top).reduced (10, 0).withTrimmedBottom (8));
}
