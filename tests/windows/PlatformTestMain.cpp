// The platform tests of the Windows build start as the product does: the extended-precision
// environment and the format settings are in force before any test runs. Started with the
// child switch, a test program is instead one of the children the process tests start.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <io.h>
#include <string>
#include <vector>
#include <windows.h>

#include "platform/ChildProcess.h"
#include "platform/Console.h"
#include "platform/ExtendedUnit.h"
#include "platform/FormatSettings.h"
#include "windows/ChildRoutines.h"

// Declared here, not through Faults.h, whose DebugBreak would clash with the one of windows.h.
void EnableStackOverflowDetection(void (*onOverflow)());

namespace {

void OnOverflow()
{
    WriteAll(ParentResultChannel(), "stack overflow");
    ExitProcessNow(70);
}

#pragma GCC diagnostic ignored "-Winfinite-recursion"
int Recurse(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + frame[0];
}

int RunChild(int argc, char** argv)
{
    const std::string routine = argc > 2 ? argv[2] : "";
    if (routine == kChildEcho) {
        // Echoes its requests until the request channel ends; its standard output goes nowhere.
        std::printf("printed, not sent\n");
        std::fflush(stdout);
        char buffer[65536];
        for (int got; (got = _read(ParentRequestChannel(), buffer, sizeof buffer)) > 0;)
            if (!WriteAll(ParentResultChannel(), buffer, static_cast<std::size_t>(got)))
                return 1;
        return 0;
    }
    if (routine == kChildArguments) {
        // As the program takes them: in UTF-8.
        const std::vector<std::string> arguments = ProgramArguments(argc, argv);
        std::string all;
        for (size_t i = 3; i < arguments.size(); ++i)
            all += arguments[i] + "\n";
        WriteAll(ParentResultChannel(), all);
        return 0;
    }
    if (routine == kChildUtf8Console) {
        UseUtf8Console();
        return static_cast<int>(GetConsoleOutputCP());
    }
    if (routine == kChildErrors) {
        std::fprintf(stderr, "a child's complaint\n");
        return 0;
    }
    if (routine == kChildExit)
        return 3;
    if (routine == kChildFault) {
        volatile int* nowhere = nullptr;
        return *nowhere;
    }
    if (routine == kChildHang) {
        WriteAll(ParentResultChannel(), "hanging");
        Sleep(INFINITE);
    }
    if (routine == kChildOverflow) {
        EnableStackOverflowDetection(&OnOverflow);
        return Recurse(0);
    }
    if (routine == kChildParent) {
        // Starts a grandchild that hangs and tells its process id; the test then kills this one.
        static TChildProcess grandchild;
        std::string failure;
        if (!grandchild.Start(OwnExecutable(), {kChildSwitch, kChildHang}, failure))
            return 1;
        WriteAll(ParentResultChannel(), std::to_string(grandchild.Id()) + "\n");
        Sleep(INFINITE);
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    SetExtendedEnvironment();
    if (!CheckExtendedEnvironment())
        return 2;
    ReadFormatSettings();
    return RUN_ALL_TESTS();
}
