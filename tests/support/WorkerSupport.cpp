/*
 * Lets a test program serve as its own worker process, and counts its child processes through
 * /proc. Set-ups gather in one shared list, which RunAsWorker calls in the order added, between
 * starting the framework and entering the worker loop.
 */
#include "support/WorkerSupport.h"

#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/WorkerMain.h"
#include "engine/WorkerProtocol.h"
#include "framework/ZentakChallengeUnit.h"

namespace {

std::vector<void (*)()>& Setups()
{
    // Built on first use, so initialisers in other source files can add set-ups whatever order
    // those files initialise in.
    static std::vector<void (*)()> setups;
    return setups;
}

}  // namespace

bool AddWorkerSetup(void (*setup)())
{
    Setups().push_back(setup);
    return true;
}

bool RunAsWorker(int argc, char** argv, int& exitCode)
{
    if (argc < 2 || std::strcmp(argv[1], kWorkerSwitch) != 0)
        return false;
    InitializeFramework();
    for (void (*setup)() : Setups())
        setup();
    exitCode = RunWorker(std::vector<std::string>(argv + 2, argv + argc));
    return true;
}

int CountChildProcesses()
{
    int count = 0;
    const std::string self = std::to_string(getpid());
    DIR* folder = opendir("/proc");
    if (folder == nullptr)
        return -1;
    while (dirent* entry = readdir(folder)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        // A process that ended since the listing fails to open, yields no lines and is not
        // counted.
        std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("PPid:", 0) == 0) {
                // Extraction skips the blank space between the label and the number.
                std::istringstream fields(line.substr(5));
                std::string parent;
                fields >> parent;
                count += parent == self ? 1 : 0;
                break;
            }
    }
    closedir(folder);
    return count;
}
