/*
 * Maps error kinds and polarities to string literals, which callers must not free. The return
 * after each switch catches values outside the enum and, for polarity, also `unknown`, which
 * breaks out to it.
 */
#include "LtcAnalysis.h"

const char* LtcSignalError::kindName (Kind kind) noexcept
{
    switch (kind)
    {
        case Kind::biphase: return "biphase";
        case Kind::sync: return "sync";
        case Kind::parity: return "parity";
        case Kind::dropout: return "dropout";
        case Kind::jump: return "jump";
        case Kind::repeat: return "repeat";
        case Kind::reverse: return "reverse";
    }

    return "?";
}

const char* LtcAnalysis::polarityName (Polarity polarity) noexcept
{
    switch (polarity)
    {
        case Polarity::normal: return "normal";
        case Polarity::inverted: return "inverted";
        case Polarity::unknown: break;
    }

    return "unknown";
}
