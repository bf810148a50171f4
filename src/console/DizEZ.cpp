// Program entry: start-up, the mode decision, console or window mode, shutdown.
#include <climits>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/StartupUnit.h"
#include "console/ZentakConsoleUnit.h"
#include "engine/WorkerMain.h"
#include "engine/WorkerProtocol.h"
#include "platform/Exceptions.h"

namespace {

#ifndef ZENTAK_NO_UI
// The window module stands beside the executable.
std::string WindowModulePath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "libzentak_window.so";
    std::string executable(path, static_cast<size_t>(length));
    return executable.substr(0, executable.rfind('/') + 1) + "libzentak_window.so";
}
#endif

int RunWindowMode(int argc, char** argv)
{
#ifdef ZENTAK_NO_UI
    (void)argc;
    (void)argv;
    std::fprintf(stderr, "DizEZ: this build has no window; use the console switches -i, -v, -b, -r and -rv\n");
    return 1;
#else
    const std::string module = WindowModulePath();
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        throw EOSError("The window module cannot be loaded: " + std::string(dlerror()), 0);
    using TRunMainWindow = int (*)(int, char**);
    auto run = reinterpret_cast<TRunMainWindow>(dlsym(handle, "zentak_run_main_window"));
    if (run == nullptr)
        throw EOSError("The window module " + module + " has no entry point", 0);
    // The module stays loaded: Qt's exit handlers run after main returns.
    return run(argc, argv);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    // A reader that goes away (DizEZ -r | head) makes the write fail instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // A worker process: the same registry, then the units its program sends.
    if (argc > 1 && std::string(argv[1]) == kWorkerSwitch) {
        const int workerExit = RunGuardedEntry([&] {
            InitializeModules();
            return RunWorker(std::vector<std::string>(argv + 2, argv + argc));
        });
        FinalizeModules();
        return workerExit;
    }
    const int exitCode = RunGuardedEntry([&] {
        InitializeModules();
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        if (IsWindowMode(arguments))
            return RunWindowMode(argc, argv);
        return RunConsoleMode(arguments);
    });
    FinalizeModules();
    return exitCode;
}
