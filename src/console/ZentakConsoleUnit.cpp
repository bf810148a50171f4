/*
 * Walks the command line twice: the first pass lets switches refuse bad options, the second runs
 * the commands in order. One manager serves the whole walk, so results pile up in it and a report
 * covers what ran before it. Settings such as the seed or the number of workers are only stored,
 * and the next command that runs functions reads them, so their place on the line matters. What
 * the manager reports comes back through handlers as lines of text and as one progress line, which
 * is wiped before other text is written.
 */
#include "console/ZentakConsoleUnit.h"

#include "console/ConsoleSwitches.h"
#include "framework/ResultsReportBuilder.h"
#include "framework/ZentakChallengeUnit.h"
#include "platform/Cleanup.h"
#include "platform/Console.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "reports/NoiseWarning.h"
#include "reports/ReportWriterUnit.h"
#include "reports/ResultsComparison.h"
#include "reports/ResultsFile.h"

TZentakConsoleModeApplication::TZentakConsoleModeApplication()
    : TZentakConsoleModeApplication(GetStdOutputHandle(), GetStdErrorTerminalHandle())
{}

TZentakConsoleModeApplication::TZentakConsoleModeApplication(int outputHandle, int progressHandle)
    : OutputHandle(outputHandle), Manager(std::make_unique<TZentakChallengeManager>()), FProgressHandle(progressHandle)
{
    // The handlers capture this, so the object has to stay at its address while the manager lives;
    // the deleted copying and the owned manager see to that.
    Manager->OnBeginBenchmark = [this](TZentakChallengeManager* sender, TZentakChallenge* challenge,
                                       TZentakChallengeFunction* function, int32_t index, int32_t count) {
        HandleBeginBenchmark(sender, challenge, function, index, count);
    };
    Manager->OnMessage = [this](TZentakChallengeManager* sender, const std::string& text) {
        HandleMessage(sender, text);
    };
    Manager->OnStatus = [this](TZentakChallengeManager* sender, const std::string& text, bool busy) {
        HandleStatus(sender, text, busy);
    };
    Manager->OnBeginValidation = [this](TZentakChallengeManager* sender, TZentakChallenge* challenge,
                                        TZentakChallengeFunction* function, int32_t index, int32_t count) {
        HandleBeginValidation(sender, challenge, function, index, count);
    };
    Manager->OnProgress = [this](TZentakChallengeManager* sender, int32_t position, int32_t maximum) {
        HandleProgress(sender, position, maximum);
    };
}

TZentakConsoleModeApplication::~TZentakConsoleModeApplication() = default;

void TZentakConsoleModeApplication::ConsoleWrite(const std::string& text)
{
    // An empty text returns before the progress line is touched, so it stays on the screen.
    if (text.empty())
        return;
    // On a terminal both handles can share one screen, and without this the text would run into
    // the progress line.
    ClearProgress();
    if (OutputHandle >= 0)
        WriteAll(OutputHandle, text);
}

void TZentakConsoleModeApplication::ConsoleWriteLine(const std::string& text)
{
    // Even an empty line carries its CR LF, so it passes the empty check in ConsoleWrite and gives
    // a blank line.
    ConsoleWrite(text + "\r\n");
}

void TZentakConsoleModeApplication::InfoCommand()
{
    for (TZentakChallenge* challenge : GetChallenges()) {
        ConsoleWriteLine();
        ConsoleWriteLine("Challenge \"" + challenge->GetName() + "\"\tversion " + challenge->GetVersion() + "\t" +
                         challenge->ClassName());
        for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
            ConsoleWriteLine(challenge->GetFunctions(i)->Name);
    }
}

void TZentakConsoleModeApplication::InvalidCommand(const std::string& argument)
{
    FInvalidCommandSeen = true;
    ConsoleWriteLine();
    ConsoleWriteLine("*** \"" + argument + "\" is not a valid command ***");
}

void TZentakConsoleModeApplication::HelpCommand()
{
    for (const std::string& line : UsageLines())
        ConsoleWriteLine(line);
}

