#include "console/ChartFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/WindowModuleLoader.h"
#include "console/ZentakConsoleUnit.h"
#include "framework/ZentakChallengeManagementUnit.h"
#include "platform/Console.h"
#include "platform/Exceptions.h"

namespace {

std::string Lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Extension(const std::string& fileName)
{
    const std::string::size_type slash = fileName.rfind('/');
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const std::string::size_type dot = base.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string::npos || dot == 0)
        return std::string();
    return Lowered(base.substr(dot));
}

[[noreturn]] void RefusePlace(const std::string& fileName, const std::string& reason)
{
    throw EFileError("Cannot create file \"" + fileName + "\". " + reason);
}

// The file the save replaces: through a symbolic link, its target, as the atomic save does.
std::string SaveTarget(const std::string& fileName)
{
    struct stat info;
    if (lstat(fileName.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* resolved = realpath(fileName.c_str(), nullptr)) {
            std::string target(resolved);
            std::free(resolved);
            return target;
        }
    }
    return fileName;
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
    ChartFileFormatOf(fileName);
    const std::string target = SaveTarget(fileName);
    struct stat info;
    const bool exists = stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        RefusePlace(fileName, "It is a folder");
    // A device or FIFO is written in place; only a file that is made anew needs the folder.
    if (!exists || S_ISREG(info.st_mode)) {
        const std::string::size_type slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
        struct stat folderInfo;
        if (stat(folder.c_str(), &folderInfo) != 0)
            RefusePlace(fileName, "The folder \"" + folder + "\" cannot be reached: " + std::strerror(errno));
        if (!S_ISDIR(folderInfo.st_mode))
            RefusePlace(fileName, "\"" + folder + "\" is not a folder");
        // Permission bits do not tell (root passes them, read-only mounts do not): try it.
        const std::string probe = folder + "/.DizEZ-chart-probe." + std::to_string(getpid());
        const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            RefusePlace(fileName, "The folder \"" + folder + "\" takes no new file: " + std::strerror(errno));
        close(fd);
        unlink(probe.c_str());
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
    auto write = reinterpret_cast<TWriteChartsEntry>(WindowModuleEntry(kWriteChartsEntry));
    write(fileName.c_str(), &manager);
}

// ---- The console command ----

void TZentakConsoleModeApplication::ChartCommand(const std::string& fileName)
{
    // Checked again: the walk's own commands may have changed the place since.
    CheckChartFile(fileName);
    ClearProgress();
    if (!HasChartResults(*Manager)) {
        WriteAll(STDERR_FILENO,
                 "DizEZ: -p " + fileName + ": no benchmark results to draw (run -b before -p); no file written\n");
        return;
    }
    WriteChartFile(fileName, *Manager);
}
