/*
 * Checks the standalone window as a whole: its size and title bar, the position it opens at, what
 * it stores on closing, and how code inside an editor reaches the holder. The fixture marks the
 * process as standalone, which the holder lookup depends on, and owns the settings that windows
 * read when built and write when destroyed. Most tests build a window around a FakeProcessor and
 * look at it through the pointer the factory fills in. The last two use processors with editors
 * that call back into the shell from their constructors, while the window is still being built.
 */
#include <gtest/gtest.h>

#include "ShellTestDoubles.h"
#include "layout/PluginUI.h"
#include "standalone/StandaloneFilterWindow.h"

using namespace ShellTestDoubles;
using ZelStandalone::StandaloneFilterWindow;
using ZelStandalone::StandalonePluginHolder;

namespace
{
const juce::Array<StandalonePluginHolder::ChannelCounts> stereo { StandalonePluginHolder::ChannelCounts { 2, 2 } };

class StandaloneFilterWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousWrapperType = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    }

    void TearDown() override
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previousWrapperType;
    }

    // The window keeps using the fixture's settings until it is destroyed, and its factory writes
    // to the fixture's processor pointer. Both are members, so they outlive a window held in a
    // test body. The processor pointer is valid only as long as the window that made it.
    std::unique_ptr<StandaloneFilterWindow> makeWindow (FakeProcessor::Options options = {})
    {
        return std::make_unique<StandaloneFilterWindow> ("Ticklane", juce::Colours::black, &settings, juce::String(),
                                                         stereo, makeFactory (processor, options));
    }

    static juce::Rectangle<int> screenArea()
    {
        // The user area leaves out task bars and docks, and centring is measured against it.
        // Without a display the result is an empty rectangle.
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            return display->userArea;

        return {};
    }

    juce::PropertySet settings;
    FakeProcessor* processor = nullptr;
    juce::AudioProcessor::WrapperType previousWrapperType {};
};
} // namespace

//==============================================================================
TEST_F (StandaloneFilterWindowTest, ContentIsExactlyTheEditorAndFollowsIt)
{
    FakeProcessor::Options options;
    options.editorWidth = 1024;
    options.editorHeight = 512;
    auto window = makeWindow (options);

    auto* content = window->getContentComponent();
    ASSERT_NE (content, nullptr);
    auto* editor = processor->getActiveEditor();
    ASSERT_NE (editor, nullptr);

    // The content sits below the title bar and inside the frame, so its offset is dropped and the
    // size alone is compared.
    EXPECT_EQ (content->getBounds().withZeroOrigin(), juce::Rectangle<int> (1024, 512));
    EXPECT_EQ (editor->getBoundsInParent(), juce::Rectangle<int> (1024, 512));

    // This border includes the title bar as well as the frame. It stays the same when the editor
    // changes size, so it serves for both comparisons: a width of 1024, and later 640, plus the
    // left and right edges.
    const auto frame = window->getContentComponentBorder();
    EXPECT_EQ (window->getWidth(), 1024 + frame.getLeftAndRight());
    EXPECT_EQ (window->getHeight(), 512 + frame.getTopAndBottom());

    // An editor that changes its own size takes the window with it.
    editor->setSize (640, 300);
    EXPECT_EQ (content->getWidth(), 640);
    EXPECT_EQ (content->getHeight(), 300);
    EXPECT_EQ (window->getWidth(), 640 + frame.getLeftAndRight());
    EXPECT_EQ (window->getHeight(), 300 + frame.getTopAndBottom());
}

