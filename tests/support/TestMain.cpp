// Test programs start like the product: fault handlers, the extended-precision environment,
// the format settings and the counter frequency are in force before any test runs. Started
// with the worker switch, a test program is a worker process of its own tests instead. The
// machine's load is measured by no test's manager unless the test gives it a probe, and by no
// program a test starts: tests run side by side and compare standard error.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/RunNoise.h"
#include "framework/ZentakChallengeUnit.h"
#include "support/WorkerSupport.h"

int main(int argc, char** argv)
{
    int exitCode = 0;
    if (RunAsWorker(argc, argv, exitCode))
        return exitCode;
    testing::InitGoogleTest(&argc, argv);
    InitializeFramework();
    SetNoiseProbeFactory([] { return std::make_unique<TSilentNoiseProbe>(); });
    setenv("DIZEZ_NO_NOISE_PROBE", "1", 1);
    return RUN_ALL_TESTS();
}
