/*
 * Runs the layout preview from the command line: it turns the arguments into settings, has a
 * LayoutPreview build and draw the pages, and saves them as pictures. Control passes through run()
 * in a fixed order, and the first step that gives a non-empty problem text ends it with an exit
 * status. Loading must come before drawing, since it both builds the pages and collects the
 * skipped parameters reported later. Results go to one stream and problems to the other.
 */
#include "LayoutPreviewCommand.h"

#include "LayoutPreview.h"

namespace LayoutPreviewCommand
{
namespace
{
constexpr const char* programName = "ticklane-layout";
// Limits each side by itself; renderPages() also limits the area. 16384 x 4096 at scale 1 is
// exactly its maxPixelsPerPage, and the same window at scale 2 is refused there.
constexpr int maxWindowSide = 16384;
constexpr float maxScale = 8.0f;

struct Arguments
{
    juce::File layout, outputFolder;
    // Stays empty without --size, which renderPages() takes as the layout's own size.
    juce::Rectangle<int> windowSize;
    float scale = 1.0f;
    bool help = false;
};

// Digits alone, so signs and spaces are refused. Six digits at most keep getIntValue() from
// overflowing before the caller checks the range.
bool isWholeNumber (const juce::String& s)
{
    return s.isNotEmpty() && s.length() <= 6 && s.containsOnly ("0123456789");
}

bool parseSize (const juce::String& text, juce::Rectangle<int>& size)
{
    // The x may be in either case. Without one, "1024" becomes the width and the height is empty,
    // so it is refused; "1x2x3" fails too, as its height reads "2x3".
    const auto width = text.upToFirstOccurrenceOf ("x", false, true);
    const auto height = text.fromFirstOccurrenceOf ("x", false, true);

    if (! isWholeNumber (width) || ! isWholeNumber (height))
        return false;

    size = { width.getIntValue(), height.getIntValue() };
    // isPositiveAndNotGreaterThan() lets 0 through, so isEmpty() is what refuses "0x512". An empty
    // size must not get past here, or it would mean the layout's own size.
    return juce::isPositiveAndNotGreaterThan (size.getWidth(), maxWindowSide)
        && juce::isPositiveAndNotGreaterThan (size.getHeight(), maxWindowSide)
        && ! size.isEmpty();
}

bool parseScale (const juce::String& text, float& scale)
{
    // Refuses signs, exponents and a second dot. A lone "." passes this test but reads as 0, which
    // the range below turns down.
    if (text.isEmpty() || ! text.containsOnly ("0123456789.") || text.indexOfChar ('.') != text.lastIndexOfChar ('.'))
        return false;

    scale = text.getFloatValue();
    return scale > 0.0f && scale <= maxScale;
}

/** Reads the arguments; returns an empty text or what is wrong with them. */
juce::String parse (const juce::StringArray& arguments, Arguments& result)
{
    juce::StringArray positional;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (argument == "--help" || argument == "-h")
        {
            // Ends the parsing at once, so whatever follows is not checked, while a mistake before
            // it is still reported.
            result.help = true;
            return {};
        }

        // Accepts both "--size 1024x512" and "--size=1024x512". The first form moves i on, so that
        // the loop does not take the value for a positional argument.
        const auto optionValue = [&] (const char* option, juce::String& value) {
            if (argument == option)
            {
                // An option at the very end gets an empty value, which parseSize() and
                // parseScale() refuse with their usual message.
                value = i + 1 < arguments.size() ? arguments[++i] : juce::String();
                return true;
            }

            if (argument.startsWith (juce::String (option) + "="))
            {
                value = argument.fromFirstOccurrenceOf ("=", false, false);
                return true;
            }

            return false;
        };

        juce::String value;

        if (optionValue ("--size", value))
        {
            if (! parseSize (value, result.windowSize))
                return "--size wants WIDTHxHEIGHT in pixels, each 1 to " + juce::String (maxWindowSide) + ", such as 1024x512, not \"" + value + "\"";
        }
        else if (optionValue ("--scale", value))
        {
            if (! parseScale (value, result.scale))
                return "--scale wants a number above 0 and up to " + juce::String ((int) maxScale) + ", such as 2, not \"" + value + "\"";
        }
        else if (argument.startsWith ("-") && argument != "-")
        {
            return "unknown option " + argument;
        }
        else
        {
            positional.add (argument);
        }
    }