TEST_F (StandaloneFilterWindowTest, HasItsOwnTitleBarWithMinimiseAndCloseOnly)
{
    auto window = makeWindow();

    EXPECT_EQ (window->getName(), "Ticklane");
    EXPECT_FALSE (window->isUsingNativeTitleBar());
    EXPECT_NE (window->getMinimiseButton(), nullptr);
    EXPECT_NE (window->getCloseButton(), nullptr);
    EXPECT_EQ (window->getMaximiseButton(), nullptr);
    EXPECT_TRUE (window->isOnDesktop());

    // The close button sits at the right-hand end of the title bar.
    auto* close = window->getCloseButton();
    EXPECT_GT (close->getX(), window->getWidth() / 2);
    // The button has to end exactly where the right-hand border begins.
    EXPECT_EQ (close->getRight(), window->getWidth() - window->getBorderThickness().getRight());
}

TEST_F (StandaloneFilterWindowTest, IsResizableExactlyWhenTheEditorIs)
{
    for (const bool resizable : { false, true })
    {
        FakeProcessor::Options options;
        options.editorResizable = resizable;
        auto window = makeWindow (options);

        EXPECT_EQ (window->isResizable(), resizable);

        // Even a resizable window must not show a corner grip, which would lie on top of the
        // editor.
        for (auto* child : window->getChildren())
            EXPECT_EQ (dynamic_cast<juce::ResizableCornerComponent*> (child), nullptr);
    }
}

TEST_F (StandaloneFilterWindowTest, OpensAtTheStoredPositionOrCentred)
{
    struct Case
    {
        const char* x;
        const char* y;
        bool centred;
        // Read only for cases that are not centred.
        int expectedX, expectedY;
    };
    // Both coordinates must be present and usable, or the window is centred: one alone is not
    // enough, and -100 counts as absent. Zero is a real position, so { "0", "0" } must open in the
    // top left corner and not be taken for a missing value.
    const Case cases[] = {
        { nullptr, nullptr, true, 0, 0 },
        { "40", nullptr, true, 0, 0 },
        { nullptr, "60", true, 0, 0 },
        { "-100", "60", true, 0, 0 },
        { "40", "60", false, 40, 60 },
        { "0", "0", false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("x ") + (c.x != nullptr ? c.x : "absent") + ", y " + (c.y != nullptr ? c.y : "absent"));

        // The window of the previous round stored its position when it was destroyed, so without
        // this the "absent" cases would find old values.
        settings.clear();
        if (c.x != nullptr)
            settings.setValue ("windowX", juce::String (c.x));
        if (c.y != nullptr)
            settings.setValue ("windowY", juce::String (c.y));

        auto window = makeWindow();

        // Centres are compared instead of corners, so the expectation does not depend on the size
        // of the window.
        if (c.centred)
            EXPECT_EQ (window->getBounds().getCentre(), screenArea().getCentre());
        else
            EXPECT_EQ (window->getPosition(), juce::Point<int> (c.expectedX, c.expectedY));
    }
}

TEST_F (StandaloneFilterWindowTest, ClosingStoresPositionProcessorStateAndDevices)
{
    FakeProcessor::Options options;
    options.state = juce::MemoryBlock ("xyz", 3);

    auto window = makeWindow (options);
    window->setTopLeftPosition (33, 44);
    // Destroying the window is what triggers the saving, so the settings can be checked only after
    // this.
    window = nullptr;

    // The fallback of -1 differs from the expected 33 and 44, so a missing key fails the test.
    EXPECT_EQ (settings.getIntValue ("windowX", -1), 33);
    EXPECT_EQ (settings.getIntValue ("windowY", -1), 44);
    // The state is stored as text in MemoryBlock's own base64 form, so the expected value is made
    // with the same function.
    EXPECT_EQ (settings.getValue ("filterState"), juce::MemoryBlock ("xyz", 3).toBase64Encoding());
    EXPECT_TRUE (settings.containsKey ("audioSetup"));
    EXPECT_TRUE (settings.containsKey ("shouldMuteInput"));

    // The moved window comes back where it was left.
    auto reopened = makeWindow (options);
    // This position can come only from the settings, as the new window is built from nothing else
    // that knows about 33 and 44.
    EXPECT_EQ (reopened->getPosition(), juce::Point<int> (33, 44));
}

