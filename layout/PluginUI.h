#pragma once

#include "controls/FocusCaret.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

class ImgAnimation;
class ImgRotaryKnob;
class ImgToggleButton;
class ImgVerticalSlider;
class MidiKeyboardWithOverlays;
class NeedleVuMeter;
class SingleFrameImgButton;
class TextFieldWithLabel;
class ZelCustomComboBox;
class ZelDropShadower;
class ZelHtmlTextEdit;
class ZelImageSlideSelector;
class ZelPadXY;
class ZelRealisticLED;
class ZelSlideMenu;
class ZelTableList;
class ZelVuMeter2;

/** The whole user interface, built at run time from an XML layout description.

    Every page and control is created by buildFromXml() and owned here; the owner talks to the
    controls only through their identifiers: it reads labels and text editors with findLabel()
    and findTextEditor(), pushes values with setValueById() and hears about user actions
    through onValueChanged.
*/
class PluginUI : public juce::Component,
                 public juce::Slider::Listener,
                 public juce::Button::Listener,
                 public juce::ComboBox::Listener,
                 public juce::MidiKeyboardState::Listener
{
public:
    //==============================================================================
    /** The page host: one tab per page along the top. */
    class ZelTabbedComponent : public juce::TabbedComponent
    {
    public:
        ZelTabbedComponent();

        void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

        std::function<void (int, const juce::String&)> onTabChanged;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelTabbedComponent)
    };

    //==============================================================================
    /** A label that reports a click instead of starting to edit its text. */
    class ClickableLabel : public juce::Label
    {
    public:
        ClickableLabel (const juce::String& name, const juce::String& labelText);

        void mouseUp (const juce::MouseEvent&) override;

        std::function<void (const juce::MouseEvent&)> onClick;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickableLabel)
    };

    //==============================================================================
    PluginUI();
    ~PluginUI() override;

    /** Builds the pages and controls the layout text describes. Call it once, after this
        component is visible, so that the page host is laid out. A text that can't be read
        leaves the interface empty.
    */
    void buildFromXml (const juce::String& layoutText);

    /** The first layout label or caption label with this identifier, or nullptr. */
    juce::Label* findLabel (const juce::String& id) const;

    /** The first layout text editor with this identifier, or nullptr. */
    juce::TextEditor* findTextEditor (const juce::String& id) const;

    /** The device settings panel shown on the settings page, or nullptr when there is none;
        the editor adds its own settings below the device choices.
    */
    juce::Component* getDeviceSettingsComponent() const noexcept { return settingsComponent.get(); }

    /** Pushes a value into every control with this identifier without a value report. */
    void setValueById (const juce::String& id, double value);

    /** Makes the builder look for the images, fonts and texts a layout names in this folder
        first, and among the embedded assets only when the folder has no such file, so that a
        layout's author can try new files without rebuilding the program. Call it before
        buildFromXml(). A name that leads out of the folder is not looked up there.
    */
    void setResourceFolder (const juce::File& folder);

    int getNumPages() const noexcept { return panels.size(); }

    /** Whether a tooltip window watches the mouse: only while the pointer moves over the UI,
        and for the rest time after it stops.
    */
    bool hasTooltipWindow() const noexcept { return tooltips.window != nullptr; }

    /** How long the pointer may rest on the UI before its tooltips stop being watched (and
        a tip that shows goes), as a tip goes on its own after a few seconds on Windows.
    */
    void setTooltipRestTime (int milliseconds) { tooltips.setRestTime (milliseconds); }
    static constexpr int defaultTooltipRestMs = 8000;

    juce::Component* getPage (int index) const noexcept { return panels[index]; }

    /** The page built from the panel with this identifier, or nullptr; the owner fills a panel
        the layout leaves empty for it.
    */
    juce::Component* findPage (const juce::String& panelId) const;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;

    //==============================================================================
    std::function<void (int pageIndex)> onPageChanged;
    std::function<void (const juce::String& productCode, const juce::String& id, double value)> onValueChanged;
    std::function<void (const juce::MidiMessage&)> onMidiMessage;

    /** Hears about every parameter the builder leaves out, with the reason, so that a tool can
        tell a layout's author what went wrong. The app leaves it empty and stays silent.
    */
    std::function<void (const juce::String& id, const juce::String& reason)> onParameterSkipped;

    juce::String productCode, productName;
    std::unique_ptr<ZelTabbedComponent> tabs;

    //==============================================================================
    /** Makes the device settings panel of the running application, or returns nullptr. */
    using DeviceSettingsFactory = std::function<std::unique_ptr<juce::Component>()>;

    /** The shell that owns the audio devices hands this in before it builds an interface;
        createDeviceSettingsComponent() calls it. Message thread only.
    */
    static void setDeviceSettingsFactory (DeviceSettingsFactory);

