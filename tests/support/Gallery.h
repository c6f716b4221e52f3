#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

/** Small helpers for the gallery tools, which render widgets to PNG files so that a person can
    look at them. They are tools, not tests: nothing here asserts.
*/
namespace Gallery
{
/** The folder named on the command line, or a fixed folder under the temporary directory. */
inline juce::File folderFromCommandLine (int argc, char** argv)
{
    const juce::File folder (argc > 1 ? juce::String (argv[1])
                                      : juce::File::getSpecialLocation (juce::File::tempDirectory)
                                            .getChildFile ("ticklane-gallery")
                                            .getFullPathName());
    folder.createDirectory();
    return folder;
}

/** Renders the component at the given scale to NAME.png in the folder and prints the path. */
inline void save (juce::Component& c, const juce::File& folder, const juce::String& name, float scale = 2.0f)
{
    const auto image = c.createComponentSnapshot (c.getLocalBounds(), true, scale);
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    std::cout << file.getFullPathName() << "\n";
}
} // namespace Gallery
