// The environment of a window test program over challenges that it registers itself: the one
// application, then the program's challenges, the window's error reporting collected instead of
// shown, and where the window's runs go. Everything is put back in reverse order at the end.
#pragma once

#include <string>
#include <vector>

#include "framework/ZentakChallengeUnit.h"
#include "platform/PerformanceCounter.h"
#include "support/QtApplication.h"
#include "support/TestChallenge.h"
#include "sysinfo/SystemInfoUnit.h"
#include "ui/ErrorReporting.h"
#include "ui/RunController.h"

struct TWindowTestOptions {
    // Registers the program's challenges and their functions.
    void (*RegisterChallenges)() = nullptr;
    // Where the failures that reach the window's error reporting are collected.
    std::vector<std::string>* ErrorMessages = nullptr;
    // Scripted state lives in this process: the window's runs must then stay here.
    bool RunsInThisProcess = false;
    // The clock is measured once with the real counter; the runs then use a fast one.
    bool FastCounter = false;
    // The application's display name, the title of its message boxes; none: Qt's default.
    const char* DisplayName = nullptr;
};

class TWindowTestEnvironment : public TQtApplicationEnvironment {
public:
    explicit TWindowTestEnvironment(TWindowTestOptions options) : Options(options) {}

    void SetUp() override
    {
        TQtApplicationEnvironment::SetUp();
        if (Options.DisplayName)
            QApplication::setApplicationDisplayName(Options.DisplayName);
        if (Options.RunsInThisProcess)
            SetWindowRunsInWorkers(false);
        if (Options.RegisterChallenges)
            Options.RegisterChallenges();
        if (Options.FastCounter) {
            GetCPUDescription();
            SetPerformanceCounterSource(&TFastCounter::Frequency, &TFastCounter::Counter);
        }
        if (std::vector<std::string>* messages = Options.ErrorMessages)
            SetErrorReporter([messages](const std::string& message) { messages->push_back(message); });
    }

    void TearDown() override
    {
        if (Options.ErrorMessages)
            SetErrorReporter(nullptr);
        if (Options.FastCounter)
            SetPerformanceCounterSource(nullptr, nullptr);
        if (Options.RunsInThisProcess)
            SetWindowRunsInWorkers(true);
        if (Options.RegisterChallenges)
            ReleaseChallenges();
        TQtApplicationEnvironment::TearDown();
    }

private:
    TWindowTestOptions Options;
};
