/*
 * Drives ZelDialogWindow inside a plain parent that is not on the desktop: timer ticks are called
 * by hand, mouse and key events are made up, and colours are read from snapshots. A rule that runs
 * through the tests is that onClose reports an answer given by button or key, while a countdown
 * that runs out and a direct closeDialog() close without a report. The fixture records the last
 * answer and the number of reports, so that both the value and the silence can be checked.
 */
#include "textviews/ZelDialogWindow.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace
{
const juce::Colour panelColour { 0xFF1A1010 };
const juce::Colour stripColour { 0xFFA0A0A0 };
const juce::Colour inkColour { 0xFFFAFAFA };

// Built anew for each test, so the dialog starts hidden, as a plain dialog at (50, 50), with
// nothing reported.
struct DialogFixture : public ::testing::Test
{
    DialogFixture()
    {
        parent.setSize (600, 400);
        parent.addChildComponent (dialog);
        dialog.setTopLeftPosition (50, 50);
        dialog.setBackgroundColour (panelColour);
        // The last answer stays in `reported` until a test resets it; empty means that no answer
        // has come.
        dialog.onClose = [this] (bool confirmed) { reported = confirmed; ++reports; };
    }

    // Stands in for the running timer. JUCE delivers timer callbacks through the message loop, so
    // a test that does not run the loop sees exactly these ticks and no others.
    void tick (int times)
    {
        juce::Timer& timer = dialog;

        for (int i = 0; i < times; ++i)
            timer.timerCallback();
    }

    // Paints the dialog afresh on each call, in its own coordinates, so the position in the parent
    // does not matter and a change since the last call shows.
    juce::Colour pixelAt (int x, int y)
    {
        return dialog.createComponentSnapshot (dialog.getLocalBounds(), false).getPixelAt (x, y);
    }

    juce::Component parent;
    ZelDialogWindow dialog;
    std::optional<bool> reported;
    int reports = 0;
};

// Allows 3 steps per channel, alpha included, for the rounding in blended colours. The channels
// are promoted to int before the subtraction, so a negative difference does not wrap around.
bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 3 && std::abs (a.getGreen() - b.getGreen()) <= 3
        && std::abs (a.getBlue() - b.getBlue()) <= 3 && std::abs (a.getAlpha() - b.getAlpha()) <= 3;
}
} // namespace

//==============================================================================
TEST_F (DialogFixture, ACountdownClosesItselfAfter200TicksWithoutReporting)
{
    dialog.setDialogType (ZelDialogWindow::countdown);
    dialog.showDialog();
    ASSERT_TRUE (dialog.isVisible());
    // A step of 2 over 200 ticks makes 400 in all.
    EXPECT_EQ (dialog.getAnimationStep(), 2.0f);

    // One tick short of the end, to show that the dialog closes on the 200th tick and not before.
    tick (199);
    EXPECT_TRUE (dialog.isVisible());

    tick (1);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_FALSE (static_cast<juce::Timer&> (dialog).isTimerRunning());
    EXPECT_EQ (reports, 0);
}

TEST_F (DialogFixture, TheCountdownBarShrinksFromTheRight)
{
    dialog.setDialogType (ZelDialogWindow::countdown);
    dialog.showDialog();

    // The bar is half-transparent white over the strip. At the start it reaches the right end, so
    // this point lies under it.
    EXPECT_TRUE (near (pixelAt (390, 16), stripColour.overlaidWith (juce::Colour (0x80FFFFFF))));

    tick (100);

    // Half of the ticks are gone and so is the right half of the bar: x = 100 is still covered, x
    // = 300 shows the bare strip.
    EXPECT_TRUE (near (pixelAt (100, 16), stripColour.overlaidWith (juce::Colour (0x80FFFFFF))));
    EXPECT_TRUE (near (pixelAt (300, 16), stripColour));
}

