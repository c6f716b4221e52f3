/*
 * Checks the guard that looks at a settings file before the framework's XML reader gets it. A
 * table of contents goes through the in-memory check and then through the one on disk, which must
 * agree; a file the framework wrote itself must pass; and the processor must start with its
 * defaults when its globals file is damaged. The first two tests work in temporary folders, while
 * the last plants its file in the user's own globals folder before it constructs the processor.
 */
#include "engine/processor/PluginProcessor.h"
#include "engine/settings/SettingsFileCheck.h"

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

namespace
{
// The last test plants a file here and expects the processor to find it, so this path has to agree
// with the one the processor uses on each platform.
juce::File globalsFolder()
{
#if JUCE_WINDOWS
    return juce::File (juce::SystemStats::getEnvironmentVariable ("APPDATA", {})).getChildFile ("Quillmarsh\\Ticklane");
#else
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Quillmarsh/Ticklane");
#endif
}

juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock block;

    // Takes the first byte of each int, which is its low byte on a little-endian machine: 0xc3
    // goes in as the single byte c3.
    for (const auto v : values)
        block.append (&v, 1);

    return block;
}

// The length leaves out the terminating zero, so the check sees only the bytes that a file would
// hold.
juce::MemoryBlock textOf (const char* text) { return { text, strlen (text) }; }
} // namespace

TEST (SettingsFileCheck, KeepsTextAndSetsAsideWhatTheReaderCannotBeTrustedWith)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock content;
        // True: the content passes and the file stays, with no message. False: it is refused,
        // moved to the ".damaged" name and reported.
        bool kept;
    };

    juce::MemoryBlock huge;
    huge.setSize ((size_t) SettingsFileCheck::largestFileBytes + 1, true);
    huge.fillWith ((juce::uint8) 'a');

    // Content without any document element is kept if it is empty, blank or just a declaration,
    // while bare text is refused. The reference &#x1F; has to pass because the framework writes
    // control characters that way, as the next test does with character 31.
    const Case cases[] = {
        { "the program's own file", textOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"a\" val=\"1\"/>\n</PROPERTIES>\n"), true },
        { "an empty file", {}, true },
        { "white space only", textOf ("\n  \n"), true },
        { "text that is no XML", textOf ("offset = 01:00:00:00"), false },
        { "a nested setup, as the shell writes its devices", textOf ("<PROPERTIES>\n  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\"/>\n  </VALUE>\n</PROPERTIES>\n"), true },
        { "text between the elements", textOf ("<PROPERTIES>here<VALUE name=\"a\" val=\"1\"/></PROPERTIES>"), false },
        { "tags that do not close in order", textOf ("<PROPERTIES><VALUE name=\"a\"></PROPERTIES></VALUE>"), false },
        { "a second document element", textOf ("<PROPERTIES/><PROPERTIES/>"), false },
        { "a named reference the writer never makes", textOf ("<P v=\"&nbsp;\"/>"), false },
        { "UTF-8 beyond ASCII", textOf ("<PROPERTIES><VALUE name=\"n\" val=\"Caf\xc3\xa9\"/></PROPERTIES>"), true },
        { "a byte no UTF-8 has", bytesOf ({ '<', 'P', 0xff, '>' }), false },
        { "a sequence cut short", bytesOf ({ '<', 'V', 0xc3 }), false },
        { "a continuation byte without its lead", bytesOf ({ 'a', 0x80, 'b' }), false },
        { "a comment", textOf ("<?xml version=\"1.0\"?>\n<!-- kept by hand -->\n<PROPERTIES/>"), true },
        { "a processing instruction inside, between text", textOf ("<?xml version=\"1.0\"?><P>a<?pi x?>b</P>"), false },
        { "a declaration and nothing after it", textOf ("<?xml version=\"1.0\"?>"), true },
        { "a document type with entities", textOf ("<?xml version=\"1.0\"?><!DOCTYPE P [<!ENTITY a \"aaaa\">]><P>&a;</P>"), false },
        { "whole character references", textOf ("<P><V val=\"a&#10;b&#x1F;c\"/></P>"), true },
        { "a character reference cut short", textOf ("<P><V val=\"a&#x"), false },
        { "a character reference without its semicolon", textOf ("<P><V val=\"a&#12a\"/></P>"), false },
        { "larger than any settings file", huge, false },
    };

    // createTempFile only picks an unused name; the folder exists once createDirectory has run.
    const auto folder = juce::File::createTempFile ("settings-check");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (SettingsFileCheck::isReadable (c.content.getData(), c.content.getSize()), c.kept);

        const auto file = folder.getChildFile ("Ticklane.globals");
        const auto aside = folder.getChildFile ("Ticklane.globals.damaged");
        ASSERT_TRUE (file.replaceWithData (c.content.getData(), c.content.getSize()) || c.content.isEmpty());

        // replaceWithData deletes its target when given no bytes, so the empty case needs its file
        // created separately.
        if (c.content.isEmpty())
        {
            ASSERT_TRUE (file.create().wasOk());
        }

        const auto message = SettingsFileCheck::setAsideIfUnreadable (file);

        EXPECT_EQ (message.isEmpty(), c.kept) << message;
        EXPECT_EQ (file.existsAsFile(), c.kept);
        EXPECT_EQ (aside.existsAsFile(), ! c.kept);

        if (! c.kept)
        {
            // The old file is there to look at, byte for byte; the line says where.
            juce::MemoryBlock keptAside;
            ASSERT_TRUE (aside.loadFileAsData (keptAside));
            EXPECT_EQ (keptAside, c.content);
            EXPECT_TRUE (message.contains ("Ticklane.globals.damaged")) << message;
            EXPECT_FALSE (message.containsChar ('\n'));
        }

        // Without this, the copy from a refused row would still be there for the next kept row,
        // such as the nested setup after the text that is no XML, and its check that nothing was
        // set aside would fail.
        aside.deleteFile();
    }

    // A file that does not exist is no damage: no message comes back.
    EXPECT_TRUE (SettingsFileCheck::setAsideIfUnreadable (folder.getChildFile ("absent")).isEmpty());
    folder.deleteRecursively();
}

