// The results page's picture of a challenge's speeds across machines, drawn as SVG text: no
// script and no library, every outside text escaped as the page escapes it.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "reports/ResultsPage.h"

namespace {

// Coordinates are in the viewBox's user units. The plot runs from x = 240 to x = 730; the 30 units
// right of it leave room for half a mark and half of the last tick's text.
constexpr double kWidth = 760.0;
constexpr double kLabelWidth = 220.0;
constexpr double kPlotLeft = kLabelWidth + 20.0;
constexpr double kPlotRight = kWidth - 30.0;
// The rows start here; the axis caption (baseline 12) and the tick texts (baseline 26) share the
// band above.
constexpr double kTop = 36.0;
constexpr double kRowHeight = 24.0;
constexpr double kLegendRowHeight = 20.0;
constexpr double kMarkSize = 5.0;
// Names longer than this are cut with "..." beside the plot; the whole name is the row's title.
constexpr size_t kLongestLabel = 30;
// A machine's name in the legend, cut the same way.
constexpr size_t kLongestLegend = 100;

// Colours that stay apart for the common colour blindnesses; the shapes tell the machines apart
// without them.
constexpr const char* const kColours[kSvgMachineShapes] = {"#0072b2", "#d55e00", "#009e73", "#cc79a7",
                                                           "#e69f00", "#56b4e9", "#000000", "#8c564b"};

// Writes a coordinate with at most one decimal: 26.04 gives "26", 43.25 gives "43.3".
// std::to_chars ignores the locale, so the decimal separator stays the point that SVG requires.
std::string Number(double x)
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::round(x * 10.0) / 10.0, std::chars_format::fixed, 1);
    std::string text(buffer, result.ptr);
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
        text.resize(text.size() - 2);
    return text;
}

// A tick's value as a reader writes it: "0.2", "1", "50".
std::string TickText(double x)
{
    // Three significant digits hide the rounding error of mantissa * pow(10, decade), and the
    // general format drops trailing zeros. It turns to an exponent from 1000 up, which reads
    // "1e+03".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 3);
    return std::string(buffer, result.ptr);
}

// Ratios to the reference read as x times; three digits tell neighbours on the axis apart.
std::string RatioText(double x)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 3);
    return std::string(buffer, result.ptr);
}

// The 1-2-5 steps around [low, high]: the largest at or below low, the smallest at or above high.
std::pair<double, double> AxisEnds(double low, double high)
{
    // Both arguments must be positive and finite, since their log10 picks the decades to build.
    // For low 0.3 and high 3.5 the decades run from -2 to 2 and the result is 0.2 and 5.
    std::vector<double> steps;
    // One decade more on each side guarantees a step at or beyond each end, even when log10 rounds
    // the wrong way at a power of ten.
    const int first = static_cast<int>(std::floor(std::log10(low))) - 1;
    const int last = static_cast<int>(std::ceil(std::log10(high))) + 1;
    for (int decade = first; decade <= last; ++decade)
        for (double mantissa : {1.0, 2.0, 5.0})
            steps.push_back(mantissa * std::pow(10.0, decade));
    double from = steps.front(), to = steps.back();
    for (double step : steps) {
        // The steps ascend, so the last match is the largest one. The relative tolerance lets a
        // step that rounding put a hair above low still count; otherwise a low of 0.2 could fall
        // back to 0.1.
        if (step <= low * (1 + 1e-12))
            from = step;
        if (step >= high * (1 - 1e-12) && step < to)
            to = step;
    }
    // Happens when all ratios are 1, as with the reference alone. Widening to 0.5 and 2 keeps the
    // caller's span, a divisor, from being zero.
    if (from == to)
        from /= 2.0, to *= 2.0;
    return {from, to};
}

std::vector<double> Ticks(double from, double to)
{
    // Lists the 1-2-5 steps from one end to the other in ascending order, both ends included: 0.2
    // to 5 gives 0.2, 0.5, 1, 2, 5. The tolerance keeps the end ticks despite rounding in pow.
    std::vector<double> ticks;
    const int first = static_cast<int>(std::floor(std::log10(from))) - 1;
    const int last = static_cast<int>(std::ceil(std::log10(to))) + 1;
    for (int decade = first; decade <= last; ++decade)
        for (double mantissa : {1.0, 2.0, 5.0}) {
            const double tick = mantissa * std::pow(10.0, decade);
            if (tick >= from * (1 - 1e-12) && tick <= to * (1 + 1e-12))
                ticks.push_back(tick);
        }
    return ticks;
}

