#pragma once

#include "FileAnalysis.h"

#include <vector>

//==============================================================================
/** One self-contained HTML page of analyses: the figures, and plots in inline SVG of the level
    and the frame-edge jitter over time, the jitter's histogram and the speed. Nothing on it
    is loaded from anywhere.
*/
namespace AnalysisReport
{
juce::String toHtml (const std::vector<FileAnalysis>&);
}
