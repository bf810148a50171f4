// Program entry: start-up, the mode decision, console or window mode, shutdown.
#include <cstdio>
#include <string>
#include <vector>

#include "console/StartupUnit.h"
#include "console/WindowModuleLoader.h"
#include "console/ZentakConsoleUnit.h"
#include "engine/WorkerMain.h"
#include "engine/WorkerProtocol.h"
#include "platform/Console.h"
#include "platform/Exceptions.h"

namespace {

int RunWindowMode(int argc, char** argv)
{
#ifdef ZENTAK_NO_UI
    (void)argc;
    (void)argv;
    std::fprintf(stderr, "DizEZ: this build has no window; use the console switches -i, -v, -b, -r and -rv\n");
    return 1;
#else
    // Throws EOSError when the module cannot be loaded; RunGuardedEntry then prints the reason and
    // gives exit code 1.
    auto run = reinterpret_cast<TRunMainWindowEntry>(WindowModuleEntry(kRunMainWindowEntry));
    return run(argc, argv);
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    KeepRunningWhenReadersGo();
    // Every text of the program is UTF-8 from here on: names, messages and what it prints.
    const std::vector<std::string> words = ProgramArguments(argc, argv);
    // A worker process: the same registry, then the units its program sends.
    if (words.size() > 1 && words[1] == kWorkerSwitch) {
        const int workerExit = RunGuardedEntry([&] {
            InitializeModules();
            return RunWorker(std::vector<std::string>(words.begin() + 2, words.end()));
        });
        FinalizeModules();
        return workerExit;
    }
    UseUtf8Console();
    const int exitCode = RunGuardedEntry([&] {
        InitializeModules();
        const std::vector<std::string> arguments(words.begin() + (words.empty() ? 0 : 1), words.end());
        if (IsWindowMode(arguments))
            return RunWindowMode(argc, argv);
        return RunConsoleMode(arguments);
    });
    FinalizeModules();
    return exitCode;
}
