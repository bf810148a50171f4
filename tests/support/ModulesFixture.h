// Tests that need the program's registered challenges and candidates: the modules start before
// each test and stop after it, also when an assertion has failed.
#pragma once

#include <gtest/gtest.h>

#include "console/StartupUnit.h"

class TModulesTest : public testing::Test {
protected:
    void SetUp() override { InitializeModules(); }
    void TearDown() override { FinalizeModules(); }
};
