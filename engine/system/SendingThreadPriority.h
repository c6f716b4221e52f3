#pragma once

//==============================================================================
/** Raises the calling thread, one that sleeps until a message or packet falls due and then
    sends it, above ordinary threads: the lowest real-time priority where the system grants it
    (as it does to the audio threads of a studio machine), Windows' time-critical or highest
    priority there. The thread sleeps between sends, so it takes nothing from the audio threads
    above it; where the system refuses, it runs as it is.
*/
void raiseSendingThreadPriority (bool timeCriticalOnWindows) noexcept;
