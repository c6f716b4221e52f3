/*
 * Turns the command line of one network listener into ArtNetDump::Options, runs the listener and
 * maps its result to an exit status. Every option is checked before the socket work starts, so a
 * mistyped value ends as a usage error and never as a failed listen. Packet lines go to the output
 * stream, while the listening notice and closing counts go to the error stream, which keeps --json
 * output free of other text. The command object holds no state, so run can be const.
 */
#include "ArtNetDump.h"
#include "CliCommand.h"
#include "engine/system/Ipv4Endpoint.h"

namespace
{
// Shows the Art-Net TimeCode a network carries, so that a user can check a console's or a
// media server's output, or Ticklane's own.
class ArtNetDumpCommand : public CliCommand
{
public:
    const char* getName() const override { return "artnet-dump"; }

    juce::String getUsage() const override
    {
        return "ticklane-cli artnet-dump [--json] [--bind ADDRESS] [--port N] [--count N] [--seconds S]\n";
    }

    juce::String getHelp() const override;
    int run (const juce::StringArray& args, CliReporter&) const override;
};

juce::String ArtNetDumpCommand::getHelp() const
{
    return "artnet-dump [--json] [--bind ADDRESS] [--port N] [--count N] [--seconds S]\n"
           "    Listens for Art-Net TimeCode (ArtTimeCode packets) and prints each one that passes\n"
           "    the checks, a line each: when it arrived (seconds since listening began), who sent\n"
           "    it (address:port), its stream id, the timecode and the rate (24, 25, 29.97df or\n"
           "    30). Every sender and every stream is shown. Standard error says where it listens,\n"
           "    and at the end how many packets came and why any were dropped: not Art-Net, too\n"
           "    short, another OpCode, protocol below 14, unknown type, a field out of range (hours\n"
           "    from 24, minutes or seconds from 60, frames beyond the rate) or no such drop-frame\n"
           "    label (frames 00 and 01 of a minute that drop-frame numbering leaves out). It runs\n"
           "    until --count or --seconds is reached, or until interrupted.\n"
           "    --json        one JSON object a line instead, without the heading\n"
           "    --bind        the local IPv4 address to listen on (default 0.0.0.0, every interface)\n"
           "    --port        the UDP port to listen on (default 6454, Art-Net's; 0 lets the\n"
           "                  system pick one)\n"
           "    --count N     stop after N packets\n"
           "    --seconds S   stop after S seconds\n"
           "    Example: ticklane-cli artnet-dump\n"
           "    Example: ticklane-cli artnet-dump --bind 192.168.1.20 --count 25 --json\n"
           "    Example: ticklane-cli artnet-dump --bind 127.0.0.1 --port 6455 --seconds 10\n";
}

//==============================================================================
int ArtNetDumpCommand::run (const juce::StringArray& args, CliReporter& report) const
{
    CliOptions a;

    if (auto error = a.parse (args, { "--bind", "--port", "--count", "--seconds" }, { "--json" }); error.isNotEmpty())
        return report.usageError (error);

    // Checked ahead of the option values, so a stray file name is reported first, quoted as typed.
    if (! a.positional.isEmpty())
        return report.usageError ("artnet-dump takes no file, only options; '" + a.positional[0] + "' is neither");

    ArtNetDump::Options options;
    options.json = a.has ("--json");
    options.bindAddress = a.value ("--bind", options.bindAddress);

    // Only the written form is checked here. A well-formed address that this machine does not own
    // gets past and comes back from ArtNetDump::run as cannotBind.
    if (! Ipv4Endpoint::parseDottedQuad (options.bindAddress).has_value())
        return report.usageError ("--bind takes a local IPv4 address such as 192.168.1.20 or 0.0.0.0, not '" + options.bindAddress + "'");

    // Without --port the parser is not called and options.port keeps its default. 0 is a valid
    // value here, unlike in --count below, where the range starts at 1.
    if (a.hasValue ("--port") && ! CliOptions::parseWholeNumber (a.value ("--port"), 0, 65535, options.port))
        return report.usageError ("--port takes a UDP port from 0 to 65535, not '" + a.value ("--port") + "'");

    if (a.hasValue ("--count") && ! CliOptions::parseWholeNumber (a.value ("--count"), 1, 1000000000, options.count))
        return report.usageError ("--count takes a number of packets from 1 on, not '" + a.value ("--count") + "'");

    if (a.hasValue ("--seconds"))
    {
        // getDoubleValue reads a leading number and ignores what follows, so "5s" would count as
        // 5. The character check refuses that, along with signs and exponents; the range check
        // then refuses 0.
        const auto text = a.value ("--seconds").trim();
        options.seconds = text.getDoubleValue();

        if (text.isEmpty() || ! text.containsOnly (".0123456789") || ! (options.seconds > 0.0 && options.seconds <= 1.0e6))
            return report.usageError ("--seconds takes a time in seconds above 0 such as 2.5, not '" + a.value ("--seconds") + "'");
    }

    auto& context = report.context;
    // The notice prints the port handed to the callback rather than options.port, which would read
    // 0 when the system was asked to pick one.
    const auto summary = ArtNetDump::run (options, context.out, report.stopCheck(), [&] (int port) {
        context.err << "listening on " << options.bindAddress << ":" << port << " for Art-Net TimeCode\n";
        context.err.flush();
    });

    // Leaves before the counts are printed, since nothing was listened to.
    if (summary.result == ArtNetDump::Result::cannotBind)
        return report.failure ("cannot listen on " + options.bindAddress + ":" + juce::String (options.port)
                               + " (not an address of this machine, or the port is taken)");

    // Printed ahead of the interruption check, so a run ended by the user still shows its counts.
    context.err << summary.packetsRead << " packets read, " << summary.shown << " shown; " << summary.drops << "\n";
    context.err.flush();

    if (summary.result == ArtNetDump::Result::stopped)
        return report.interrupted();

    return CliExitCode::success;
}
} // namespace

const CliCommand& getArtNetDumpCommand()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const ArtNetDumpCommand command;
    return command;
}
