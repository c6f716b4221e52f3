#include <gtest/gtest.h>

#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <csignal>

// Terminal and service signals are POSIX; a Windows program is asked to quit by its window
// messages, which the framework turns into the same quit request.
#if JUCE_LINUX || JUCE_BSD
namespace
{
void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

void (*currentHandler (int sig)) (int)
{
    struct sigaction action
    {
    };
    ::sigaction (sig, nullptr, &action);
    return action.sa_handler;
}
} // namespace

TEST (QuitSignals, TurnsInterruptAndTerminateIntoAQuitRequestOnTheMessageThread)
{
    const auto previousInt = currentHandler (SIGINT);
    const auto previousTerm = currentHandler (SIGTERM);

    {
        int requests = 0;
        bool onMessageThread = false;

        ZelStandalone::QuitSignals signals ([&] {
            ++requests;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        });

        // Were the handler missing, the default action would end the test process here.
        ::raise (SIGTERM);
        EXPECT_EQ (requests, 0) << "the request must wait for the message loop";
        pumpMessages();
        EXPECT_EQ (requests, 1);
        EXPECT_TRUE (onMessageThread);

        ::raise (SIGINT);
        pumpMessages();
        EXPECT_EQ (requests, 2);
    }

    // Whatever handled the signals before is back in charge afterwards.
    EXPECT_EQ (currentHandler (SIGINT), previousInt);
    EXPECT_EQ (currentHandler (SIGTERM), previousTerm);
}
#endif
