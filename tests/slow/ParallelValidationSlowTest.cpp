// The full validation of every registered routine in worker processes: one worker at a time
// and one per processor give the same console lines and the same validation report.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/WorkerRunSource.h"
#include "support/ConsoleWalk.h"
#include "support/ModulesFixture.h"
#include "support/TempFolder.h"
#include "support/WorkerSupport.h"

namespace {

// Validates everything twice through the console entry, first with DefaultJobCount() workers and
// then with one, and compares the printed lines and the report files. ValidateEverything does one
// such run and returns its texts with the time taken. The registered functions are shared by both
// runs, so their statuses must be reset in between.
void RegisterModulesInWorker()
{
    InitializeModules();
}
// The constant exists for its initializer, which registers the setup during static initialization,
// before a test body runs.
const bool kWorkerSetup = AddWorkerSetup(&RegisterModulesInWorker);

class ParallelValidationSlowTest : public TModulesTest {};

struct TRun {
    std::string Lines;
    std::string Report;
    double Seconds = 0.0;
};

TRun ValidateEverything(int32_t jobs)
{
    const TTempFolder folder("dizez-parallel");
    const std::string reportName = folder / "validation.txt";
    TConsoleWalkOptions options;
    // WalkConsole calls UseWorkers only when this optional holds a value; left empty, the
    // validation would run in this process.
    options.Workers.emplace();
    options.Workers->Jobs = jobs;
    const auto start = std::chrono::steady_clock::now();
    const TConsoleWalk walk = WalkConsole({"-v", "-rv", reportName}, options);
    TRun run;
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // ASSERT_EQ can't be used in a function that returns a value, so a failed walk is recorded and
    // the run carries on.
    EXPECT_EQ(walk.ExitCode, 0) << walk.Errors;
    run.Lines = walk.Lines;
    std::ifstream file(reportName, std::ios::binary);
    // The one line that may differ: when the report was made.
    run.Report = walk.Masked(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    return run;
}

}  // namespace

TEST_F(ParallelValidationSlowTest, OneWorkerAndOnePerProcessorGiveTheSameLinesAndReport)
{
    const TRun parallel = ValidateEverything(DefaultJobCount());
    // Clears the first run's verdicts so that they can't pass for results of the second.
    for (TZentakChallenge* challenge : GetChallenges())
        for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
            challenge->GetFunctions(i)->ValidationStatus = vsNotValidated;
    const TRun single = ValidateEverything(1);
    EXPECT_EQ(parallel.Lines, single.Lines);
    EXPECT_EQ(parallel.Report, single.Report);
    // Equality alone would also hold for two empty reports, so one known pass and one known
    // failure are looked for, column spacing included.
    EXPECT_NE(single.Report.find("ValLong_PVL_GEN_8_a  0     passed"), std::string::npos) << single.Report;
    EXPECT_NE(single.Report.find("ValLong (RTL)        0     FAILED"), std::string::npos) << single.Report;
    EXPECT_EQ(CountChildProcesses(), 0);
    std::printf("full validation: %.1f s with %d workers, %.1f s with one\n", parallel.Seconds, DefaultJobCount(),
                single.Seconds);
}