protected:
    //==============================================================================
    /** Whether the platform word "Standalone" applies and a device settings page is built. */
    virtual bool runsStandalone() const;

    /** The device settings panel of the running application, or nullptr when there is none
        (or no shell has handed in a DeviceSettingsFactory).
    */
    virtual std::unique_ptr<juce::Component> createDeviceSettingsComponent();

private:
    //==============================================================================
    struct ParameterSpec;

    // The walk over the layout, and the table from a control's Type to the function that
    // builds it (PluginUIBuilder.cpp).
    void buildPanel (const juce::XmlElement& panel, int layoutWidth, int layoutHeight);
    bool buildSettingsPage (juce::Component& page, const juce::XmlElement& panel, int layoutWidth, int layoutHeight);
    void buildParameter (juce::Component& page, const juce::XmlElement& parameter);
    void buildControl (juce::Component& page, const ParameterSpec&);
    void buildGroup (juce::Component& page, const ParameterSpec&);
    void skipParameter (const juce::String& id, const juce::String& reason);

    // Buttons, switches and combo boxes (PluginUIButtonControls.cpp).
    void buildComboBox (juce::Component& page, const ParameterSpec&);
    void buildToggleButton (juce::Component& page, const ParameterSpec&);
    void buildRadioButton (juce::Component& page, const ParameterSpec&);
    void buildTextButton (juce::Component& page, const ParameterSpec&);
    void buildSquareButton (juce::Component& page, const ParameterSpec&);
    void buildSingleImageButton (juce::Component& page, const ParameterSpec&);
    void buildCustomComboBox (juce::Component& page, const ParameterSpec&);
    void buildRockerSwitch (juce::Component& page, const ParameterSpec&);
    void buildImageButton (juce::Component& page, const ParameterSpec&);

    // Sliders, knobs, pads, meters and lights (PluginUIKnobAndMeterControls.cpp).
    void buildSlider (juce::Component& page, const ParameterSpec&);
    void buildImageKnob (juce::Component& page, const ParameterSpec&);
    void buildImageSlider (juce::Component& page, const ParameterSpec&);
    void buildCustomSlider (juce::Component& page, const ParameterSpec&);
    void buildCustomKnob (juce::Component& page, const ParameterSpec&);
    void buildPadXY (juce::Component& page, const ParameterSpec&);
    void buildNeedleMeter (juce::Component& page, const ParameterSpec&);
    void buildAnimation (juce::Component& page, const ParameterSpec&);
    void buildLed (juce::Component& page, const ParameterSpec&);
    void buildBarMeter (juce::Component& page, const ParameterSpec&);

    // Text, lists, menus and the keyboard (PluginUIListAndTextControls.cpp).
    void buildLabel (juce::Component& page, const ParameterSpec&);
    void buildTextEditor (juce::Component& page, const ParameterSpec&);
    void buildKeyboard (juce::Component& page, const ParameterSpec&);
    void buildTableList (juce::Component& page, const ParameterSpec&);
    void buildSlideSelector (juce::Component& page, const ParameterSpec&);
    void buildTextField (juce::Component& page, const ParameterSpec&);
    void buildSlideMenu (juce::Component& page, const ParameterSpec&);
    void buildHtmlView (juce::Component& page, const ParameterSpec&);

    // What the families share (PluginUIBuildSupport.*). The files a layout names are members
    // rather than free functions so that the places they are looked up in can follow the user
    // interface that asks.
    juce::Image loadImage (const juce::String& fileName) const;
    juce::Font loadFont (const juce::String& fileName, float height) const;
    juce::String loadText (const juce::String& fileName) const;
    juce::File findInResourceFolder (const juce::String& fileName) const;

    /** The image a control can't be made without; when it is missing, reports the parameter
        as skipped and returns an invalid image.
    */
    juce::Image loadRequiredImage (const ParameterSpec&, const char* attribute);

    template <typename ControlType>
    ControlType& addControl (juce::OwnedArray<ControlType>&, std::unique_ptr<ControlType>,
                             juce::Component& page, const ParameterSpec&, bool withName);
    void addCaption (juce::Component& page, juce::Component& control, const ParameterSpec&, bool above);
    void addShadow (juce::Component& control, const ParameterSpec&, const juce::Path& outline);
    void setUpSlider (juce::Slider&, const ParameterSpec&, int dragDistance);
    void setUpLatch (juce::Button&, const ParameterSpec&);

    // How the controls tell the owner what the user did (PluginUI.cpp).
    std::function<void()> makeClickReport (const juce::String& id);
    void reportValue (const juce::String& id, double value);

    //==============================================================================
    FocusCaretLookAndFeel ownLookAndFeel;
    juce::MidiKeyboardState keyboardState;

    juce::OwnedArray<juce::Component> panels;
    juce::OwnedArray<juce::GroupComponent> groups;
    juce::OwnedArray<ImgRotaryKnob> imageKnobs;
    juce::OwnedArray<ImgToggleButton> imageButtons;
    juce::OwnedArray<SingleFrameImgButton> singleImageButtons;
    juce::OwnedArray<ImgVerticalSlider> imageSliders;
    juce::OwnedArray<juce::Slider> sliders;
    juce::OwnedArray<juce::ComboBox> comboBoxes;
    juce::OwnedArray<ZelCustomComboBox> customComboBoxes;
    juce::OwnedArray<juce::Button> buttons;
    juce::OwnedArray<juce::TextButton> textButtons;
    juce::OwnedArray<juce::Label> labels;
    juce::OwnedArray<juce::ImageComponent> backgroundImages;
    juce::OwnedArray<ZelPadXY> xyPads;
    juce::OwnedArray<NeedleVuMeter> needleMeters;
    juce::OwnedArray<ZelHtmlTextEdit> htmlViews;
    juce::OwnedArray<ZelTableList> tableLists;
    juce::OwnedArray<ZelImageSlideSelector> slideSelectors;
    juce::OwnedArray<TextFieldWithLabel> textFields;
    juce::OwnedArray<juce::TextEditor> textEditors;
    juce::OwnedArray<MidiKeyboardWithOverlays> keyboards;
    juce::OwnedArray<ZelVuMeter2> barMeters;
    juce::OwnedArray<ImgAnimation> animations;
    juce::OwnedArray<ZelSlideMenu> slideMenus;
    juce::OwnedArray<ZelRealisticLED> leds;
    juce::OwnedArray<ZelDropShadower> shadows;

    std::unique_ptr<juce::Component> settingsComponent;
    juce::Viewport settingsViewport;

    /** Tooltips only while the pointer moves over the UI: the framework's tooltip window
        looks at the mouse eight times a second for as long as it exists, even in an idle app
        whose window the pointer merely rests on. When the pointer has rested (or left), the
        desktop's pointer poll is paused too (DesktopPointerPoll); a UI that has just been
        made counts as moved onto.
    */
    struct TooltipsWhileHovered : juce::MouseListener, private juce::Timer
    {
        explicit TooltipsWhileHovered (PluginUI& owner) : ui (owner) { startTimer (restMs); }
        void setRestTime (int milliseconds);
        void mouseEnter (const juce::MouseEvent&) override { watch(); }
        void mouseMove (const juce::MouseEvent&) override { watch(); }
        void mouseDrag (const juce::MouseEvent&) override { watch(); }
        void mouseExit (const juce::MouseEvent&) override;
        void watch();
        void end();
        void timerCallback() override { end(); }

        PluginUI& ui;
        int restMs = defaultTooltipRestMs;
        std::unique_ptr<juce::TooltipWindow> window;
    } tooltips { *this };

    juce::File resourceFolder;
    mutable std::map<juce::String, juce::Typeface::Ptr> resourceFolderTypefaces; // by full path

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginUI)
};