namespace {

// A count from 1 up, as a switch's option; anything else is the user's error.
int32_t PositiveNumber(const std::string& text, const char* option, const char* what)
{
    int32_t value = 0;
    // At most nine digits keep the value within int32_t: 999999999 fits, while ten digits could
    // pass 2147483647. The length counts leading zeros too, so "0000000001" is refused. Signs and
    // spaces fail the digit test below.
    bool valid = !text.empty() && text.size() <= 9;
    for (char c : text)
        valid = valid && c >= '0' && c <= '9';
    // Converted only after the checks, so std::stoi meets neither an empty nor an overlong text
    // and its own exceptions cannot arise.
    if (valid)
        value = std::stoi(text);
    if (!valid || value < 1)
        throw EConvertError(std::string(option) + " needs " + what + " from 1 up" +
                            (text.empty() ? std::string(", and none was given") : ", not \"" + text + "\""));
    return value;
}

}  // namespace

int32_t JobsOptionValue(const std::string& count)
{
    return PositiveNumber(count, "-j", "a number of workers");
}

int32_t TimeLimitOptionValue(const std::string& seconds)
{
    return PositiveNumber(seconds, "-t", "a number of seconds");
}

int32_t MemoryLimitOptionValue(const std::string& megabytes)
{
    return PositiveNumber(megabytes, "-m", "a number of MiB");
}

void TZentakConsoleModeApplication::JobsCommand(const std::string& count)
{
    // The option is converted before the assignment, so a refused text leaves the earlier choice
    // as it was.
    FChoices.Jobs = JobsOptionValue(count);
    // Unlike -t and -m, which only change the choices, -j also turns the workers on.
    FUseWorkers = true;
}

void TZentakConsoleModeApplication::TimeLimitCommand(const std::string& seconds)
{
    FChoices.TimeLimitSeconds = TimeLimitOptionValue(seconds);
}

namespace {

// A whole number of decimal digits from low to high; else EConvertError naming the switch.
uint64_t WholeNumber(const std::string& text, const char* option, const char* what, uint64_t low, uint64_t high)
{
    // UINT64_MAX has 20 digits, so a longer text is refused at once, even if it is only longer by
    // leading zeros.
    bool valid = !text.empty() && text.size() <= 20;
    for (char c : text)
        valid = valid && c >= '0' && c <= '9';
    uint64_t value = 0;
    for (size_t i = 0; valid && i < text.size(); ++i) {
        const auto digit = static_cast<uint64_t>(text[i] - '0');
        // Tests for overflow before multiplying. With value 1844674407370955161, digit 5 passes
        // and gives UINT64_MAX exactly; for digit 6 the bound drops to 1844674407370955160 and the
        // text is refused. The next line may then wrap, which is defined for unsigned numbers, and
        // the loop ends because valid is false.
        valid = value <= (UINT64_MAX - digit) / 10;
        value = value * 10 + digit;
    }
    if (!valid || value < low || value > high)
        throw EConvertError(std::string(option) + " needs " + what + " from " + std::to_string(low) + " to " +
                            std::to_string(high) +
                            (text.empty() ? std::string(", and none was given") : ", not \"" + text + "\""));
    return value;
}

// The highest count -n takes: 1000000000000 is accepted, one more is refused with this limit in
// the message.
constexpr uint64_t kLargestTextCount = 1000000000000;

}  // namespace

uint64_t TextCountOptionValue(const std::string& count)
{
    return WholeNumber(count, "-n", "a number of texts", 1, kLargestTextCount);
}

uint64_t SeedOptionValue(const std::string& seed)
{
    return WholeNumber(seed, "-seed", "a seed", 0, UINT64_MAX);
}

void CheckTextCountOption(const std::string& count)
{
    // The value is dropped because only the exception matters here; TextCountCommand converts the
    // same text again when its turn comes.
    TextCountOptionValue(count);
}

void CheckSeedOption(const std::string& seed)
{
    SeedOptionValue(seed);
}

void TZentakConsoleModeApplication::TextCountCommand(const std::string& count)
{
    FTextCount = TextCountOptionValue(count);
}

void TZentakConsoleModeApplication::SeedCommand(const std::string& seed)
{
    FSeed = SeedOptionValue(seed);
}

void TZentakConsoleModeApplication::ExtendedValidateCommand(const std::string& className)
{
    // Builds the run source anew, so every -j, -t and -m given up to this point counts.
    ChooseRunSource();
    // Printed once for the whole command, also when the class name selects no challenge.
    ConsoleWriteLine(ExtendedValidationHeading(FSeed, FTextCount));
    ForSelectedChallenges(className,
                          [this](TZentakChallenge* challenge, const TZentakChallengeFunctionArray& functions) {
                              Manager->ExtendedValidateFunctions(challenge, functions, FSeed, FTextCount);
                          });
}