TEST (SettingsFileCheck, KeepsWhatTheFrameworkWritesWhateverTheValues)
{
    const auto folder = juce::File::createTempFile ("settings-written");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto file = folder.getChildFile ("Ticklane.settings");

    {
        // The settings object lives only in this block, since its destructor may still write
        // pending changes; it has to be gone before the file is checked.
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile settings (file, options);
        settings.setValue ("plain", "01:00:00:00");
        // Holds the markup characters that need escaping, and the endings of a CDATA section and
        // of a comment.
        settings.setValue ("quotes and markup", "\"a\" & 'b' <c> ]]> -->");
        settings.setValue ("lines", "one\ntwo\r\nthree\tfour");
        // UTF-8 sequences of two, three and four bytes, so that each multi-byte length is covered.
        settings.setValue ("beyond ASCII", juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xac")));
        settings.setValue ("control", juce::String::charToString (1) + juce::String::charToString (31));
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        setup.createNewChildElement ("MIDIINPUT")->setAttribute ("name", "Port <1> & \"2\"");
        // An XML value is saved as a child element instead of a val attribute, the same nested
        // shape as the DEVICESETUP row in the table above.
        settings.setValue ("audioSetup", &setup);
        ASSERT_TRUE (settings.save());
    }

    // Read before the check, because a refusal would move the file away and leave the failure
    // message nothing to show.
    const auto written = file.loadFileAsString();
    EXPECT_TRUE (SettingsFileCheck::setAsideIfUnreadable (file).isEmpty()) << written;
    EXPECT_TRUE (file.existsAsFile());
    folder.deleteRecursively();
}

TEST (SettingsFileCheck, TheProcessorStartsWithItsDefaultsBesideADamagedGlobalsFile)
{
    // Bytes that once held the framework's XML reader for good: the processor must come up.
    const auto folder = globalsFolder();
    // Clears what earlier runs left, so that a ".damaged" file found below can only come from this
    // one.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto file = folder.getChildFile ("Ticklane.globals");
    // A declaration and two opened tags, then four bytes that occur nowhere in UTF-8, then a
    // processing instruction cut off after its first letter.
    const auto damaged = bytesOf ({ '<', '?', 'x', 'm', 'l', '?', '>', '<', 'P', 'R', 'O', 'P', 'E', 'R', 'T', 'I', 'E', 'S', '>',
                                    '<', 'V', 'A', '>', 0xff, 0xff, 0xff, 0xff, '<', '?', 'x' });
    ASSERT_TRUE (file.replaceWithData (damaged.getData(), damaged.getSize()));

    // The damaged file must be in place by now: the expectations below follow directly on
    // construction, with no prepareToPlay between.
    PluginProjectAudioProcessor p;

    EXPECT_EQ (p.getFreewheelSeconds(), SyncSettings::defaultFreewheelSeconds);
    EXPECT_TRUE (p.getOffset().isZero());
    EXPECT_TRUE (folder.getChildFile ("Ticklane.globals.damaged").existsAsFile());

    // A fresh file in its place, which the program reads as its own.
    const auto xml = juce::parseXML (file);
    // parseXML gives null for a file that is missing or does not parse, so this has to stop the
    // test before the tag name is read. The processor is still alive here, so the new file cannot
    // have waited for its destructor.
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), juce::String ("PROPERTIES"));
}
