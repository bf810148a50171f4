// DizEZ.exe itself under Wine: what it lists, faults of candidate DLLs contained with the
// routine after them passing, leaks of a DLL caught by the workers' memory watch, a library
// validated, benchmarked and reported, and the extended validation without the exact model of
// ValExt.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "windows/WindowsTempFolder.h"

namespace {

const std::string kExamples = ZENTAK_EXAMPLES_DIR;

// The host's path as Wine shows it on its drive for the host's root.
std::string WindowsPath(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return "Z:" + path;
}

struct TRun {
    std::string Output;  // standard output and error, CR LF as the program writes them
    int ExitCode = -1;
};

// The program (DizEZ.exe unless another is named) with the arguments, all in UTF-8; they reach
// it as wide characters, as from a console.
TRun RunDizEZ(const std::string& arguments, const std::string& program = WindowsPath(ZENTAK_DIZEZ))
{
    // cmd.exe strips the outer quotes of the whole line.
    const std::string line = "\"\"" + program + "\" " + arguments + " 2>&1\"";
    TRun run;
    FILE* pipe = _wpopen(TWindowsTempFolder::Utf8Path(line).c_str(), L"rb");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.Output.append(buffer, n);
    run.ExitCode = _pclose(pipe);
    return run;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(WindowsProgramTest, ListsTheRegisteredFunctions)
{
    const TRun run = RunDizEZ("-i");
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_TRUE(Contains(run.Output, "Challenge \"ValLong\"\tversion")) << run.Output;
    for (const char* name : {"ValLong_PVL_GEN_8_a", "ValInt64 (RTL)", "ValExt_PVL_IA32_8_a"})
        EXPECT_TRUE(Contains(run.Output, std::string(name) + "\r\n")) << name;
}

TEST(WindowsProgramTest, FaultsOfALibraryAreContainedAndTheNextRoutinePasses)
{
    // The limit ends the routine that never returns; the example's longest chunk must fit in it
    // also on a loaded machine under Wine.
    const TRun run = RunDizEZ("-t 10 -l " + WindowsPath(kExamples + "/fixture_faulty_candidates.dll") + " -l " +
                              WindowsPath(kExamples + "/val_long_example.dll") + " -v TZentakChallengeValLong");
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    const std::string out = run.Output;
    const size_t av = out.find("Validating function ValLong_FLT_AV_1_a\r\n");
    const size_t loop = out.find("Validating function ValLong_FLT_LOOP_1_a\r\n");
    const size_t stack = out.find("Validating function ValLong_FLT_STACK_1_a\r\n");
    const size_t example = out.find("Validating function ValLong_EXA_GEN_1_a\r\n");
    ASSERT_TRUE(av < loop && loop < stack && stack < example && example != std::string::npos) << out;
    EXPECT_TRUE(Contains(out.substr(av, loop - av),
                         "Uncaught EAccessViolation exception in validator 1: 'Access violation at address "))
        << out;
    EXPECT_TRUE(Contains(out.substr(av, loop - av), "Write of address 0x10'")) << out;
    EXPECT_TRUE(Contains(out.substr(loop, stack - loop),
                         "Worker process ended in validator 1: time limit of 10 s "
                         "exceeded\r\nValidation 1 failed :(\r\n"))
        << out;
    EXPECT_TRUE(Contains(out.substr(stack, example - stack),
                         "Worker process ended in validator 1: stack "
                         "overflow\r\nValidation 1 failed :(\r\n"))
        << out;
    EXPECT_TRUE(Contains(out.substr(example), "Validation passed\r\n")) << out;
}

// What each function's validation said, its lines from "Validating function" to the verdict.
std::string ValidationOf(const std::string& out, const std::string& function)
{
    const size_t from = out.find("Validating function " + function + "\r\n");
    if (from == std::string::npos)
        return "";
    const size_t to = out.find("\r\nValidating ", from + 1);
    return out.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The routines that leak on every call fail alone, with one message naming the limit: where the
// system enforces the job's limit they reach it, under Wine (which does not) the unit that grew
// is blamed; the one that asks for more than any system grants is refused at once. The routine
// after them passes, with one worker and with several.
TEST(WindowsProgramTest, LeakingRoutinesOfALibraryFailAloneByTheMemoryLimit)
{
    const std::regex leaked("Worker process ended in validator [0-9]: out of memory(: it grew by [0-9]+ MB in one "
                            "unit)? \\(limit 64 MB per worker\\)\r\nValidation [0-9] failed :\\(\r\n$");
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        const TRun run = RunDizEZ(std::string("-m 64 -j ") + jobs + " -l " +
                                  WindowsPath(kExamples + "/fixture_leaky_ext.dll") + " -v TZentakChallengeValExt");
        EXPECT_EQ(run.ExitCode, 0) << run.Output;
        for (const char* function : {"ValExt_LKY_GEN_1_a", "ValExt_LKY_GEN_2_a"}) {
            const std::string lines = ValidationOf(run.Output, function);
            EXPECT_TRUE(std::regex_search(lines, leaked)) << lines;
        }
        const std::string huge = ValidationOf(run.Output, "ValExt_LKY_GEN_3_a");
        EXPECT_TRUE(Contains(huge,
                             "Worker process ended in validator 1: out of memory (limit 64 MB per "
                             "worker)\r\nValidation 1 failed :(\r\n"))
            << huge;
        for (const char* function : {"ValExt_PVL_GEN_8_a", "ValExt_LKY_GEN_4_a"}) {
            const std::string lines = ValidationOf(run.Output, function);
            EXPECT_TRUE(Contains(lines, "Running validator 7 (of 7)")) << lines;
            EXPECT_TRUE(Contains(lines, "Validation passed\r\n")) << lines;
        }
    }
}

TEST(WindowsProgramTest, ALibraryIsValidatedBenchmarkedAndReported)
{
    const TRun run = RunDizEZ("-l " + WindowsPath(kExamples + "/val_long_example.dll") +
                              " -v TZentakChallengeValLong -b TZentakChallengeValLong -r");
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    const size_t validated = run.Output.find("Validating function ValLong_EXA_GEN_1_a\r\n");
    ASSERT_NE(validated, std::string::npos) << run.Output;
    const size_t next = run.Output.find("Validating ", validated + 10);
    EXPECT_TRUE(Contains(run.Output.substr(validated, next - validated), "Validation passed\r\n")) << run.Output;
    EXPECT_TRUE(Contains(run.Output, "Running benchmark 2 (of 2) on function ValLong_EXA_GEN_1_a")) << run.Output;
    // The report's row of the library's routine: alignment, no spread from one run, two scores
    // and their total.
    EXPECT_TRUE(std::regex_search(run.Output, std::regex("\r\nValLong_EXA_GEN_1_a +0 +[0-9]+ +[0-9]+ +[0-9]+ *\r\n")))
        << run.Output;
}

TEST(WindowsProgramTest, TheExtendedValidationHasNoExactModelOfValExtButJudgesIntegers)
{
    const TRun ext = RunDizEZ("-n 1000 -vx TZentakChallengeValExt");
    EXPECT_EQ(ext.ExitCode, 0) << ext.Output;
    EXPECT_TRUE(Contains(ext.Output, "The challenge ValExt has no exact model\r\n")) << ext.Output;
    const TRun integers = RunDizEZ("-n 20000 -vx TZentakChallengeValInt64");
    EXPECT_EQ(integers.ExitCode, 0) << integers.Output;
    EXPECT_TRUE(Contains(integers.Output, "ValInt64_PVL_GEN_8_a: 0 findings in 0 kinds over 20000 texts\r\n"))
        << integers.Output;
    EXPECT_TRUE(Contains(integers.Output, "ValInt64_MSQ_GEN_1_a: ")) << integers.Output;
}

// Names beyond the ANSI code page pass whole through the program: the program itself, a library
// and a results file under Cyrillic names ("программа.exe", "библиотека.dll", "файл.json"),
// given in UTF-8 and checked as the system names them. Its workers start from that name and
// load the library by its own.
TEST(WindowsProgramTest, NamesInAnyScriptPassWhole)
{
    const TWindowsTempFolder folder;
    const std::string program = "\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBC\xD0\xB0.exe";
    const std::string library = "\xD0\xB1\xD0\xB8\xD0\xB1\xD0\xBB\xD0\xB8\xD0\xBE\xD1\x82\xD0\xB5\xD0\xBA\xD0\xB0.dll";
    const std::string json = "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.json";
    std::filesystem::copy_file(TWindowsTempFolder::Utf8Path(ZENTAK_DIZEZ),
                               folder.Native() / L"\u043F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u0430.exe");
    std::filesystem::copy_file(TWindowsTempFolder::Utf8Path(kExamples + "/val_long_example.dll"),
                               folder.Native() / L"\u0431\u0438\u0431\u043B\u0438\u043E\u0442\u0435\u043A\u0430.dll");
    const TRun run = RunDizEZ("-l \"" + folder.Path(library) + "\" -j 1 -n 100 -vx TZentakChallengeValLong -rj \"" +
                                  folder.Path(json) + "\"",
                              folder.Path(program));
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_TRUE(Contains(run.Output, "ValLong_EXA_GEN_1_a: 0 findings in 0 kinds over 100 texts\r\n")) << run.Output;
    std::ifstream saved(folder.Native() / L"\u0444\u0430\u0439\u043B.json", std::ios::binary);
    std::stringstream results;
    results << saved.rdbuf();
    EXPECT_TRUE(Contains(results.str(), "\"ValLong_EXA_GEN_1_a\"")) << results.str();
}

// A message that names such a file shows its name in UTF-8, byte for byte.
TEST(WindowsProgramTest, MessagesNameFilesInUtf8)
{
    const TWindowsTempFolder folder;
    // "нет" (none) and "файл" in Cyrillic.
    const std::string missing = folder.Path("\xD0\xBD\xD0\xB5\xD1\x82") + "\\\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB";
    const struct {
        std::string Arguments;
        std::string Message;
    } cases[] = {
        {"-rj \"" + missing + ".json\"", "DizEZ: EFileError: Cannot create file \"" + missing + ".json\". "},
        {"-l \"" + missing + ".dll\" -i",
         "DizEZ: ECandidateLibraryError: Candidate library \"" + missing +
             ".dll\" refused: the file does not exist\r\n"},
    };
    for (const auto& c : cases) {
        const TRun run = RunDizEZ(c.Arguments);
        EXPECT_EQ(run.ExitCode, 1) << run.Output;
        EXPECT_EQ(run.Output.rfind(c.Message, 0), 0u) << run.Output;
    }
}

}  // namespace