TEST_F (DialogFixture, ThePendulumSwingsAndWrapsItsPhase)
{
    dialog.setDialogType (ZelDialogWindow::pendulum);
    dialog.showDialog();

    // At rest the bob hangs at the bottom centre.
    EXPECT_TRUE (near (pixelAt (200, 180), inkColour));
    // A second point straight above the bob: at rest the rod hangs vertically.
    EXPECT_TRUE (near (pixelAt (200, 140), inkColour));

    tick (8);
    EXPECT_FALSE (near (pixelAt (200, 180), inkColour));
    // After 8 ticks the bob is to the right of the centre and higher than before.
    EXPECT_TRUE (near (pixelAt (240, 170), inkColour));

    // The phase must not exceed pi. A lowest value below -3 then shows that it wraps to the
    // negative end, near -pi, and does not restart at 0.
    float lowest = 0.0f;

    for (int i = 0; i < 100; ++i)
    {
        tick (1);
        ASSERT_LE (dialog.getAnimationValue(), juce::MathConstants<float>::pi);
        lowest = juce::jmin (lowest, dialog.getAnimationValue());
    }

    EXPECT_LT (lowest, -3.0f);
}

// A key counts only without modifiers. The handler returns false even for the keys that close the
// dialog, so JUCE does not treat them as used up.
TEST_F (DialogFixture, ReturnConfirmsEscapeCancelsModifiedKeysDoNothing)
{
    struct KeyCase
    {
        juce::KeyPress key;
        bool closes;
        bool confirmed;
    };

    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto alt = juce::ModifierKeys::altModifier;

    const KeyCase cases[] = {
        { juce::KeyPress (juce::KeyPress::returnKey), true, true },
        { juce::KeyPress (juce::KeyPress::escapeKey), true, false },
        { juce::KeyPress (juce::KeyPress::returnKey, shift, 0), false, false },
        { juce::KeyPress (juce::KeyPress::returnKey, ctrl, 0), false, false },
        { juce::KeyPress (juce::KeyPress::escapeKey, alt, 0), false, false },
        { juce::KeyPress ('a'), false, false },
    };

    for (const auto& c : cases)
    {
        // The cases share one dialog: it is shown again because an earlier key may have closed it,
        // and the answer is cleared so that an old one cannot pass for a new one.
        dialog.showDialog();
        reported.reset();

        EXPECT_FALSE (dialog.keyPressed (c.key, &dialog)) << c.key.getTextDescription();
        EXPECT_EQ (dialog.isVisible(), ! c.closes) << c.key.getTextDescription();
        EXPECT_EQ (reported, c.closes ? std::optional<bool> (c.confirmed) : std::nullopt)
            << c.key.getTextDescription();
    }
}

TEST_F (DialogFixture, TheButtonsCloseAndReport)
{
    dialog.setCancelButtonVisible (true);

    dialog.showDialog();
    SyntheticMouse::click (dialog.getOkButton());
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (reported, std::optional<bool> (true));

    dialog.showDialog();
    SyntheticMouse::click (dialog.getCancelButton());
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (reported, std::optional<bool> (false));
    EXPECT_EQ (reports, 2);
}

// Goes through the shared list of press patterns with both buttons. A pattern that counts as a
// click must close the dialog with that button's answer; the others must leave it open and report
// nothing.
TEST_F (DialogFixture, AButtonHeldStillClosesTheDialogAndOneDraggedOffDoesNot)
{
    dialog.setCancelButtonVisible (true);

    for (const auto& c : SyntheticMouse::pressCases)
    {
        for (auto* button : { &dialog.getOkButton(), &dialog.getCancelButton() })
        {
            const auto isOk = button == &dialog.getOkButton();
            dialog.showDialog();
            reported.reset();

            SyntheticMouse::press (*button, c);

            EXPECT_EQ (dialog.isVisible(), ! c.isClick) << c.name;
            EXPECT_EQ (reported, c.isClick ? std::optional<bool> (isOk) : std::nullopt) << c.name;
        }
    }
}

// While Cancel is hidden, OK takes the right-hand place, and the two bounds overlap. Showing
// Cancel moves OK to 110..230, which leaves a gap of 10 before Cancel at 240.
TEST_F (DialogFixture, ButtonsSitSideBySideAtTheBottomRight)
{
    EXPECT_FALSE (dialog.getCancelButton().isVisible());
    EXPECT_EQ (dialog.getCancelButton().getBounds(), juce::Rectangle<int> (240, 160, 120, 30));
    EXPECT_EQ (dialog.getOkButton().getBounds(), juce::Rectangle<int> (270, 160, 120, 30));

    dialog.setCancelButtonVisible (true);

    EXPECT_EQ (dialog.getOkButton().getBounds(), juce::Rectangle<int> (110, 160, 120, 30));
    EXPECT_FALSE (dialog.getOkButton().getBounds().intersects (dialog.getCancelButton().getBounds()));
}