    if (positional.size() != 2)
        return "wants a layout file and an output folder";

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // A relative path starts at the working directory; an absolute one is taken as it stands.
    result.layout = cwd.getChildFile (positional[0]);
    result.outputFolder = cwd.getChildFile (positional[1]);
    return {};
}

void printError (std::ostream& err, const juce::String& message)
{
    err << programName << ": " << message << "\n";
}
} // namespace

//==============================================================================
juce::String helpText()
{
    // Defaults, exit statuses and sample output are spelled out by hand here, so changes to
    // Arguments or run() must be repeated in this text.
    return R"(Usage: ticklane-layout LAYOUT.xml OUTDIR [--size WxH] [--scale S]

Builds a Ticklane layout description exactly as the program does and writes one
PNG picture a page to OUTDIR (created when missing), named by page number and
panel ID: 01-panel_main.png, 02-panel_help.png, ...

Images, fonts and HTML pages that the layout names are looked up in the layout
file's own folder first, then among the files built into the program, so new
pictures can be tried without rebuilding anything.

It prints one line for every parameter the builder left out and why - a missing
image, an unknown Type, a Parameter without its configuration element, or a
Restriction that excludes it - and then one line for every picture written. The
program itself leaves such parameters out without a word.

The preview counts as the standalone program: "Standalone" applies in ShowIf and
HideIf. A panel with SpecialFunction "AudioMidiSettings" gets its page and tab,
but the page stays empty: the device settings exist only in the running program.
No display and no audio device are needed.

Options:
  --size WxH   draw each page as the program shows it in a window of W x H
               pixels: scaled to fit, centred, black around it.
               Default: the Width and Height of the layout's Product.
  --scale S    pixels per window pixel, e.g. 2 as on a high-density screen.
               Default: 1.
  --help       show this text.

Exit status: 0 when the pictures were written, also when parameters were left
out; 1 when the layout can't be read, is not a layout, has no pages, or the
pictures can't be written, and then nothing is written; 2 for wrong arguments.

Example:
  $ ticklane-layout ~/layouts/MyUI.xml /tmp/preview --scale 2
  01-panel_main: skipped "knob_gain": missing image "gain-knob.png"
  wrote /tmp/preview/01-panel_main.png
  wrote /tmp/preview/02-panel_help.png
)";
}

int run (const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    Arguments args;

    if (const auto problem = parse (arguments, args); problem.isNotEmpty())
    {
        printError (err, problem + " (see " + programName + " --help)");
        return usageError;
    }

    if (args.help)
    {
        out << helpText();
        return success;
    }

    LayoutPreview preview;

    if (const auto problem = preview.load (args.layout); problem.isNotEmpty())
    {
        printError (err, problem);
        return failure;
    }

    juce::String problem;
    const auto pages = preview.renderPages (args.windowSize, args.scale, problem);

    // load() has already turned down a layout without pages, so an empty list means that
    // renderPages() has put its reason in problem.
    if (pages.empty())
    {
        printError (err, problem);
        return failure;
    }

    // Printed before the pictures are written, so the list appears even when writing fails.
    // Dropping four characters takes off ".png": "01-panel_main.png" gives "01-panel_main".
    for (const auto& skip : preview.getSkipped())
        out << LayoutPreview::pageFileName (skip.pageNumber, skip.panelId).dropLastCharacters (4)
            << ": skipped \"" << skip.parameterId << "\": " << skip.reason << "\n";

    if (const auto writeProblem = LayoutPreview::writePages (pages, args.outputFolder); writeProblem.isNotEmpty())
    {
        printError (err, writeProblem);
        return failure;
    }

    // Reached only once writePages() has moved every picture into place.
    for (const auto& page : pages)
        out << "wrote " << args.outputFolder.getChildFile (page.fileName).getFullPathName() << "\n";

    return success;
}
} // namespace LayoutPreviewCommand
