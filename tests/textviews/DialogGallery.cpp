// Renders the dialog window as plain, countdown and pendulum dialogs to a PNG file, so that it
// can be looked at without a display:  dialog_gallery [output folder]

#include "textviews/ZelDialogWindow.h"

#include "support/Gallery.h"

namespace
{
// The dialogs' panel colour is not quite opaque (alpha 0xfa), so what lies behind them shows in
// the picture; this gives it a fixed black.
struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
    }
};

// Moves the animation on by calling the timer's callback directly, so the picture shows a fixed
// number of ticks and needs no waiting. The call goes through the juce::Timer base, where the
// callback is public.
void advance (ZelDialogWindow& dialog, int ticks)
{
    juce::Timer& timer = dialog;

    for (int i = 0; i < ticks; ++i)
        timer.timerCallback();
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = Gallery::folderFromCommandLine (argc, argv);

    Backdrop backdrop;
    backdrop.setSize (1380, 270);
    backdrop.setVisible (true);

    ZelDialogWindow plain, countdown, pendulum;

    for (auto* dialog : { &plain, &countdown, &pendulum })
    {
        // Adds the dialog without making it visible; showDialog() does that later, once the texts
        // and the type are set.
        backdrop.addChildComponent (*dialog);
        dialog->setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xfa1a1010));
    }

    plain.setTitle ("Keep these settings?");
    plain.setMessage ("The start offset and the frame rate have changed.\nKeep them for the next session?");
    plain.setCancelButtonVisible (true);
    plain.setTopLeftPosition (10, 10);
    plain.showDialog();

    countdown.setTitle ("Closing soon");
    countdown.setMessage ("This message closes by itself when the bar has run out.");
    countdown.setDialogType (ZelDialogWindow::countdown);
    countdown.setTopLeftPosition (440, 10);
    countdown.showDialog();
    // A countdown lasts 200 ticks, so after 70 of them the bar is about a third gone and the
    // dialog is still open.
    advance (countdown, 70);

    // As the product holds it: scaled by 1.25.
    pendulum.setTitle ("Waiting for timecode on the input, a title too long to fit");
    pendulum.setMessage ("Busy.");
    pendulum.setDialogType (ZelDialogWindow::pendulum);
    pendulum.setTransform (juce::AffineTransform::scale (1.25f));
    // The transform applies to the position too: (690, 4) appears at (862.5, 5) on the backdrop.
    pendulum.setTopLeftPosition (690, 4);
    pendulum.showDialog();
    advance (pendulum, 5);

    Gallery::save (backdrop, folder, "dialogs", 1.5f);
    return 0;
}
