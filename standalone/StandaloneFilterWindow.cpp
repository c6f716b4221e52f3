/*
 * Builds the window around a plug-in holder and keeps the window and the processor's editor the
 * same size. Resizing the window reaches the editor through the content component, and a change
 * made by the editor comes back through a component listener. Construction goes from holder to
 * content to screen position. Destruction stores the position and processor state first, then
 * removes the content before the holder, because the editor needs its processor until it is gone.
 */
#include "StandaloneFilterWindow.h"

#include "layout/PluginUI.h"

namespace ZelStandalone
{

namespace SettingsKeys
{
static constexpr const char* windowX = "windowX";
static constexpr const char* windowY = "windowY";
// Stands for a missing coordinate. Other negative values are valid, as on a screen left of the
// main one, but a window stored at exactly -100 on either axis is centred at the next start.
static constexpr int notStored = -100;
}

//==============================================================================
StandaloneFilterWindow::StandaloneFilterWindow (const juce::String& title,
                                                juce::Colour backgroundColour,
                                                juce::PropertySet* settingsToUse,
                                                const juce::String& preferredDefaultDeviceName,
                                                const juce::Array<StandalonePluginHolder::ChannelCounts>& channels,
                                                StandalonePluginHolder::ProcessorFactory factory)
    : juce::DocumentWindow (title, backgroundColour, minimiseButton | closeButton, true)
{
    setUsingNativeTitleBar (false);
    setTitleBarButtonsRequired (minimiseButton | closeButton, false);

    // The holder must exist before the content: building the editor makes the device settings
    // page, which looks the holder up through StandalonePluginHolder::getInstance(), and that
    // finds this window on the desktop.
    holder = std::make_unique<StandalonePluginHolder> (settingsToUse, preferredDefaultDeviceName,
                                                       channels, std::move (factory));

    // Captures nothing and looks the holder up on each call, so it keeps no pointer to this window
    // and returns null once no holder can be found.
    PluginUI::setDeviceSettingsFactory ([]() -> std::unique_ptr<juce::Component> {
        if (auto* running = StandalonePluginHolder::getInstance())
            return running->createSettingsComponent();

        return nullptr;
    });

    // The true makes the window fit the content, now and whenever the content changes its own
    // size.
    setContentOwned (new MainContentComponent (*this), true);

    // Runs after the content is set, since centring uses the window's final size.
    restorePosition();

    if (auto* processor = holder->getProcessor())
        if (auto* editor = processor->getActiveEditor())
            setResizable (editor->isResizable(), false);
}

StandaloneFilterWindow::~StandaloneFilterWindow()
{
    if (auto* settings = holder->getSettings())
    {
        settings->setValue (SettingsKeys::windowX, getX());
        settings->setValue (SettingsKeys::windowY, getY());
    }

    // Detaches the processor from the player first, so no audio block runs while its state is
    // read.
    holder->stopPlayback();
    holder->saveProcessorState();

    clearContentComponent();
    holder = nullptr;
}

void StandaloneFilterWindow::restorePosition()
{
    auto x = SettingsKeys::notStored;
    auto y = SettingsKeys::notStored;

    if (auto* settings = holder->getSettings())
    {
        x = settings->getIntValue (SettingsKeys::windowX, SettingsKeys::notStored);
        y = settings->getIntValue (SettingsKeys::windowY, SettingsKeys::notStored);
    }

    if (x == SettingsKeys::notStored || y == SettingsKeys::notStored)
    {
        centreWithSize (getWidth(), getHeight());
        return;
    }

    const auto bounds = getBounds().withPosition (x, y);

    // Lets the constrainer adjust the stored position to its limits; the four false flags say that
    // no edge is being dragged.
    if (auto* windowConstrainer = getConstrainer())
        windowConstrainer->setBoundsForComponent (this, bounds, false, false, false, false);
    else
        setBounds (bounds);
}

//==============================================================================
void StandaloneFilterWindow::resized()
{
    juce::DocumentWindow::resized();
}

// Saves nothing itself: the application's shutdown() destroys the window, and the destructor
// stores position and state.
void StandaloneFilterWindow::closeButtonPressed()
{
    juce::JUCEApplicationBase::quit();
}

//==============================================================================
StandaloneFilterWindow::MainContentComponent::MainContentComponent (StandaloneFilterWindow& window)
    : owner (window)
{
    auto* processor = owner.getHolder()->getProcessor();
    jassert (processor != nullptr);

    // Without an editor the pointer stays null, and the sizing methods below return early.
    editor.reset (processor->hasEditor() ? processor->createEditorIfNeeded() : nullptr);

    if (editor != nullptr)
    {
        editor->addComponentListener (this);
        addAndMakeVisible (editor.get());
    }

    applyEditorSizeAndLimits();
}

StandaloneFilterWindow::MainContentComponent::~MainContentComponent()
{
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);

        // The processor must drop its pointer to the active editor before the editor is deleted.
        if (auto* processor = owner.getHolder()->getProcessor())
            processor->editorBeingDeleted (editor.get());

        editor = nullptr;
    }
}

void StandaloneFilterWindow::MainContentComponent::resized()
{
    if (editor == nullptr)
        return;

    // The editor may be scaled by a transform; give it the area in its own coordinates and let
    // its constrainer have the final word.
    const auto area = getLocalBounds().toFloat().transformedBy (editor->getTransform().inverted());
    // Rounds outwards: at scale 1.5, a width of 800 becomes 533.3, then 534, which the listener
    // reads back as 801.
    editor->setBoundsConstrained (area.getSmallestIntegerContainer());
}

// The resulting setSize() calls resized() again; the exchange ends once both sizes agree, as
// setting unchanged bounds notifies nobody.
void StandaloneFilterWindow::MainContentComponent::componentMovedOrResized (juce::Component&, bool, bool)
{
    if (editor == nullptr)
        return;

    const auto editorArea = editor->getBoundsInParent();
    setSize (editorArea.getWidth(), editorArea.getHeight());
}

void StandaloneFilterWindow::MainContentComponent::applyEditorSizeAndLimits()
{
    if (editor == nullptr)
        return;

    const auto editorArea = editor->getBoundsInParent();

    if (auto* editorConstrainer = editor->getConstrainer())
    {
        // The window's limits include its frame: the resizable border and the title bar.
        const auto frame = owner.getContentComponentBorder();
        const auto extraWidth = frame.getLeftAndRight();
        const auto extraHeight = frame.getTopAndBottom();

        // With an editor minimum of 600 and a frame 2 wide in total, the window's minimum width is
        // 602.
        owner.setResizeLimits (juce::jmax (10, editorConstrainer->getMinimumWidth() + extraWidth),
                               juce::jmax (10, editorConstrainer->getMinimumHeight() + extraHeight),
                               editorConstrainer->getMaximumWidth() + extraWidth,
                               editorConstrainer->getMaximumHeight() + extraHeight);
    }

    setSize (editorArea.getWidth(), editorArea.getHeight());
}

} // namespace ZelStandalone
