// Candidate libraries from outside the program: the example libraries and libraries with one
// fault each, loaded in this process (where the registry can be compared before and after a
// refusal) and through the real DizEZ (exit code, the one error line, the listing, verdicts).
// The full ValLong validation and the benchmarks are in tests/slow/CandidateLibrarySlowTest.
#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "fixtures/AssemblyExample.h"
#include "fixtures/DizEZRuns.h"
#include "framework/CandidateLibraryUnit.h"
#include "framework/ZentakChallengeUnit.h"
#include "platform/Exceptions.h"
#include "support/ModulesFixture.h"
#include "support/TempFolder.h"
#include "zentak/candidate.h"

namespace {

std::string Example(const std::string& name)
{
    return std::string(ZENTAK_EXAMPLES_DIR) + "/" + name + ".so";
}

std::string Fixture(const std::string& name)
{
    return std::string(ZENTAK_FIXTURES_DIR) + "/" + name + ".so";
}

// A folder of its own for the files that only pose as libraries.
class TScratch {
public:
    TScratch() { std::ofstream(TextFile()) << "This is a text, not a shared library.\n"; }
    const std::string& Folder() const { return FFolder.Path(); }
    std::string TextFile() const { return FFolder / "notes.so"; }

private:
    TTempFolder FFolder{"dizez-candidates"};
};

const char* const kInvalidText = "that is not a valid text (unreadable, over 255 bytes or with control characters)";

struct TRefusal {
    TRefusal(std::string file, std::string reason, std::string rest = {}, bool inThisProcess = true)
        : File(std::move(file)), Reason(std::move(reason)), Rest(std::move(rest)), InThisProcess(inThisProcess)
    {}
    std::string File;
    // The reason begins with Reason; the rest of it matches Rest (empty: nothing follows).
    std::string Reason;
    std::string Rest;
    // False where loading runs the fault itself: that one only a trial process may meet.
    bool InThisProcess;
};

std::vector<TRefusal> Refusals(const TScratch& scratch)
{
    return {
        {scratch.Folder() + "/missing.so", "the file does not exist"},
        {scratch.Folder(), "it is not a file"},
        {scratch.TextFile(), "it is not a shared library that can be loaded (", ".+\\)"},
        {Fixture("fixture_no_abi"), "it does not export zentak_candidate_abi"},
        {Fixture("fixture_no_table"), "it does not export zentak_candidates"},
        {Fixture("fixture_other_abi"), "its ABI number is 2, this program loads 1"},
        {Fixture("fixture_null_table"), "its table is null"},
        {Fixture("fixture_negative_count"), "its table has a negative length (-1)"},
        {Fixture("fixture_unreadable_table"), "its table cannot be read at candidate 1"},
        {Fixture("fixture_unknown_challenge"), "candidate 2 (Fixture_Second) names the unknown challenge \"ValShort\""},
        {Fixture("fixture_empty_name"), "candidate 2 has an empty name"},
        {Fixture("fixture_empty_author"), "candidate 2 has an empty author"},
        {Fixture("fixture_registered_name"), "candidate 2: \"ValLong_PVL_GEN_8_a\" is already registered in ValLong"},
        {Fixture("fixture_name_twice"), "candidate 2: \"Fixture_First\" is already registered in ValLong"},
        {Fixture("fixture_null_address"), "candidate 2 (Fixture_Second) has a null address"},
        {Fixture("fixture_control_character"), std::string("candidate 2 has a description ") + kInvalidText},
        {Fixture("fixture_long_name"), std::string("candidate 2 has a name ") + kInvalidText},
        {Fixture("fixture_too_many_authors"), "the author or category list would exceed 256 names"},
        // The worker reports the fault as a fault of code without unwind information (the
        // library's constructor runs inside the dynamic loader) or by its signal.
        {Fixture("fixture_crash_on_load"), "loading it in a trial process failed: ",
         "(fault in code without unwind information: .*Write of address \\(nil\\)|it ended at once with signal 11.*)",
         false},
    };
}

::testing::AssertionResult IsRefusal(const std::string& message, const TRefusal& refusal)
{
    const std::string head = "Candidate library \"" + refusal.File + "\" refused: " + refusal.Reason;
    if (message.rfind(head, 0) != 0 || !std::regex_match(message.substr(head.size()), std::regex(refusal.Rest)))
        return ::testing::AssertionFailure()
            << "expected \"" << head << "\" followed by /" << refusal.Rest << "/, got \"" << message << "\"";
    return ::testing::AssertionSuccess();
}

// Everything a load changes: every challenge's records, the author and category lists and the
// list of loaded libraries, one line each.
std::vector<std::string> Registry()
{
    std::vector<std::string> lines;
    for (TZentakChallenge* challenge : GetChallenges())
        for (int32_t i = 0; i < challenge->FunctionCount(); ++i) {
            const TZentakChallengeFunction* f = challenge->GetFunctions(i);
            char address[32];
            std::snprintf(address, sizeof address, "%p", reinterpret_cast<void*>(f->Address));
            lines.push_back(challenge->GetName() + " | " + f->Name + " | " + f->Description + " | " + address + " | " +
                            CategoryName(f->Category) + " | " + AuthorName(f->Author));
        }
    for (int32_t k = 0; k < AuthorCount(); ++k)
        lines.push_back(std::string("author ") + AuthorName(k));
    for (int32_t k = 0; k < CategoryCount(); ++k)
        lines.push_back(std::string("category ") + CategoryName(k));
    for (const std::string& library : LoadedCandidateLibraries())
        lines.push_back("library " + library);
    return lines;
}

TZentakChallenge* ChallengeNamed(const std::string& name)
{
    for (TZentakChallenge* challenge : GetChallenges())
        if (challenge->GetName() == name)
            return challenge;
    return nullptr;
}

// The table of a library that this process has loaded, read through the library's own entry.
const zentak_candidate* TableOf(const std::string& file, int& count)
{
    count = 0;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    const auto table = reinterpret_cast<const zentak_candidate* (*)(int*)>(dlsym(handle, "zentak_candidates"));
    const zentak_candidate* entries = table != nullptr ? table(&count) : nullptr;
    dlclose(handle);
    return entries;
}

class CandidateLibraryTest : public TModulesTest {};

// A refused library leaves nothing behind, also after a library that was accepted.
TEST_F(CandidateLibraryTest, ARefusedLibraryRegistersNothing)
{
    LoadCandidateLibrary(Example("val_long_example"));
    const std::vector<std::string> before = Registry();
    TScratch scratch;
    for (const TRefusal& refusal : Refusals(scratch)) {
        if (!refusal.InThisProcess)
            continue;
        SCOPED_TRACE(refusal.File);
        try {
            LoadCandidateLibrary(refusal.File);
            ADD_FAILURE() << "loaded";
        } catch (const ECandidateLibraryError& e) {
            EXPECT_TRUE(IsRefusal(e.Message(), refusal));
        }
        EXPECT_EQ(Registry(), before);
    }
}

TEST_F(CandidateLibraryTest, LoadedCandidatesFollowTheCompiledInOnesWithTheirAuthorsAndCategories)
{
    const std::vector<std::string> libraries = {Example("val_long_example"), Example(kAssemblyExample.Library),
                                                Example("val_ext_example"), Fixture("fixture_limits")};
    std::map<std::string, std::vector<std::string>> names;
    for (TZentakChallenge* challenge : GetChallenges())
        for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
            names[challenge->GetName()].push_back(challenge->GetFunctions(i)->Name);
    const int32_t authors = AuthorCount();
    const int32_t categories = CategoryCount();
    std::vector<std::string> newCategories = {kAssemblyExample.Category, "Fixture Category"};
    for (int32_t i = 0; i < categories; ++i)
        if (CategoryName(i) == newCategories.front()) {
            newCategories.erase(newCategories.begin());
            break;
        }

    for (const std::string& library : libraries)
        LoadCandidateLibrary(library);

    // The fixture's name at the limit: four times 64 characters less the last one.
    const std::string block = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
    std::string longest = block + block + block + block;
    longest.pop_back();
    ASSERT_EQ(longest.size(), 255u);
    names["ValLong"].insert(names["ValLong"].end(), {"ValLong_EXA_GEN_1_a", "Fixture_First"});
    names["ValInt64"].insert(names["ValInt64"].end(), {kAssemblyExample.Function, longest});
    names["ValExt"].insert(names["ValExt"].end(), {"ValExt_EXA_GEN_1_a", "Fixture_Third"});
    for (const auto& [challengeName, expected] : names) {
        const TZentakChallenge* challenge = ChallengeNamed(challengeName);
        ASSERT_NE(challenge, nullptr);
        std::vector<std::string> registered;
        for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
            registered.push_back(challenge->GetFunctions(i)->Name);
        EXPECT_EQ(registered, expected) << challengeName;
    }

    // New names extend the lists once each, in the order they came; "Generic" is an old one,
    // and so is the 32-bit assembly example's "IA32".
    ASSERT_EQ(AuthorCount(), authors + 2);
    EXPECT_STREQ(AuthorName(authors), "Example Author");
    EXPECT_STREQ(AuthorName(authors + 1), "Fixture Author");
    std::vector<std::string> added;
    for (int32_t i = categories; i < CategoryCount(); ++i)
        added.push_back(CategoryName(i));
    EXPECT_EQ(added, newCategories);
    EXPECT_EQ(LoadedCandidateLibraries(), libraries);

    // Each record holds what its library's table says; a null description becomes empty.
    for (const std::string& library : libraries) {
        SCOPED_TRACE(library);
        int count = 0;
        const zentak_candidate* entries = TableOf(library, count);
        ASSERT_NE(entries, nullptr);
        for (int i = 0; i < count; ++i) {
            const TZentakChallenge* challenge = ChallengeNamed(entries[i].challenge);
            ASSERT_NE(challenge, nullptr);
            const TZentakChallengeFunction* record = nullptr;
            for (int32_t k = 0; k < challenge->FunctionCount(); ++k)
                if (challenge->GetFunctions(k)->Name == entries[i].name)
                    record = challenge->GetFunctions(k);
            ASSERT_NE(record, nullptr) << entries[i].name;
            EXPECT_EQ(record->Address, entries[i].address);
            EXPECT_EQ(record->Description, entries[i].description != nullptr ? entries[i].description : "");
            EXPECT_STREQ(CategoryName(record->Category), entries[i].category);
            EXPECT_STREQ(AuthorName(record->Author), entries[i].author);
            EXPECT_EQ(record->ValidationStatus, vsNotValidated);
        }
    }
}

TEST(CandidateLibraryConsoleTest, ARefusedLibraryEndsTheRunWithItsOneErrorLine)
{
    TScratch scratch;
    for (const TRefusal& refusal : Refusals(scratch)) {
        SCOPED_TRACE(refusal.File);
        const TChildRun run = RunDizEZ({"-l", refusal.File, "-i"});
        EXPECT_EQ(run.ExitCode, 1);
        // The listing after it never ran.
        EXPECT_EQ(run.Out, "");
        const std::string head = "DizEZ: ECandidateLibraryError: ";
        ASSERT_EQ(run.Err.rfind(head, 0), 0u) << run.Err;
        ASSERT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
        EXPECT_TRUE(IsRefusal(run.Err.substr(head.size(), run.Err.size() - head.size() - 1), refusal));
    }
}

// The trial loads the libraries accepted so far with the new one, so a refusal names the new
// library, also when its fault is that an earlier one registered its names already.
TEST(CandidateLibraryConsoleTest, ALaterLibraryIsRefusedByItsOwnName)
{
    const std::string example = Example("val_long_example");
    const struct {
        std::string Second;
        std::string Reason;
    } cases[] = {
        {Fixture("fixture_null_table"), "its table is null"},
        {example, "candidate 1: \"ValLong_EXA_GEN_1_a\" is already registered in ValLong"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Second);
        const TChildRun run = RunDizEZ({"-l", example, "-l", c.Second, "-i"});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err,
                  "DizEZ: ECandidateLibraryError: Candidate library \"" + c.Second + "\" refused: " + c.Reason + "\n");
    }
}