std::string ExtendedValidationHeading(uint64_t seed, uint64_t count)
{
    // With the defaults this reads "Extended validation: seed 20261224, 2000000 texts per
    // function".
    return "Extended validation: seed " + std::to_string(seed) + ", " + std::to_string(count) + " texts per function";
}

void CheckMemoryLimitOption(const std::string& megabytes)
{
    MemoryLimitOptionValue(megabytes);
}

void TZentakConsoleModeApplication::MemoryLimitCommand(const std::string& megabytes)
{
    FChoices.MemoryLimitMB = MemoryLimitOptionValue(megabytes);
}

void TZentakConsoleModeApplication::LoadCommand(const std::string& fileName)
{
    // The settings are made from the choices as they stand now, so an -m later on the line has no
    // effect on this trial.
    LoadCandidateLibraryAfterTrial(InvocationEngineSettings(FChoices), fileName);
}

void TZentakConsoleModeApplication::UseWorkers(const TEngineChoices& choices)
{
    // Replaces all the choices at once, so it belongs before the walk; called later it would wipe
    // what -j, -t and -m had set.
    FChoices = choices;
    FUseWorkers = true;
}

TWorkerRunSource* TZentakConsoleModeApplication::ChooseRunSource()
{
    if (!FUseWorkers) {
        // Set explicitly, so that a worker source from an earlier request does not stay in use.
        Manager->SetRunSource(nullptr);
        return nullptr;
    }
    auto source = std::make_unique<TWorkerRunSource>(InvocationEngineSettings(FChoices));
    // Taken before the move, which leaves source empty. The manager owns the object from then on;
    // callers only borrow the pointer and must not keep it beyond their own request.
    TWorkerRunSource* workers = source.get();
    Manager->SetRunSource(std::move(source));
    return workers;
}

void TZentakConsoleModeApplication::ForSelectedChallenges(
    const std::string& className,
    const std::function<void(TZentakChallenge*, const TZentakChallengeFunctionArray&)>& run)
{
    // A class name that matches nothing calls run for no challenge and raises no error. A selected
    // challenge without functions still reaches run, with an empty list.
    for (TZentakChallenge* challenge : GetChallenges()) {
        // Class names are compared exactly: case matters.
        if (!className.empty() && className != challenge->ClassName())
            continue;
        TZentakChallengeFunctionArray functions;
        functions.reserve(static_cast<size_t>(challenge->FunctionCount()));
        for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
            functions.push_back(challenge->GetFunctions(i));
        run(challenge, functions);
    }
}

void TZentakConsoleModeApplication::BenchmarkCommand(const std::string& className)
{
    ChooseRunSource();
    // Read before the runs start, so that NoiseWarning can tell this command's runs from those an
    // earlier -b left in the same results.
    const uint32_t firstRun = Manager->NextRunOrder();
    ForSelectedChallenges(className,
                          [this](TZentakChallenge* challenge, const TZentakChallengeFunctionArray& functions) {
                              Manager->BenchmarkFunctions(challenge, functions);
                          });
    const std::string warning = NoiseWarning(Manager->ResultsModel(), firstRun);
    if (!warning.empty()) {
        // The warning bypasses ConsoleWrite to keep it out of redirected standard output, so the
        // progress line has to be cleared by hand.
        ClearProgress();
        WriteAll(STDERR_FILENO, warning + "\n");
    }
}

void TZentakConsoleModeApplication::ValidateCommand(const std::string& className)
{
    TWorkerRunSource* workers = ChooseRunSource();
    // All requests are gathered before the first one runs, since the workers need the whole list
    // to look ahead.
    std::vector<TValidationRequest> requests;
    ForSelectedChallenges(className, [&](TZentakChallenge* challenge, const TZentakChallengeFunctionArray& functions) {
        requests.push_back(TValidationRequest{challenge, functions});
    });
    // Workers take up the next challenge's units while the last ones of a challenge run.
    if (workers != nullptr)
        workers->ExpectValidations(requests);
    // Withdraws the announced list also when a validation throws. The pointer is still good then,
    // as nothing in between sets another run source.
    const ScopeExit forget([workers] {
        if (workers != nullptr)
            workers->ExpectValidations({});
    });
    for (const TValidationRequest& request : requests)
        Manager->ValidateFunctions(request.Challenge, request.Functions);
}

