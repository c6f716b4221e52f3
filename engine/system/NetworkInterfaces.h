#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** The machine's IPv4 interfaces, for choosing where Art-Net is listened for and where it is
    broadcast by default. Each call asks the system afresh: message thread, never the audio
    thread.
*/
namespace NetworkInterfaces
{
/** Every IPv4 address of the machine as a dotted quad, the loopback address 127.0.0.1
    always among them, in the order the system gives them.
*/
juce::StringArray listIpv4();

/** The interface meant when none was chosen: the first that is not a loopback address, or
    127.0.0.1 on a machine without a network.
*/
juce::String defaultInterface();

/** The directed broadcast address of the interface with this address, such as
    "192.168.1.255"; empty when the system names none (the loopback interface).
*/
juce::String broadcastAddressOf (const juce::String& interfaceAddress);
} // namespace NetworkInterfaces
