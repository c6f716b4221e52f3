/*
 * Edits the processor's OSC settings through toggles, text fields and combo boxes. Each control's
 * callback checks its input where needed and passes change() a small function that sets one field
 * in a copy of the current settings, which is then handed back to the processor. Text fields share
 * setUpField(), which after each attempt calls showValues() to read everything back from the
 * processor. The controls therefore hold no settings of their own, and showValues() writes to them
 * without notifications so that showing a value does not count as changing it.
 */
#include "OscSettingsGroup.h"

#include "engine/system/Ipv4Endpoint.h"
#include "engine/system/NetworkInterfaces.h"

namespace
{
// Runs parallel to formatItems: the same index must mean the same format in both. The combo's item
// IDs are that index plus one, because JUCE keeps ID 0 for "nothing selected".
const OscTimecodeFormat formats[] = { OscTimecodeFormat::string, OscTimecodeFormat::fields, OscTimecodeFormat::seconds };
const char* const formatItems[] = { "string HH:MM:SS:FF", "fields hh mm ss ff rate", "seconds since midnight" };
} // namespace

OscSettingsGroup::OscSettingsGroup (PluginProjectAudioProcessor& p)
    : SettingsGroup ("OSC"),
      processor (p)
{
    sendToggle.setComponentID ("btn_OscSend");
    sendToggle.setTooltip ("Sends one OSC message per frame at its frame edge, and the state and rate when they change");
    sendToggle.onClick = [this] { change ([this] (OscSettings& s) { s.send = sendToggle.getToggleState(); }); };

    setUpField (destinationField, "fld_OscDestination",
                "Where OSC goes: an address or host name, with :port when not 9000; empty sends nothing",
                [this] (const juce::String& typed) {
                    // Parsing comes first, and an empty result is accepted without being resolved,
                    // since it means that nothing is sent.
                    const auto parsed = SyncSettings::parseDestination (typed);
                    juce::String error;

                    // A name that does not resolve is refused here, while the user still looks at it.
                    if (! parsed.has_value() || (parsed->isNotEmpty() && ! Ipv4Endpoint::resolve (*parsed, OscSettings::defaultPort, error)))
                        return false;

                    // What is stored is the parsed text, not the address it resolved to. The
                    // capture by reference is fine because change() runs the function before it
                    // returns.
                    change ([&parsed] (OscSettings& s) { s.destination = *parsed; });
                    return true;
                });

    setUpField (addressField, "fld_OscAddress", "The OSC address each frame is sent to, /timecode unless set",
                [this] (const juce::String& typed) {
                    const auto parsed = OscSettings::parseAddress (typed);

                    if (parsed.has_value())
                        change ([&parsed] (OscSettings& s) { s.address = *parsed; });

                    return parsed.has_value();
                });

    formatCombo.setComponentID ("cmb_OscFormat");
    formatCombo.setTooltip ("What each frame's message carries: the timecode as text, as five numbers (the last is "
                            "MIDI Time Code's rate code), or as seconds since midnight");

    for (int i = 0; i < (int) std::size (formats); ++i)
        formatCombo.addItem (formatItems[i], i + 1);

    formatCombo.onChange = [this] {
        // With nothing selected the ID is 0 and the index -1, which the range check below keeps
        // from reading outside the array.
        const auto index = formatCombo.getSelectedId() - 1;

        if (index >= 0 && index < (int) std::size (formats))
            change ([index] (OscSettings& s) { s.format = formats[index]; });
    };

    listenToggle.setComponentID ("btn_OscListen");
    listenToggle.setTooltip ("Takes commands under /ticklane/ (generate, start, offset, rate, source, mtc, query, "
                             "subscribe) on the interface and port below");
    listenToggle.onClick = [this] { change ([this] (OscSettings& s) { s.listen = listenToggle.getToggleState(); }); };

    setUpField (portField, "fld_OscListenPort", "The UDP port commands are taken on: 1 to 65535, 9001 unless set",
                [this] (const juce::String& typed) {
                    const auto parsed = OscSettings::parsePort (typed);

                    if (parsed.has_value())
                        change ([&parsed] (OscSettings& s) { s.listenPort = *parsed; });

                    return parsed.has_value();
                });
    // This limits typing to five digits, which still lets 99999 through, so the range is left to
    // parsePort().
    portField.setInputRestrictions (5, "0123456789");

    interfaceCombo.setComponentID ("cmb_OscInterface");
    interfaceCombo.setTooltip ("The network commands are taken from: this machine alone (127.0.0.1) unless a "
                               "controller on another machine needs that machine's network");
    // The item's text is itself the setting, so it is taken only if it reads as a dotted address;
    // an empty selection changes nothing.
    interfaceCombo.onChange = [this] {
        const auto chosen = interfaceCombo.getText();

        if (Ipv4Endpoint::parseDottedQuad (chosen).has_value())
            change ([&chosen] (OscSettings& s) { s.listenInterface = chosen; });
    };

    setUpField (allowFromField, "fld_OscAllowFrom",
                "The addresses commands are taken from, separated by commas; empty for any sender that reaches the interface",
                [this] (const juce::String& typed) {
                    const auto parsed = OscSettings::parseAllowFrom (typed);

                    if (parsed.has_value())
                        change ([&parsed] (OscSettings& s) { s.allowFrom = *parsed; });

                    return parsed.has_value();
                });
    // These hints are only painted while a field is empty; getText() still returns an empty
    // string, which is what gets parsed.
    allowFromField.setTextToShowWhenEmpty ("any sender", juce::Colours::grey);
    destinationField.setTextToShowWhenEmpty ("nowhere", juce::Colours::grey);

    addRow ("Send OSC", sendToggle, rowHeight);
    addRow ("Destination", destinationField);
    addRow ("Address", addressField);
    addRow ("Format", formatCombo);
    addRow ("OSC control", listenToggle, rowHeight);
    addRow ("Port", portField);
    addRow ("Interface", interfaceCombo);
    addRow ("Allow from", allowFromField);

    showValues();
}

