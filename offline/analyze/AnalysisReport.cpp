/*
 * Turns finished analyses into one HTML page held in a string; nothing here reads audio or writes
 * files. toHtml() puts the style sheet first and then a section per file, which holds a table of
 * figures, four plots, user bits and errors. The plots share one path: a series is thinned, its
 * range found and its points scaled to pixels, and frame() then wraps that markup in axes and
 * labels. Functions pass strings upwards and keep no state between calls. Plain text is escaped
 * where it enters the markup, so callers hand over raw text and must not escape it first.
 */
#include "AnalysisReport.h"

#include <cmath>

namespace AnalysisReport
{
namespace
{
constexpr int plotWidth = 560, plotHeight = 180;
// Margins around the drawing area, in pixels. They leave 560 - 56 - 12 = 492 across and 180 - 26 -
// 30 = 124 down; the wide left margin holds the tick figures, the bottom one the time labels.
constexpr int left = 56, right = 12, top = 26, bottom = 30;
constexpr size_t mostPoints = 800;

// Points of one plot, paired by index. Both vectors must have the same length, since the loops run
// over x and index y with the same number.
struct Series
{
    std::vector<double> x, y;
};

juce::String num (double v, int decimals = 1)
{
    // No "-0.0" for a figure that rounds to nothing.
    const double scale = std::pow (10.0, decimals);
    // Adding 0.0 is what drops the sign: -0.04 at one decimal rounds to -0.0, and -0.0 + 0.0 is
    // +0.0.
    return juce::String (std::round (v * scale) / scale + 0.0, decimals);
}

juce::String escape (const juce::String& text)
{
    // The ampersand has to go first. Replaced last, it would hit the entities just made, and "<"
    // would end up as "&amp;lt;".
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
}

/** Keeps a plot's points to what a page shows, each bucket its extreme, so spikes stay. */
Series thinned (const Series& s)
{
    if (s.x.size() <= mostPoints)
        return s;

    Series out;
    // Rounded up, so the result never exceeds mostPoints: 801 points give buckets of 2 and 401
    // points out, 2000 give buckets of 3 and 667 out.
    const size_t per = (s.x.size() + mostPoints - 1) / mostPoints;

    for (size_t i = 0; i < s.x.size(); i += per)
    {
        // The extreme is the value farthest from zero with its sign kept, so in a bucket of
        // negative dBFS levels the quietest one stays. It keeps its own x as well, so a spike is
        // drawn at the time it happened.
        size_t pick = i;

        for (size_t j = i; j < std::min (s.x.size(), i + per); ++j)
            if (std::abs (s.y[j]) > std::abs (s.y[pick]))
                pick = j;

        out.x.push_back (s.x[pick]);
        out.y.push_back (s.y[pick]);
    }

    return out;
}

// Finds the smallest and largest value and guarantees hi > lo, because callers divide by the
// difference. No values give -1 to 1, and a constant 5 gives 4 to 6.
void rangeOf (const std::vector<double>& v, double& lo, double& hi)
{
    lo = hi = v.empty() ? 0.0 : v.front();

    for (auto value : v)
    {
        lo = std::min (lo, value);
        hi = std::max (hi, value);
    }

    if (hi - lo < 1.0e-9)
    {
        lo -= 1.0;
        hi += 1.0;
    }
}

// Draws what the plots have in common: title, area, grid, tick figures and axis labels. The body
// goes in as it stands, so it must already be SVG markup in the same pixel coordinates; title and
// xLabel are plain text and are escaped here.
juce::String frame (const juce::String& title, const juce::String& xLabel, double x0, double x1, double y0, double y1,
                    const juce::String& body)
{
    const int w = plotWidth - left - right, h = plotHeight - top - bottom;
    juce::String s;
    s << "<svg class=\"plot\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << plotWidth << "\" height=\"" << plotHeight
      << "\" viewBox=\"0 0 " << plotWidth << " " << plotHeight << "\">\n"
      << "<text x=\"" << left << "\" y=\"16\" class=\"title\">" << escape (title) << "</text>\n"
      << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << w << "\" height=\"" << h << "\" class=\"area\"/>\n";

    for (int i = 0; i <= 4; ++i)
    {
        // Five grid lines from the bottom up. SVG's y grows downwards, hence 1 - fy: the lowest
        // value sits at 26 + 124 = 150 and the highest at 26. A span below 10 gets a second
        // decimal, as neighbouring ticks could otherwise show the same figure.
        const double fy = i / 4.0;
        const double y = top + h * (1.0 - fy);
        s << "<line x1=\"" << left << "\" x2=\"" << left + w << "\" y1=\"" << num (y) << "\" y2=\"" << num (y) << "\" class=\"grid\"/>"
          << "<text x=\"" << left - 4 << "\" y=\"" << num (y + 4) << "\" class=\"tick\" text-anchor=\"end\">"
          << num (y0 + fy * (y1 - y0), std::abs (y1 - y0) < 10.0 ? 2 : 1) << "</text>\n";
    }

    s << "<text x=\"" << left << "\" y=\"" << plotHeight - 8 << "\" class=\"tick\">" << num (x0, 1) << "</text>"
      << "<text x=\"" << left + w << "\" y=\"" << plotHeight - 8 << "\" class=\"tick\" text-anchor=\"end\">" << num (x1, 1) << "</text>"
      << "<text x=\"" << left + w / 2 << "\" y=\"" << plotHeight - 8 << "\" class=\"tick\" text-anchor=\"middle\">"
      << escape (xLabel) << "</text>\n"
      << body << "</svg>\n";
    return s;
}

// Draws a series as one polyline scaled to its own range. smallestSpan is the least height of the
// y axis, in the unit of the data. An empty series still gives a plot, with axes and no line.
juce::String linePlot (const juce::String& title, const Series& raw, const juce::String& xLabel, double smallestSpan)
{
    const auto s = thinned (raw);
    double x0, x1, y0, y1;
    rangeOf (s.x, x0, x1);
    rangeOf (s.y, y0, y1);

    // A steady figure draws as a steady line, not as its rounding magnified.
    if (y1 - y0 < smallestSpan)
    {
        // Widened around the middle, so the line stays centred: values from 0.1 to 0.3 with a
        // smallest span of 4 give an axis from -1.8 to 2.2, and the padding below makes it -2.12
        // to 2.52.
        const double middle = 0.5 * (y0 + y1);
        y0 = middle - 0.5 * smallestSpan;
        y1 = middle + 0.5 * smallestSpan;
    }

    const double pad = 0.08 * (y1 - y0);
    y0 -= pad;
    y1 += pad;
    const int w = plotWidth - left - right, h = plotHeight - top - bottom;
    juce::String points;

    for (size_t i = 0; i < s.x.size(); ++i)
        points << num (left + w * (s.x[i] - x0) / (x1 - x0)) << "," << num (top + h * (1.0 - (s.y[i] - y0) / (y1 - y0))) << " ";

    return frame (title, xLabel, x0, x1, y0, y1, "<polyline class=\"line\" points=\"" + points.trimEnd() + "\"/>\n");
}

// Counts the values in bins over a range symmetrical about zero, so a lopsided distribution shows
// as such.
juce::String histogram (const juce::String& title, const std::vector<double>& values)
{
    // An odd number puts zero in the middle of a bin: 0.5 * 41 = 20.5 falls in bin 20, with 20
    // bins on either side. It also divides the 492 pixels into bars 12 apart.
    constexpr int bins = 41;
    double lo, hi;
    rangeOf (values, lo, hi);
    const double half = std::max (std::abs (lo), std::abs (hi));
    lo = -half;
    hi = half;
    std::vector<int> counts (bins, 0);

    // The largest value lands exactly on 41, one past the end, and the limit brings it back into
    // bin 40.
    for (auto v : values)
        ++counts[(size_t) juce::jlimit (0, bins - 1, (int) ((v - lo) / (hi - lo) * bins))];

    // At least 1, so that without any values the bar heights are 0 and not a division by zero.
    const int most = std::max (1, *std::max_element (counts.begin(), counts.end()));
    const int w = plotWidth - left - right, h = plotHeight - top - bottom;
    juce::String bars;

    for (int i = 0; i < bins; ++i)
    {
        const double bh = h * counts[(size_t) i] / (double) most;
        bars << "<rect class=\"bar\" x=\"" << num (left + w * i / (double) bins + 0.5) << "\" y=\"" << num (top + h - bh)
             << "\" width=\"" << num (w / (double) bins - 1.0) << "\" height=\"" << num (bh) << "\"/>";
    }

    return frame (title, "frame-edge jitter (us)", lo, hi, 0.0, most, bars + "\n");
}

// One table row of three cells. All three texts are escaped here, and an empty note still gets its
// cell, which keeps the columns aligned.
juce::String row (const juce::String& name, const juce::String& value, const juce::String& note = {})
{
    return "<tr><th>" + escape (name) + "</th><td>" + escape (value) + "</td><td class=\"note\">" + escape (note) + "</td></tr>\n";
}

// Builds the part of the page for one file. A file without frames gets a single sentence instead
// of tables and plots; both ways out close the section element.
juce::String section (const FileAnalysis& f)
{
    const auto& a = f.figures;
    const bool df = a.dropFrame;
    juce::String s;
    s << "<section>\n<h2>" << escape (f.path) << "</h2>\n";

    if (a.framesRead == 0)
        return s + "<p>No LTC found in " + num (f.seconds, 1) + " s of audio.</p>\n</section>\n";

    // The limits come from the analysis constants, so the note and the range it prints follow them
    // when they change.
    const double riseMin = LtcAnalysis::standardRiseTimeUs - LtcAnalysis::standardRiseToleranceUs;
    const double riseMax = LtcAnalysis::standardRiseTimeUs + LtcAnalysis::standardRiseToleranceUs;
    auto riseNote = [&] (double v) { return v >= riseMin && v <= riseMax ? juce::String ("within SMPTE 12M")
                                                                         : "outside SMPTE 12M (" + num (riseMin, 0) + " to " + num (riseMax, 0) + " us)"; };

    s << "<table>\n"
      << row ("Rate", a.rateLabel + " fps", num (a.measuredFramesPerSecond, 4) + " frames per second measured")
      << row ("Speed", (a.speedPpm >= 0 ? "+" : "") + num (a.speedPpm, 1) + " ppm", "against the file's sample clock")
      << row ("Frames", juce::String (a.framesRead), AnalysisOutput::timecodeText (a.firstTimecode, df) + " to " + AnalysisOutput::timecodeText (a.lastTimecode, df))
      << row ("Frame-edge jitter", "rms " + num (a.edgeJitterUs.rms) + " us, peak " + num (a.edgeJitterUs.peak) + " us",
              a.steps.empty() ? juce::String ("no steps") : juce::String ((int) a.steps.size()) + " step(s)")
      << row ("Bit-cell jitter", "rms " + num (a.bitJitterUs.rms) + " us, peak " + num (a.bitJitterUs.peak) + " us")
      << row ("Level", "peak " + num (a.peakDbfs) + " dBFS, peak-to-peak " + num (a.peakToPeakDbfs) + " dBFS")
      << row ("DC offset", num (a.dcOffset, 4), "of full scale")
      << row ("Asymmetry", num (a.asymmetryPercent, 1) + " %", "positive half-waves longer: +")
      << row ("Rise time", num (a.riseTimeUs) + " us", riseNote (a.riseTimeUs))
      << row ("Fall time", num (a.fallTimeUs) + " us", riseNote (a.fallTimeUs))
      << row ("Polarity", LtcAnalysis::polarityName (a.polarity))
      << row ("Flags", juce::String ("drop-frame ") + (a.dropFrame ? "yes" : "no") + ", colour frame " + (a.colourFrame ? "yes" : "no") + ", BGF " + juce::String ((int) a.bgf0) + juce::String ((int) a.bgf1) + juce::String ((int) a.bgf2),
              juce::String (a.framesWithWrongParity) + " frame(s) with a wrong polarity-correction bit")
      << "</table>\n";

    Series level, jitter;
    std::vector<double> edges;
    // Samples in one frame at exactly the detected rate, e.g. 48000 / 25 = 1920. It is 0 while the
    // rate is unknown, which keeps the speed loop from running and leaves that plot empty.
    const double nominal = a.rate.isKnown() ? f.sampleRate / a.rate.realFramesPerSecond() : 0.0;

    for (const auto& p : a.frames)
    {
        const double t = p.edgeSample / f.sampleRate;
        level.x.push_back (t);
        level.y.push_back (p.peakDbfs);
        jitter.x.push_back (t);
        jitter.y.push_back (p.edgeJitterUs);
        edges.push_back (p.edgeJitterUs);
    }

    // Each point the speed over a few seconds of frame edges: one frame's period is as jittery
    // as its edges, and the jitter averages out over the span.
    const double spanSeconds = f.seconds >= 20.0 ? 4.0 : 1.0;
    // Counted in frames: 100 for 4 s at 25 frames per second, and never below 2. The loop moves on
    // by an eighth of it, so neighbouring points share most of their frames and the curve stays
    // smooth.
    const auto span = (size_t) std::max (2.0, spanSeconds * a.measuredFramesPerSecond);
    Series smoothSpeed;

    for (size_t i = 0; i + span < a.frames.size() && nominal > 0.0; i += std::max<size_t> (1, span / 8))
    {
        const auto& from = a.frames[i];
        const auto& to = a.frames[i + span];
        // The periods are taken from the distance, not from span, since lost frames leave entries
        // further apart. With 3 frames missing, 100 entries at 1920 samples cover 197760 samples
        // and count as 103 periods, so the gap does not look like a drop in speed.
        const double frames = std::round ((to.edgeSample - from.edgeSample) / nominal);

        // Edges less than half a period apart give no speed; skipping them also keeps a zero
        // distance out of the division below.
        if (frames < 1.0)
            continue;

        smoothSpeed.x.push_back (0.5 * (from.edgeSample + to.edgeSample) / f.sampleRate);
        // Fast is positive, because the frames then take fewer samples than nominal: 100 frames of
        // 1920 in 191990 samples give 192000 / 191990 - 1, about +52 ppm.
        smoothSpeed.y.push_back ((nominal * frames / (to.edgeSample - from.edgeSample) - 1.0) * 1.0e6);
    }

    s << "<div class=\"plots\">\n"
      << linePlot ("Peak level (dBFS)", level, "time (s)", 2.0)
      << linePlot ("Frame-edge jitter (us)", jitter, "time (s)", 4.0)
      << histogram ("Frame-edge jitter, frames", edges)
      << linePlot ("Speed (ppm, over " + num (spanSeconds, 0) + " s)", smoothSpeed, "time (s)", 4.0)
      << "</div>\n";

    if (! a.userBits.empty())
    {
        s << "<h3>User bits</h3>\n<table>\n";

        // User bits are shown as eight hex digits with leading zeros, so 0x1234 reads 00001234.
        // The date is filled in only where the analysis marked the bits as one.
        for (const auto& u : a.userBits)
            s << row (AnalysisOutput::timecodeText (u.timecode, df),
                      juce::String::toHexString ((juce::int64) u.userBits).paddedLeft ('0', 8).toUpperCase(),
                      u.isDate ? juce::String::formatted ("date %04d-%02d-%02d ", u.year, u.month, u.day) + u.timezone : juce::String());

        s << "</table>\n";
    }

    s << "<h3>Errors</h3>\n";

    if (a.errors.empty())
        s << "<p>None.</p>\n";
    else
    {
        s << "<table class=\"errors\">\n<tr><th>kind</th><th>sample</th><th>timecode</th></tr>\n";

        for (const auto& e : a.errors)
            s << "<tr><td>" << LtcSignalError::kindName (e.kind) << "</td><td>" << e.sample << "</td><td>"
              << AnalysisOutput::timecodeText (e.timecode, df) << "</td></tr>\n";

        s << "</table>\n";
    }

    return s + "</section>\n";
}
} // namespace

// The class names in the style sheet are those that frame(), linePlot(), histogram() and row()
// write, so rename them together. Sections follow the order of the vector; an empty one gives a
// page with only its heading.
juce::String toHtml (const std::vector<FileAnalysis>& files)
{
    juce::String s;
    s << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>LTC analysis</title>\n<style>\n"
      << "body { font-family: sans-serif; margin: 24px; color: #1d2430; background: #f6f7f9; }\n"
      << "h1 { font-size: 22px; } h2 { font-size: 17px; margin-top: 28px; } h3 { font-size: 14px; }\n"
      << "table { border-collapse: collapse; background: #fff; font-size: 13px; }\n"
      << "th, td { text-align: left; padding: 4px 12px; border-bottom: 1px solid #e3e6ea; }\n"
      << "td.note { color: #66707d; }\n"
      << ".plots { display: flex; flex-wrap: wrap; gap: 12px; margin-top: 14px; }\n"
      << "svg.plot { background: #fff; border: 1px solid #e3e6ea; }\n"
      << ".title { font-size: 13px; font-weight: bold; fill: #1d2430; } .tick { font-size: 10px; fill: #66707d; }\n"
      << ".area { fill: #fbfcfd; stroke: #c9ced6; } .grid { stroke: #eceff2; }\n"
      << ".line { fill: none; stroke: #1f6fd1; stroke-width: 1.2; } .bar { fill: #1f6fd1; }\n"
      << "</style>\n</head>\n<body>\n<h1>LTC analysis</h1>\n";

    for (const auto& f : files)
        s << section (f);

    return s + "</body>\n</html>\n";
}
} // namespace AnalysisReport