//==============================================================================
TEST_F (StandaloneFilterWindowTest, HolderLookupFindsOnlyTheRunningStandaloneWindow)
{
    EXPECT_EQ (StandalonePluginHolder::getInstance(), nullptr);

    auto window = makeWindow();
    ASSERT_NE (window->getHolder(), nullptr);
    EXPECT_EQ (StandalonePluginHolder::getInstance(), window->getHolder());

    // Other windows on the desktop are not mistaken for it.
    juce::DocumentWindow other ("Other", juce::Colours::grey, 0);
    other.addToDesktop();
    EXPECT_EQ (StandalonePluginHolder::getInstance(), window->getHolder());

    // The window still exists here, so a null result shows that the lookup also depends on the
    // wrapper type.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
    EXPECT_EQ (StandalonePluginHolder::getInstance(), nullptr);

    // Back to standalone before the window goes, so that the last null result is due to the
    // missing window and not to the type.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    window = nullptr;
    EXPECT_EQ (StandalonePluginHolder::getInstance(), nullptr);
}

TEST_F (StandaloneFilterWindowTest, TheEditorCanFindTheHolderWhileItIsBeingBuilt)
{
    // The product's settings page looks the holder up from inside the editor's constructor.
    struct LookingEditor : public juce::AudioProcessorEditor
    {
        explicit LookingEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)
        {
            // Stored during construction and compared later, because the test can reach the holder
            // itself only once the window is complete.
            found = StandalonePluginHolder::getInstance();
            setSize (200, 100);
        }

        StandalonePluginHolder* found = nullptr;
    };

    struct LookingProcessor : public FakeProcessor
    {
        LookingProcessor() : FakeProcessor ({}) {}
        juce::AudioProcessorEditor* createEditor() override { return new LookingEditor (*this); }
    };

    // The window makes the processor and its editor in its own constructor, so the lookup has
    // already happened when this statement ends.
    StandaloneFilterWindow window ("Ticklane", juce::Colours::black, &settings, {}, stereo,
                                   [] { return std::make_unique<LookingProcessor>(); });

    auto* editor = dynamic_cast<LookingEditor*> (window.getHolder()->getProcessor()->getActiveEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->found, window.getHolder());
}

TEST_F (StandaloneFilterWindowTest, TheLayoutGetsTheDeviceSettingsOfTheWindowBeingBuilt)
{
    // The product's settings page asks the layout for the panel from inside the editor's
    // constructor; the window hands the layout how to make it.
    struct SettingsProbe : public PluginUI
    {
        // Makes the layout's panel function callable from the test.
        std::unique_ptr<juce::Component> panel() { return createDeviceSettingsComponent(); }
    };

    struct ProbingEditor : public juce::AudioProcessorEditor
    {
        explicit ProbingEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)
        {
            // This temporary probe has no link to the window. That it gets a panel at all shows
            // that what the window hands over is shared between layout objects and is in place
            // before the editor is made.
            panel = SettingsProbe().panel();
            setSize (200, 100);
        }

        // The editor owns the panel, so the panel is destroyed with it, while the window is being
        // taken down.
        std::unique_ptr<juce::Component> panel;
    };

    struct ProbingProcessor : public FakeProcessor
    {
        ProbingProcessor() : FakeProcessor ({}) {}
        juce::AudioProcessorEditor* createEditor() override { return new ProbingEditor (*this); }
    };

    {
        // The inner scope destroys the window before the final check, which expects the layout to
        // make no panel once the window is gone.
        StandaloneFilterWindow window ("Ticklane", juce::Colours::black, &settings, {}, stereo,
                                       [] { return std::make_unique<ProbingProcessor>(); });

        auto* editor = dynamic_cast<ProbingEditor*> (window.getHolder()->getProcessor()->getActiveEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_NE (dynamic_cast<StandalonePluginHolder::SettingsComponent*> (editor->panel.get()), nullptr);
    }

    EXPECT_EQ (SettingsProbe().panel(), nullptr);
}