TEST_F (DialogFixture, ClosingEndsTheModalStateAndStopsTheAnimation)
{
    dialog.setDialogType (ZelDialogWindow::pendulum);
    dialog.showDialog();
    // The test makes the dialog modal itself; false means that it does not take the keyboard
    // focus.
    dialog.enterModalState (false);
    ASSERT_TRUE (dialog.isCurrentlyModal());

    dialog.closeDialog();

    EXPECT_FALSE (dialog.isCurrentlyModal());
    EXPECT_FALSE (static_cast<juce::Timer&> (dialog).isTimerRunning());
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (reports, 0);
}

// The parent is neither visible nor on the desktop, so the dialog is visible by its own flag but
// not showing. Closing must then start no fade-out.
TEST_F (DialogFixture, ClosingADialogThatIsNotOnScreenOnlyHidesIt)
{
    dialog.showDialog();
    ASSERT_FALSE (dialog.isShowing());

    dialog.closeDialog();

    EXPECT_FALSE (dialog.isVisible());
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating (&dialog));
    EXPECT_EQ (parent.getNumChildComponents(), 1);
}

// closeDialog() needs the message thread's lock when it is called from another thread, so this
// test has to run the message loop while the closer works.
TEST_F (DialogFixture, ABackgroundThreadCanCloseTheDialog)
{
    dialog.setDialogType (ZelDialogWindow::pendulum);
    dialog.showDialog();

    // Atomic because the closer thread sets it while the loop below reads it.
    std::atomic<bool> closed { false };
    std::thread closer ([this, &closed] {
        dialog.closeDialog();
        closed = true;
    });

    // The closing thread waits for the message thread to hand it the lock.
    for (int i = 0; i < 500 && ! closed; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    // Joined before the dialog is inspected, so the two threads no longer use it at the same time.
    closer.join();
    EXPECT_TRUE (closed);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_FALSE (static_cast<juce::Timer&> (dialog).isTimerRunning());
    EXPECT_EQ (reports, 0);
}

TEST_F (DialogFixture, PaintsPanelStripTitleAndMessage)
{
    dialog.setTitle ("Title");
    dialog.setMessage ("Message");

    EXPECT_TRUE (near (pixelAt (200, 120), panelColour));
    EXPECT_TRUE (near (pixelAt (390, 16), stripColour));
    EXPECT_EQ (pixelAt (0, 0).getAlpha(), 0) << "the panel's corners are rounded";

    // Tells whether text was drawn in an area: one pixel near the ink colour is enough. It takes a
    // single snapshot, because pixelAt() would repaint the dialog for each pixel, up to 2400 times
    // for an area of 80 by 30.
    auto inkIn = [this] (juce::Rectangle<int> area) {
        const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds(), false);

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (near (image.getPixelAt (x, y), inkColour))
                    return true;

        return false;
    };

    // The title lies in the strip and the message begins below it. The third area, under the first
    // line of the message and above the buttons, must stay empty.
    EXPECT_TRUE (inkIn ({ 6, 4, 80, 30 }));
    EXPECT_TRUE (inkIn ({ 10, 45, 80, 20 }));
    EXPECT_FALSE (inkIn ({ 10, 70, 380, 80 }));
}

// Compared exactly, not with near(), since the colour is passed on and not blended.
TEST_F (DialogFixture, TheAlertBackgroundColourBecomesThePanelColour)
{
    dialog.setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xFA1A1010));

    EXPECT_EQ (dialog.getBackgroundColour(), juce::Colour (0xFA1A1010));
}

TEST_F (DialogFixture, DragsOnlyWhenDraggable)
{
    dialog.showDialog();

    // The press at `from` has to come first, as the drag is measured from it. The pointer moves by
    // (30, 10), which takes a draggable dialog from (50, 50) to (80, 60).
    auto drag = [this] {
        const juce::Point<float> from (200.0f, 100.0f), to (230.0f, 110.0f);
        dialog.mouseDown (SyntheticMouse::event (dialog, from, from, false));
        dialog.mouseDrag (SyntheticMouse::event (dialog, to, from, true));
    };

    drag();
    EXPECT_EQ (dialog.getPosition(), juce::Point<int> (50, 50));

    dialog.setDraggable (true);
    drag();
    EXPECT_EQ (dialog.getPosition(), juce::Point<int> (80, 60));
}
