// Test programs start like the product: fault handlers, the extended-precision environment,
// the format settings and the counter frequency are in force before any test runs.
#include <gtest/gtest.h>

#include "framework/ZentakChallengeUnit.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeFramework();
    return RUN_ALL_TESTS();
}