// Machine m's mark: up to kSvgMachineShapes by shape, each outlined; beyond, a dot and the
// machine's label beside it.
std::string Mark(size_t m, double x, double y, const std::string& label, const std::string& title)
{
    const std::string cx = Number(x), cy = Number(y);
    const double s = kMarkSize;
    // Turns offsets from the mark's centre into "x,y x,y" text. Given one corner it yields a
    // single pair, which the path shapes put after their M and L commands.
    const auto points = [&](std::vector<std::pair<double, double>> corners) {
        std::string text;
        for (const auto& [dx, dy] : corners)
            text += (text.empty() ? "" : " ") + Number(x + dx) + "," + Number(y + dy);
        return text;
    };
    // The modulus only keeps the index in bounds, as the default shape below does not use the
    // colour. Raising kSvgMachineShapes needs a new colour and a new case: a missing entry would
    // be a null pointer here.
    const std::string colour = kColours[m % kSvgMachineShapes];
    const std::string paint = " fill=\"" + colour + "\" stroke=\"#1a1a1a\" stroke-width=\"1\"";
    // The plus and the cross are open strokes with no area to fill, so they carry the colour in a
    // thicker line and go without the outline.
    const std::string lines = " stroke=\"" + colour + "\" stroke-width=\"2.5\"";
    std::string shape;
    switch (m < kSvgMachineShapes ? m : kSvgMachineShapes) {
    case 0:
        shape = "<circle cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"" + Number(s) + "\"" + paint + "/>";
        break;
    case 1:
        shape = "<rect x=\"" + Number(x - s) + "\" y=\"" + Number(y - s) + "\" width=\"" + Number(2 * s) +
            "\" height=\"" + Number(2 * s) + "\"" + paint + "/>";
        break;
    case 2:
        // SVG's y grows downwards, so the negative offset is the tip and this triangle points up;
        // case 4 mirrors it to point down.
        shape = "<polygon points=\"" + points({{0, -s - 1}, {s + 1, s}, {-s - 1, s}}) + "\"" + paint + "/>";
        break;
    case 3:
        shape = "<polygon points=\"" + points({{0, -s - 1}, {s + 1, 0}, {0, s + 1}, {-s - 1, 0}}) + "\"" + paint + "/>";
        break;
    case 4:
        shape = "<polygon points=\"" + points({{0, s + 1}, {s + 1, -s}, {-s - 1, -s}}) + "\"" + paint + "/>";
        break;
    case 5:
        // H and V take absolute end coordinates, hence the full x and y here rather than offsets.
        shape = "<path d=\"M" + points({{-s - 1, 0}}) + "H" + Number(x + s + 1) + "M" + points({{0, -s - 1}}) + "V" +
            Number(y + s + 1) + "\"" + lines + "/>";
        break;
    case 6:
        shape = "<path d=\"M" + points({{-s, -s}}) + "L" + points({{s, s}}) + "M" + points({{-s, s}}) + "L" +
            points({{s, -s}}) + "\"" + lines + "/>";
        break;
    case 7:
        // A five-pointed star: outer tips and inner notches alternate, clockwise from the top.
        shape = "<polygon points=\"" +
            points({{0, -s - 2},
                    {1.8, -2},
                    {s + 1, -1.5},
                    {2.5, 1.5},
                    {3.5, s + 1},
                    {0, 3},
                    {-3.5, s + 1},
                    {-2.5, 1.5},
                    {-s - 1, -1.5},
                    {-1.8, -2}}) +
            "\"" + paint + "/>";
        break;
    default:
        shape = "<circle cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"3\" fill=\"#1a1a1a\"/>";
        shape += "<text x=\"" + Number(x + 5) + "\" y=\"" + Number(y - 4) + "\" font-size=\"9\">" + PageEscape(label) +
            "</text>";
    }
    // The class number counts from one, so machine 0 is "m1" in the rows and the legend alike. The
    // title comes first in the group so that browsers show it as the tooltip.
    return "<g class=\"mark m" + std::to_string(m + 1) + "\"><title>" + PageEscape(title) + "</title>" + shape + "</g>";
}

// The text as the page shows it, cut with "..." beyond longest bytes.
std::string Cut(const std::string& text, size_t longest)
{
    // The limit applies to the visible form, in bytes rather than characters. longest must be at
    // least 3, or the unsigned subtraction below wraps. Callers escape after cutting, so an entity
    // is never split.
    const std::string shown = VisibleText(text);
    if (shown.size() <= longest)
        return shown;
    // Cut at a character's start, not inside a UTF-8 sequence.
    size_t cut = longest - 3;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. With a limit of 30 and a two-byte
    // character at bytes 26 and 27, cut moves from 27 to 26 and the whole character is dropped.
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80)
        --cut;
    return shown.substr(0, cut) + "...";
}

}  // namespace

