// Tests that need the program's registered challenges and candidates: the modules start before
// each test and stop after it, also when an assertion has failed.
#pragma once

#include <gtest/gtest.h>

#include "console/StartupUnit.h"
#include "framework/ZentakChallengeUnit.h"

class TModulesTest : public testing::Test {
protected:
    void SetUp() override { InitializeModules(); }
    void TearDown() override
    {
        FinalizeModules();
        // Shutdown clears the framework values too; the test program runs every test with them
        // set, as its main did before the first.
        InitializeFramework();
    }
};
