// Candidate DLLs on Windows: the examples built against the public header load, register and
// answer (the ValExt one through the x64 convention's memory return of a long double); what is
// no usable library is refused whole with its reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/CandidateLibraryUnit.h"
#include "framework/ZentakChallengeUnit.h"
#include "platform/Exceptions.h"
#include "support/TestChallenge.h"
#include "windows/WindowsTempFolder.h"

namespace {

const std::string kExamples = ZENTAK_EXAMPLES_DIR;

constexpr const char* kChallengeNames[] = {"ValLong", "ValInt64", "ValExt"};

template <int Index>
std::unique_ptr<TZentakChallenge> StandIn()
{
    const std::string name = kChallengeNames[Index];
    return std::make_unique<TTestChallenge>(name, std::vector<TBenchmarkFunction>{}, std::vector<TValidatorFunction>{},
                                            "T" + name);
}

class WindowsCandidateLibraryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The examples name their challenges as -i shows them; these stand in for them.
        RegisterChallenge(&StandIn<0>);
        RegisterChallenge(&StandIn<1>);
        RegisterChallenge(&StandIn<2>);
    }
    void TearDown() override { ReleaseChallenges(); }
};

TEST_F(WindowsCandidateLibraryTest, ExampleDllsLoadAndAnswer)
{
    LoadCandidateLibrary(kExamples + "/val_long_example.dll");
    LoadCandidateLibrary(kExamples + "/val_ext_example.dll");
    TZentakChallengeFunction* valLong = nullptr;
    TZentakChallengeFunction* valExt = nullptr;
    for (TZentakChallenge* c : GetChallenges()) {
        if (c->FunctionCount() == 0)
            continue;
        (c->GetName() == "ValLong" ? valLong : valExt) = c->GetFunctions(0);
    }
    ASSERT_NE(valLong, nullptr);
    ASSERT_NE(valExt, nullptr);
    int32_t code = -1;
    EXPECT_EQ(reinterpret_cast<int32_t (*)(const char*, int32_t*)>(valLong->Address)("-1234", &code), -1234);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(reinterpret_cast<int32_t (*)(const char*, int32_t*)>(valLong->Address)("12x", &code), 12);
    EXPECT_EQ(code, 3);
    const auto ext = reinterpret_cast<long double (*)(const char*, int32_t*)>(valExt->Address);
    code = -1;
    // All 64 bits of the mantissa arrive: 2^63 + 1 is no double.
    EXPECT_EQ(ext("9223372036854775809", &code), 0x1p63L + 1.0L);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ext("0.5", &code), 0.5L);
    EXPECT_EQ(LoadedCandidateLibraries().size(), 2u);
}

// A name beyond the ANSI code page ("библиотека.dll" in Cyrillic, given in UTF-8) is the file
// of that name.
TEST_F(WindowsCandidateLibraryTest, ALibraryUnderANameInAnyScriptLoads)
{
    const TWindowsTempFolder folder;
    const std::string name = "\xD0\xB1\xD0\xB8\xD0\xB1\xD0\xBB\xD0\xB8\xD0\xBE\xD1\x82\xD0\xB5\xD0\xBA\xD0\xB0.dll";
    std::filesystem::copy_file(TWindowsTempFolder::Utf8Path(kExamples + "/val_long_example.dll"),
                               folder.Native() / L"\u0431\u0438\u0431\u043B\u0438\u043E\u0442\u0435\u043A\u0430.dll");
    LoadCandidateLibrary(folder.Path(name));
    EXPECT_EQ(LoadedCandidateLibraries().back(), folder.Path(name));
    int functions = 0;
    for (TZentakChallenge* challenge : GetChallenges())
        functions += challenge->FunctionCount();
    EXPECT_EQ(functions, 1);
}

TEST_F(WindowsCandidateLibraryTest, WhatIsNoUsableLibraryIsRefusedWhole)
{
    const std::string system = "C:\\windows\\system32\\kernel32.dll";
    const TWindowsTempFolder folder;
    const struct {
        std::string File;
        std::string Reason;
        // The system's reason is about the file and names it.
        bool NamedInReason;
    } cases[] = {
        {kExamples + "/missing.dll", "the file does not exist", false},
        {kExamples, "it is not a file", false},
        {kExamples + "/CMakeCache.txt", "it is not a shared library that can be loaded (", true},
        // "текст.dll" in Cyrillic.
        {folder.Write("\xD1\x82\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82.dll", "text"),
         "it is not a shared library that can be loaded (", true},
        {system, "it does not export zentak_candidate_abi", false},
    };
    for (const auto& c : cases) {
        try {
            LoadCandidateLibrary(c.File);
            ADD_FAILURE() << c.File << " was loaded";
        } catch (const ECandidateLibraryError& e) {
            const std::string head = "Candidate library \"" + c.File + "\" refused: " + c.Reason;
            EXPECT_EQ(e.Message().rfind(head, 0), 0u) << e.Message();
            EXPECT_EQ(e.Message().find(c.File, head.size()) != std::string::npos, c.NamedInReason) << e.Message();
            EXPECT_EQ(e.Message().find('%'), std::string::npos) << e.Message();
        }
    }
    for (TZentakChallenge* challenge : GetChallenges())
        EXPECT_EQ(challenge->FunctionCount(), 0) << challenge->GetName();
}

}  // namespace