// Challenge must be a valid index into Page.Challenges. Machines, Sources, PerMachine and each
// function's Cells are read with the same machine index, so they must share one order. The result
// is empty when no function has a speed.
std::string SpeedAcrossMachinesSvg(const TResultsPage& Page, size_t Challenge)
{
    const TPageChallenge& challenge = Page.Challenges[Challenge];
    const size_t machines = Page.Machines.size();
    // In the ranking's order, then those that did not pass.
    std::vector<const TPageFunction*> rows;
    // A NaN speed has no place on the axis, and it would also break the ordering that the sort
    // below relies on.
    for (const TPageFunction& function : challenge.Functions)
        if (!std::isnan(function.Speed))
            rows.push_back(&function);
    // Functions that passed come first, then lower speed values, which are the faster ones. The
    // stable sort leaves ties in the page's order.
    std::stable_sort(rows.begin(), rows.end(), [](const TPageFunction* a, const TPageFunction* b) {
        if (a->Disqualified != b->Disqualified)
            return b->Disqualified;
        return a->Speed < b->Speed;
    });
    if (rows.empty())
        return std::string();

    // Starting from 1 keeps the reference line on the axis, and so the end of each bar that rests
    // on it.
    double low = 1.0, high = 1.0;
    for (const TPageFunction* function : rows) {
        low = std::min(low, function->Speed), high = std::max(high, function->Speed);
        for (const TPageCell& cell : function->Cells)
            if (std::isfinite(cell.Ratio) && cell.Ratio > 0.0)
                low = std::min(low, cell.Ratio), high = std::max(high, cell.Ratio);
    }
    const auto [from, to] = AxisEnds(low, high);
    const double span = std::log(to) - std::log(from);
    // Logarithmic scale: equal factors take equal distances. On an axis from 0.5 to 2, ratio 1
    // lands midway at x = 485. from is copied by name because C++17 lambdas cannot capture a
    // structured binding.
    const auto at = [&, from = from](double ratio) {
        return kPlotLeft + (kPlotRight - kPlotLeft) * (std::log(ratio) - std::log(from)) / span;
    };

    // The machines that have the challenge but no run of the reference to divide by.
    std::vector<std::string> without;
    const TPageFunction* reference = nullptr;
    for (const TPageFunction& function : challenge.Functions)
        if (function.IsReference)
            reference = &function;
    // Without a reference function the list stays empty and no note is written.
    for (size_t m = 0; m < machines && reference != nullptr; ++m)
        if (challenge.PerMachine[m] && std::isnan(reference->Cells[m].Mean))
            without.push_back(Page.Machines[m].Label);

    // The height follows from the content, top to bottom: rows, legend, note. Three rows and two
    // machines give plotBottom 108, legendTop 136, notesTop 176 and a height of 180, or 200 with
    // the note.
    const double plotBottom = kTop + kRowHeight * static_cast<double>(rows.size());
    const double legendTop = plotBottom + 28.0;
    const double notesTop = legendTop + kLegendRowHeight * static_cast<double>(machines);
    const double height = notesTop + (without.empty() ? 4.0 : 24.0);

    std::string svg = "<svg class=\"speed\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + Number(kWidth) +
        " " + Number(height) + "\" width=\"" + Number(kWidth) + "\" height=\"" + Number(height) +
        "\" role=\"img\" font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"12\" fill=\"#1a1a1a\">";
    svg += "<title>" +
        PageEscape("Speed of each function relative to the reference " + challenge.ReferenceName +
                   " on each machine, with the geometric mean as a bar") +
        "</title>";
    // SVG paints in document order, so the background has to come before everything else.
    svg +=
        "<rect x=\"0\" y=\"0\" width=\"" + Number(kWidth) + "\" height=\"" + Number(height) + "\" fill=\"#ffffff\"/>";

    // The axis: 1-2-5 ticks, the reference's 1 drawn strong.
    svg += "<g class=\"axis\">";
    for (double tick : Ticks(from, to)) {
        // The tick comes out of pow, so it is compared with a tolerance rather than exactly.
        const bool one = std::fabs(tick - 1.0) < 1e-9;
        const std::string x = Number(at(tick));
        svg += "<line" + std::string(one ? " class=\"one\"" : "") + " x1=\"" + x + "\" y1=\"" + Number(kTop - 6) +
            "\" x2=\"" + x + "\" y2=\"" + Number(plotBottom) + "\" stroke=\"" + (one ? "#1a1a1a" : "#d0d0d0") +
            "\" stroke-width=\"" + (one ? "1.5" : "1") + "\"" + (one ? " stroke-dasharray=\"4 3\"" : "") + "/>";
        svg += "<text x=\"" + x + "\" y=\"" + Number(kTop - 10) + "\" text-anchor=\"middle\"" +
            (one ? " font-weight=\"bold\"" : "") + ">" + TickText(tick) + (one ? " = reference" : "") + "</text>";
    }
    svg += "<text x=\"" + Number(kPlotLeft) + "\" y=\"12\" font-size=\"11\">" +
        PageEscape("Mean total / the reference's (logarithmic; left of 1 is faster)") + "</text>";
    svg += "</g>";

    for (size_t r = 0; r < rows.size(); ++r) {
        const TPageFunction& function = *rows[r];
        const double middle = kTop + kRowHeight * (static_cast<double>(r) + 0.5);
        const std::string suffix = function.IsReference ? " (reference)"
            : function.Disqualified                     ? " (did not pass)"
                                                        : std::string();
        svg += "<g class=\"row\"><title>" +
            PageEscape(function.Name + suffix + ": geometric mean " + RatioText(function.Speed)) + "</title>";
        // The stripe goes in before the row's label, bar and marks, which would otherwise be
        // hidden under it.
        if (r % 2 == 1)
            svg += "<rect x=\"0\" y=\"" + Number(middle - kRowHeight / 2) + "\" width=\"" + Number(kWidth) +
                "\" height=\"" + Number(kRowHeight) + "\" fill=\"#f4f4f4\"/>";
        // The suffix is added after the cut, so a long name cannot push it out.
        svg += "<text class=\"label\" x=\"" + Number(kLabelWidth + 10) + "\" y=\"" + Number(middle + 4) +
            "\" text-anchor=\"end\"" + (function.Disqualified ? " font-style=\"italic\"" : "") + ">" +
            PageEscape(Cut(function.Name, kLongestLabel) + suffix) + "</text>";
        // The bar runs from ratio 1 to the geometric mean, leftwards for faster functions. On an
        // axis from 0.5 to 2, a speed of 0.5 gives x = 240 and width 245. The minimum width of 1
        // keeps the reference's own bar visible.
        const double one = at(1.0), mean = at(function.Speed);
        svg += "<rect class=\"mean\" x=\"" + Number(std::min(one, mean)) + "\" y=\"" + Number(middle - 4) +
            "\" width=\"" + Number(std::max(std::fabs(mean - one), 1.0)) +
            "\" height=\"8\" fill=\"#bcc8d6\" stroke=\"#5a6b80\" stroke-width=\"1\"/>";
        for (size_t m = 0; m < machines; ++m) {
            const double ratio = function.Cells[m].Ratio;
            // The same test as when the axis was sized, so each mark drawn lies within its ends.
            // NaN, infinite and non-positive ratios have no logarithm to place and leave a gap.
            if (!std::isfinite(ratio) || !(ratio > 0.0))
                continue;
            svg += Mark(m, at(ratio), middle, Page.Machines[m].Label, Page.Machines[m].Label + ": " + RatioText(ratio));
        }
        svg += "</g>";
    }

    svg += "<g class=\"legend\">";
    for (size_t m = 0; m < machines; ++m) {
        const double y = legendTop + kLegendRowHeight * static_cast<double>(m) + kLegendRowHeight / 2;
        const TResultsMachine& machine = Page.Sources[m].Report.Machine;
        svg += "<g class=\"legend-item\">" + Mark(m, 20.0, y, Page.Machines[m].Label, Page.Machines[m].Label);
        const std::string name =
            Page.Machines[m].Label + ": " + machine.CPU + " (" + PageFileName(Page.Sources[m].FileName) + ")";
        // Beyond the shaped marks, Mark writes the label next to its dot, so the text starts 10
        // units further right to clear it. The title holds the name uncut.
        svg += "<text x=\"" + Number(m < kSvgMachineShapes ? 34.0 : 44.0) + "\" y=\"" + Number(y + 4) + "\"><title>" +
            PageEscape(name) + "</title>" + PageEscape(Cut(name, kLongestLegend)) + "</text></g>";
    }
    svg += "</g>";
    // Uses the 24 units that the height reserved under this same condition.
    if (!without.empty()) {
        std::string names;
        for (const std::string& label : without)
            names += (names.empty() ? "" : ", ") + label;
        svg += "<text class=\"note\" x=\"10\" y=\"" + Number(notesTop + 14) + "\">" +
            PageEscape("Not drawn for " + names + ": no successful run of the reference " + challenge.ReferenceName +
                       " there.") +
            "</text>";
    }
    svg += "</svg>";
    return svg;
}