void TZentakConsoleModeApplication::ReportCommand(const std::string& fileName)
{
    WriteReportTo(fileName, rkBenchmark, false);
}

void TZentakConsoleModeApplication::RankingReportCommand(const std::string& fileName)
{
    // Follows the same layout rules as WriteReportTo with plain false, but has its own path
    // because the ranking comes from WriteRankingReport, which takes no report kind.
    if (fileName.empty()) {
        TReportWriterTextPlain writer;
        Manager->WriteRankingReport(GetChallenges(), writer);
        writer.SaveToStream(GetStdOutputHandle());
        return;
    }
    TReportWriterTextSeparated writer(std::string(1, FormatSettings().ListSeparator), true);
    Manager->WriteRankingReport(GetChallenges(), writer);
    writer.SaveToFile(fileName);
}

void TZentakConsoleModeApplication::ValidationReportCommand(const std::string& fileName)
{
    WriteReportTo(fileName, rkValidation, true);
}

void TZentakConsoleModeApplication::JsonReportCommand(const std::string& fileName)
{
    // A failed write to standard output is an error here, whereas ConsoleWrite ignores the result
    // of its writes.
    if (!fileName.empty()) {
        SaveResultsJson(fileName, *Manager);
        return;
    }
    // Asked again now, as for the other reports: the handle taken at start-up may have gone.
    if (!WriteAll(GetStdOutputHandle(), ResultsJsonOf(*Manager)))
        throw EStreamError("The JSON results cannot be written to standard output");
}

void TZentakConsoleModeApplication::CompareCommand(const std::string& oldFileName)
{
    // Run hands over only the first name; this call takes the second and moves FIndex past it. For
    // "-c a.json b.json -v" FIndex goes from 0 to 1 in Run and to 2 here, so the walk goes on at
    // -v.
    const std::string newFileName = oldFileName.empty() ? std::string() : NextArgument();
    if (newFileName.empty())
        throw EResultsFileError("-c needs two results files, the old one and the new one");
    // A braced list is evaluated from left to right, so if both files are bad, the error is about
    // the old one.
    TResultsReport files[2] = {ReadResultsFile(oldFileName), ReadResultsFile(newFileName)};
    const std::string* names[2] = {&oldFileName, &newFileName};
    // A file can be read without error and still hold no benchmark runs, which would leave nothing
    // to compare.
    for (int i = 0; i < 2; ++i)
        if (CountRuns(files[i]) == 0)
            throw EResultsFileError("Results file \"" + *names[i] + "\" holds no benchmark runs");
    ConsoleWrite(FormatComparison(CompareResults(files[0], files[1]), oldFileName, newFileName));
}

void TZentakConsoleModeApplication::WriteReportTo(const std::string& fileName, TReportKind kind, bool plain)
{
    if (fileName.empty()) {
        TReportWriterTextPlain writer;
        Manager->WriteReport(GetChallenges(), writer, kind);
        // Asked again now: the handle taken at start-up may have gone since.
        writer.SaveToStream(GetStdOutputHandle());
        return;
    }
    // The writer learns the file name only in SaveToFile, so an error while the report is built
    // leaves an existing file untouched.
    std::unique_ptr<TReportWriterText> writer;
    if (plain)
        writer = std::make_unique<TReportWriterTextPlain>();
    else
        writer = std::make_unique<TReportWriterTextSeparated>(std::string(1, FormatSettings().ListSeparator), true);
    Manager->WriteReport(GetChallenges(), *writer, kind);
    writer->SaveToFile(fileName);
}

void TZentakConsoleModeApplication::HandleBeginBenchmark(TZentakChallengeManager*, TZentakChallenge* challenge,
                                                         TZentakChallengeFunction* function, int32_t, int32_t)
{
    ConsoleWriteLine();
    ConsoleWriteLine("Benchmarking " + challenge->GetName() + "." + function->Name);
}

void TZentakConsoleModeApplication::HandleMessage(TZentakChallengeManager*, const std::string& text)
{
    ConsoleWriteLine(text);
}

void TZentakConsoleModeApplication::HandleStatus(TZentakChallengeManager*, const std::string& text, bool)
{
    // Any text that is not empty, busy or not, becomes the step name that HandleProgress shows. An
    // empty one prints nothing and keeps the last name.
    if (!text.empty()) {
        FRunningStep = text;
        ConsoleWriteLine(text);
    }
}

