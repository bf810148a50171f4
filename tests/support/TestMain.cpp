// Test programs start like the product: fault handlers, the extended-precision environment,
// the format settings and the counter frequency are in force before any test runs. Started
// with the worker switch, a test program is a worker process of its own tests instead.
#include <gtest/gtest.h>

#include "framework/ZentakChallengeUnit.h"
#include "support/WorkerSupport.h"

int main(int argc, char** argv)
{
    int exitCode = 0;
    if (RunAsWorker(argc, argv, exitCode))
        return exitCode;
    testing::InitGoogleTest(&argc, argv);
    InitializeFramework();
    return RUN_ALL_TESTS();
}
