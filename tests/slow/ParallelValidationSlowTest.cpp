// The full validation of every registered routine in worker processes: one worker at a time
// and one per processor give the same console lines and the same validation report.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <unistd.h>

#include "console/ZentakConsoleUnit.h"
#include "engine/WorkerRunSource.h"
#include "support/CaptureOutput.h"
#include "support/ModulesFixture.h"
#include "support/WorkerSupport.h"

namespace {

void RegisterModulesInWorker()
{
    InitializeModules();
}
const bool kWorkerSetup = AddWorkerSetup(&RegisterModulesInWorker);

class ParallelValidationSlowTest : public TModulesTest {};

struct TRun {
    std::string Lines;
    std::string Report;
    double Seconds = 0.0;
};

TRun ValidateEverything(int32_t jobs)
{
    char folder[] = "/tmp/dizez-parallel-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    const std::string reportName = std::string(folder) + "/validation.txt";
    TCapturedOutput output;
    TRun run;
    {
        TZentakConsoleModeApplication application(output.Handle(), -1);
        TEngineSettings settings;
        settings.Jobs = jobs;
        application.UseWorkers(settings);
        const auto start = std::chrono::steady_clock::now();
        application.Run({"-v", "-rv", reportName});
        run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    run.Lines = output.Text();
    std::ifstream file(reportName, std::ios::binary);
    run.Report.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // The one line that may differ: when the report was made.
    run.Report = std::regex_replace(run.Report, std::regex("Generated on: [^\r]*"), "Generated on:");
    std::remove(reportName.c_str());
    rmdir(folder);
    return run;
}

}  // namespace

TEST_F(ParallelValidationSlowTest, OneWorkerAndOnePerProcessorGiveTheSameLinesAndReport)
{
    const TRun parallel = ValidateEverything(DefaultJobCount());
    for (TZentakChallenge* challenge : GetChallenges())
        for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
            challenge->GetFunctions(i)->ValidationStatus = vsNotValidated;
    const TRun single = ValidateEverything(1);
    EXPECT_EQ(parallel.Lines, single.Lines);
    EXPECT_EQ(parallel.Report, single.Report);
    EXPECT_NE(single.Report.find("ValLong_PVL_GEN_8_a  0     passed"), std::string::npos) << single.Report;
    EXPECT_NE(single.Report.find("ValLong (RTL)        0     FAILED"), std::string::npos) << single.Report;
    EXPECT_EQ(CountChildProcesses(), 0);
    std::printf("full validation: %.1f s with %d workers, %.1f s with one\n", parallel.Seconds, DefaultJobCount(),
                single.Seconds);
}
