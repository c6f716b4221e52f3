/*
 * Answers questions about the machine's IPv4 addresses through juce::IPAddress; defaultInterface()
 * chooses from what listIpv4() returns, so its result follows the system's order.
 */
#include "NetworkInterfaces.h"

namespace NetworkInterfaces
{
juce::StringArray listIpv4()
{
    juce::StringArray result;

    // Passing false leaves IPv6 addresses out.
    for (const auto& address : juce::IPAddress::getAllAddresses (false))
        result.addIfNotAlreadyThere (address.toString());

    if (! result.contains ("127.0.0.1"))
        result.add ("127.0.0.1");

    return result;
}

juce::String defaultInterface()
{
    for (const auto& address : listIpv4())
        if (! address.startsWith ("127."))
            return address;

    return "127.0.0.1";
}

juce::String broadcastAddressOf (const juce::String& interfaceAddress)
{
    const auto broadcast = juce::IPAddress::getInterfaceBroadcastAddress (juce::IPAddress (interfaceAddress));

    // Loopback is tested by its text as well, so it yields an empty string even if the system
    // names a broadcast address for it.
    if (broadcast.isNull() || interfaceAddress.startsWith ("127."))
        return {};

    return broadcast.toString();
}
} // namespace NetworkInterfaces
