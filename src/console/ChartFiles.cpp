/*
 * Works out which image format a file name asks for, refuses targets that could not be written,
 * and hands the drawing to the window module. CheckChartFile is called before the first command of
 * the walk and again when the chart command's turn comes. Its tests go from the name to the place
 * and last to the module. A refusal leaves as an exception, while having no results to draw is
 * only a message.
 */
#include "console/ChartFiles.h"

#include "console/WindowModuleLoader.h"
#include "console/ZentakConsoleUnit.h"
#include "framework/ZentakChallengeManagementUnit.h"
#include "platform/AtomicFileSave.h"
#include "platform/Console.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"

namespace {

// Folds only the letters A to Z, so the result does not depend on the locale.
std::string Lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Extension(const std::string& fileName)
{
    // Only the part after the last slash counts: "out.d/chart" has no extension, while
    // "a.b/Chart.PNG" gives ".png".
    const std::string::size_type slash = fileName.rfind('/');
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const std::string::size_type dot = base.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string::npos || dot == 0)
        return std::string();
    return Lowered(base.substr(dot));
}

// Does not return, so the code after a call may rely on the refused case being excluded.
[[noreturn]] void RefusePlace(const std::string& fileName, const std::string& reason)
{
    throw EFileError("Cannot create file \"" + fileName + "\". " + reason);
}

}  // namespace

TChartFileFormat ChartFileFormatOf(const std::string& fileName)
{
    const std::string extension = Extension(fileName);
    if (extension == ".png")
        return cfPNG;
    if (extension == ".svg")
        return cfSVG;
    throw EConvertError("A chart is saved as a .png or .svg image, chosen by the file name's extension; \"" + fileName +
                        "\" has " + (extension.empty() ? std::string("none") : "\"" + extension + "\""));
}

void CheckChartFile(const std::string& fileName)
{
    if (fileName.empty())
        throw EConvertError("-p needs the name of a .png or .svg file");
    // Called only for its exception; the format itself is not needed here.
    ChartFileFormatOf(fileName);
    // The tests look at the resolved target, while the messages keep the name the user typed.
    const std::string target = ResolveSaveTarget(fileName);
    const TPathKind kind = PathKindOf(target);
    if (kind == TPathKind::Folder)
        RefusePlace(fileName, "It is a folder");
    // A device or FIFO is written in place; only a file that is made anew needs the folder.
    if (kind == TPathKind::Missing || kind == TPathKind::File) {
        const std::string::size_type slash = target.rfind('/');
        // "chart.png" gives ".", "/chart.png" gives "/" and "/tmp/chart.png" gives "/tmp". Without
        // the middle case a file in the root folder would leave an empty folder name.
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
        std::string reason;
        const TPathKind folderKind = PathKindOf(folder, &reason);
        if (folderKind == TPathKind::Missing)
            RefusePlace(fileName, "The folder \"" + folder + "\" cannot be reached: " + reason);
        if (folderKind != TPathKind::Folder)
            RefusePlace(fileName, "\"" + folder + "\" is not a folder");
        if (!FolderTakesNewFile(folder, reason))
            RefusePlace(fileName, "The folder \"" + folder + "\" takes no new file: " + reason);
    }
    const std::string missing = WindowModuleMissing();
    if (!missing.empty())
        throw EOSError("-p draws its charts through the window module, and " + missing, 0);
}

bool HasChartResults(TZentakChallengeManager& manager)
{
    for (TZentakChallenge* challenge : GetChallenges())
        if (manager.HasResults(challenge))
            return true;
    return false;
}

void WriteChartFile(const std::string& fileName, TZentakChallengeManager& manager)
{
    // Nothing checks this cast: the signature must match the function that the module exports
    // under this name.
    auto write = reinterpret_cast<TWriteChartsEntry>(WindowModuleEntry(kWriteChartsEntry));
    write(fileName.c_str(), &manager);
}

// ---- The console command ----

void TZentakConsoleModeApplication::ChartCommand(const std::string& fileName)
{
    // Checked again: the walk's own commands may have changed the place since.
    CheckChartFile(fileName);
    // The message below goes straight to standard error, not through ConsoleWrite, so the progress
    // line has to be cleared here.
    ClearProgress();
    if (!HasChartResults(*Manager)) {
        WriteAll(STDERR_FILENO,
                 "DizEZ: -p " + fileName + ": no benchmark results to draw (run -b before -p); no file written\n");
        return;
    }
    WriteChartFile(fileName, *Manager);
}