void TZentakConsoleModeApplication::HandleProgress(TZentakChallengeManager*, int32_t position, int32_t maximum)
{
    // Returning before the flag is set keeps FProgressShown false when there is no handle, so
    // ClearProgress never writes to -1.
    if (FProgressHandle < 0)
        return;
    // One line that overwrites itself; ESC [K clears what a longer earlier text left.
    WriteAll(FProgressHandle,
             "\r" + FRunningStep + ": step " + std::to_string(position) + " of " + std::to_string(maximum) + "\x1b[K");
    FProgressShown = true;
}

void TZentakConsoleModeApplication::ClearProgress()
{
    if (!FProgressShown)
        return;
    // Goes back to the first column and erases the line without a line feed, so the next text
    // takes its place.
    WriteAll(FProgressHandle, "\r\x1b[K");
    FProgressShown = false;
}

void TZentakConsoleModeApplication::HandleBeginValidation(TZentakChallengeManager*, TZentakChallenge* challenge,
                                                          TZentakChallengeFunction* function, int32_t, int32_t)
{
    ConsoleWriteLine();
    ConsoleWriteLine("Validating " + challenge->GetName() + "." + function->Name);
}

namespace {

// Whether the argument after the one at the index is a switch's option: it is there and is no
// switch itself.
bool OptionFollows(const std::vector<std::string>& arguments, size_t index)
{
    return index + 1 < arguments.size() && !IsSwitch(arguments[index + 1]);
}

const TConsoleSwitch* SwitchOf(const std::string& argument)
{
    // Only one dash is cut off, so "--help" is looked up as "-help". An unknown switch and a plain
    // word both give nullptr, and Run treats them alike.
    return IsSwitch(argument) ? FindConsoleSwitch(argument.substr(1)) : nullptr;
}

}  // namespace

std::string TZentakConsoleModeApplication::NextArgument()
{
    // A switch that follows is left for the walk, so in "-v -b" the -v gets an empty option and
    // selects every challenge.
    if (OptionFollows(*FArguments, FIndex))
        return (*FArguments)[++FIndex];
    return std::string();
}

void TZentakConsoleModeApplication::Run(const std::vector<std::string>& arguments)
{
    // Borrowed for the length of this call. NextArgument reads it without a check, so commands
    // that call it work only within the walk.
    FArguments = &arguments;
    // The progress line is cleared also when a command fails, before the error is written.
    ScopeExit endOfWalk([this] {
        ClearProgress();
        FArguments = nullptr;
    });
    // An option that can be refused up front is refused before the first command runs: a chart
    // file that cannot be written, not after the benchmarks that were to fill it.
    for (size_t i = 0; i < arguments.size(); ++i) {
        // Options are visited too, but they are no switches and give nullptr here. The check sees
        // only the first option, or an empty text when none follows, and an exception from it
        // means that no command has run yet.
        const TConsoleSwitch* entry = SwitchOf(arguments[i]);
        if (entry != nullptr && entry->CheckBeforeWalk != nullptr)
            entry->CheckBeforeWalk(OptionFollows(arguments, i) ? arguments[i + 1] : std::string());
    }
    // The index is a member so that NextArgument can step over the options a command uses.
    for (FIndex = 0; FIndex < arguments.size(); ++FIndex) {
        const TConsoleSwitch* entry = SwitchOf(arguments[FIndex]);
        // Catches surplus words as well as mistyped switches: in "-v A B" the -v takes A, and B is
        // reported as invalid.
        if (entry == nullptr)
            InvalidCommand(arguments[FIndex]);
        else if (entry->OptionCommand != nullptr)
            (this->*entry->OptionCommand)(NextArgument());
        else
            (this->*entry->PlainCommand)();
    }
}

bool IsWindowMode(const std::vector<std::string>& arguments)
{
    // Without arguments, or with file names alone, the answer is true; an empty argument is passed
    // over before its first character is read.
    for (const std::string& argument : arguments)
        if (!argument.empty() && argument[0] == '-')
            return false;
    return true;
}

int RunConsoleMode(const std::vector<std::string>& arguments)
{
    TZentakConsoleModeApplication application;
    // One worker per processor, unless -j says otherwise.
    application.UseWorkers(TEngineChoices());
    application.Run(arguments);
    return application.ExitCode();
}
