// The platform tests of the Windows build start as the product does: the extended-precision
// environment and the format settings are in force before any test runs.
#include <gtest/gtest.h>

#include "platform/ExtendedUnit.h"
#include "platform/FormatSettings.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    SetExtendedEnvironment();
    if (!CheckExtendedEnvironment())
        return 2;
    ReadFormatSettings();
    return RUN_ALL_TESTS();
}
