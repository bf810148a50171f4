// Chart image files of the console's -p command, as far as they need no Qt: the format a file
// name asks for, the checks that refuse a file before any work, and the call into the window
// module that draws and saves it.
#pragma once

#include <cstdint>
#include <string>

class TZentakChallengeManager;

enum TChartFileFormat : uint8_t { cfPNG, cfSVG };

// The format named by the extension, ".png" or ".svg" in any case; EConvertError for any other.
TChartFileFormat ChartFileFormatOf(const std::string& fileName);

// Refuses, before any work, a chart file that could not be written: no name, an extension
// other than .png and .svg, a folder in the file's place, a folder that does not exist or takes
// no new file (tried by creating and removing a probe file there), or a program without the
// window module. EConvertError for the name, EFileError for the place, EOSError for the module.
void CheckChartFile(const std::string& fileName);

// True when some challenge has benchmark results to draw.
bool HasChartResults(TZentakChallengeManager& manager);

// Draws the charts of every challenge with benchmark results, stacked into one image, and saves
// it atomically. The window module does the drawing on Qt's offscreen platform, so no display
// is needed.
void WriteChartFile(const std::string& fileName, TZentakChallengeManager& manager);