// Gives a field its ID, tooltip and font, and ties both ways of finishing an entry to the same
// handler. The take function parses the text and stores it if it is valid, returning whether it
// did.
void OscSettingsGroup::setUpField (juce::TextEditor& field, const char* id, const char* tooltip,
                                   std::function<bool (const juce::String&)> take)
{
    field.setComponentID (id);
    field.setTooltip (tooltip);
    field.setFont (16.0f);

    auto takeOrShowAgain = [this, take = std::move (take), &field] {
        // The result is not needed, because showValues() follows either way: refused text is
        // replaced by the value in force, and accepted text is shown as it was stored.
        take (field.getText());
        showValues();
    };

    // Both events get their own copy of the handler. Pressing Return and then leaving the field
    // runs it twice, the second time on the text showValues() has just put there.
    field.onReturnKey = takeOrShowAgain;
    field.onFocusLost = takeOrShowAgain;
}

void OscSettingsGroup::showValues()
{
    const auto& s = processor.getOscSettings();
    sendToggle.setToggleState (s.send, juce::dontSendNotification);
    listenToggle.setToggleState (s.listen, juce::dontSendNotification);
    destinationField.setText (s.destination, juce::dontSendNotification);
    addressField.setText (s.address, juce::dontSendNotification);
    portField.setText (juce::String (s.listenPort), juce::dontSendNotification);
    allowFromField.setText (s.allowFrom, juce::dontSendNotification);

    for (int i = 0; i < (int) std::size (formats); ++i)
        if (formats[i] == s.format)
            formatCombo.setSelectedId (i + 1, juce::dontSendNotification);

    // A stored interface that is gone stays chosen, so the setting is not lost.
    auto interfaces = NetworkInterfaces::listIpv4();
    // The default goes to the top before duplicates are removed. As removeDuplicates() keeps the
    // first of equal entries, the default stays first even if the system lists it as well.
    interfaces.insert (0, OscSettings::defaultListenInterface);
    interfaces.removeDuplicates (false);
    interfaces.addIfNotAlreadyThere (s.listenInterface);
    // The list is rebuilt on each call, so the old items must go before their IDs are used again.
    interfaceCombo.clear (juce::dontSendNotification);

    for (int i = 0; i < interfaces.size(); ++i)
        interfaceCombo.addItem (interfaces[i], i + 1);

    // The stored interface was added above if it was missing, so indexOf() finds it. The third
    // entry has index 2 and so ID 3.
    interfaceCombo.setSelectedId (interfaces.indexOf (s.listenInterface) + 1, juce::dontSendNotification);
}

// Works on a copy of the settings in force, so fields the function does not touch keep their
// values, and the processor learns of the change only through setOscSettings().
void OscSettingsGroup::change (const std::function<void (OscSettings&)>& apply)
{
    auto s = processor.getOscSettings();
    apply (s);
    processor.setOscSettings (s);
}