TEST(CandidateLibraryConsoleTest, TheListingShowsLoadedCandidatesAfterTheCompiledInOnes)
{
    const TChildRun plain = RunDizEZ({"-i"});
    ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
    const TChildRun loaded = RunDizEZ({"-l", Example("val_long_example"), "-l", Example(kAssemblyExample.Library), "-l",
                                       Example("val_ext_example"), "-l", Example("val_long_faulty"), "-i"});
    ASSERT_EQ(loaded.ExitCode, 0) << loaded.Err;
    EXPECT_EQ(loaded.Err, "");

    TListing expected = ParseListing(plain.Out);
    ASSERT_EQ(expected.size(), 3u) << plain.Out;
    expected["ValLong"].insert(expected["ValLong"].end(), {"ValLong_EXA_GEN_1_a", "ValLong_EXA_GEN_1_b"});
    expected["ValInt64"].push_back(kAssemblyExample.Function);
    expected["ValExt"].push_back("ValExt_EXA_GEN_1_a");
    EXPECT_EQ(ParseListing(loaded.Out), expected);
}

// Loaded candidates are validated in the workers beside the compiled-in ones, and get the
// verdict their results earn. The ValExt pair shows that 80-bit results arrive whole: the
// example passes where the same conversion rounded to double fails at the first exact
// negative integer beyond 2^53. (ValLong is the slow test's: its sweeps take half a minute.)
TEST(CandidateLibraryConsoleTest, LoadedCandidatesGetTheVerdictsOfTheirResults)
{
    const TChildRun listing = RunDizEZ({"-i"});
    const TListing compiledIn = ParseListing(listing.Out);
    const struct {
        std::string Challenge;
        std::string ClassName;
        std::vector<std::string> Libraries;
        std::vector<std::pair<std::string, TVerdict>> Loaded;  // in the order loaded
    } cases[] = {
        {"ValInt64",
         "TZentakChallengeValInt64",
         {Example(kAssemblyExample.Library)},
         {{kAssemblyExample.Function, {{}, "Validation passed"}}}},
        {"ValExt",
         "TZentakChallengeValExt",
         {Example("val_ext_example"), Fixture("fixture_double_val_ext")},
         {{"ValExt_EXA_GEN_1_a", {{}, "Validation passed"}},
          {"ValExt_FIX_GEN_1_double",
           {{"Val('-9999999999999999') returned Value -1.00000000000000E+016",
             "Val('-123456789012345678901234567890') returned Value -1.23456789012346E+029",
             "Val('-123456789012345678901234567890x') returned Value -1.23456789012346E+029"},
            "Validation 1 failed :("}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Challenge);
        std::vector<std::string> arguments;
        for (const std::string& library : c.Libraries)
            arguments.insert(arguments.end(), {"-l", library});
        arguments.insert(arguments.end(), {"-v", c.ClassName});
        const TChildRun run = RunDizEZ(arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;

        const TValidation validation = ParseValidation(run.Out);
        std::vector<std::string> order = compiledIn.at(c.Challenge);
        ASSERT_FALSE(order.empty());
        for (const auto& [name, verdict] : c.Loaded)
            order.push_back(name);
        EXPECT_EQ(validation.Order, order);
        for (const auto& [name, verdict] : c.Loaded) {
            SCOPED_TRACE(name);
            const auto found = validation.Verdicts.find(name);
            ASSERT_NE(found, validation.Verdicts.end());
            EXPECT_EQ(found->second.Messages, verdict.Messages);
            EXPECT_EQ(found->second.Last, verdict.Last);
        }
    }
}

}  // namespace
