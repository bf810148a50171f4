/*
 * Turns a results report into JSON text and back, checking every value on the way in. Writing goes
 * from SaveResultsFile through ResultsToJson, which nests the values built for functions, runs and
 * extended validation. Reading goes from ReadResultsFile through ReadResultsText to
 * ResultsFromJson, which checks nesting, top level and schema before the Read functions walk down
 * from machine and challenges to single runs. They share one TReader, which carries the file name,
 * and a dotted path they extend at each level, so that a failure can say where it is. The two
 * halves mirror each other: a field added, renamed or made optional in one needs the same change
 * in the other.
 */
#include "reports/ResultsFile.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/AtomicFileSave.h"
#include "platform/FileSystem.h"
#include "reports/ResultsStatistics.h"
#include "reports/Verdicts.h"

using TJson = nlohmann::ordered_json;

namespace {

// ---- Texts: the program's texts are 8-bit; JSON strings are UTF-8 ----

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(const std::string& text)
{
    // The bytes are viewed as unsigned because char may be signed: 0xC3 would then be -61, pass
    // the test below 0x80 and count as ASCII.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        size_t length = 0;
        // The code collects the character's bits, and least is the smallest code that needs this
        // many bytes. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9, which is at least 0x80 and
        // accepted; C0 80 gives 0, an overlong form, and is refused.
        uint32_t code = 0;
        uint32_t least = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2, code = c & 0x1Fu, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, code = c & 0x0Fu, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, code = c & 0x07u, least = 0x10000;
        } else {
            // A continuation byte (0x80 to 0xBF) cannot start a character, and 0xF8 and above
            // occur nowhere in UTF-8.
            return false;
        }
        // A sequence cut off by the end of the text is refused here, before the loop below reads
        // its continuation bytes.
        if (static_cast<size_t>(end - p) < length)
            return false;
        for (size_t i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3Fu);
        }
        // ED A0 80 decodes to 0xD800, a surrogate, and F4 90 80 80 to 0x110000, just above the
        // top. Both have well-formed bytes, so only the finished code can rule them out.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

// A text that is valid UTF-8 is a JSON string; any other keeps its exact bytes as {"hex": ...}.
TJson TextValue(const std::string& text)
{
    // An empty text passes, since the loop finds nothing wrong, and is written as an empty string.
    if (IsUtf8(text))
        return text;
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * text.size());
    for (char c : text) {
        // Without the cast a signed char above 0x7F would give a negative index into the digits.
        // The byte 0xE9 becomes "e9", high digit first, the order in which TReader::Text puts them
        // together again.
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    // The nested braces make an object with one member, the exact shape TReader::Text accepts
    // besides a string.
    return TJson{{"hex", hex}};
}

// A NaN or infinity has no JSON form: it is null.
TJson NumberValue(double x)
{
    // JSON has no literal for such values, so the choice is made here; TReader::NumberOrNull turns
    // the null back into NaN, and which of NaN or an infinity it was is lost.
    if (std::isfinite(x))
        return x;
    return nullptr;
}

// Builds one run's object. The run's Order is not written: ReadRun gets it from the run's position
// in the file.
TJson RunValue(const TResultsRun& run)
{
    TJson scores = TJson::array();
    for (double x : run.SubResults)
        scores.push_back(NumberValue(x));
    TJson value;
    value["subResults"] = std::move(scores);
    // A failed run's total is null whatever Total holds, because ReadRun refuses a failed run with
    // any other total.
    value["total"] = run.Failed() ? TJson(nullptr) : NumberValue(run.Total);
    value["failed"] = run.Failed();
    // A figure that was not measured is NaN, negative or an empty optional, and its field is left
    // out rather than written as null: ReadRun takes an absent field as not measured but refuses a
    // null one. If no figure was measured, no field is written and the run reads back without a
    // noise record.
    if (run.Noise) {
        const TResultsRunNoise& noise = *run.Noise;
        if (std::isfinite(noise.BusyProcessors))
            value["busyProcessors"] = noise.BusyProcessors;
        if (std::isfinite(noise.StealPercent))
            value["stealPercent"] = noise.StealPercent;
        if (noise.InvoluntarySwitches >= 0)
            value["involuntarySwitches"] = noise.InvoluntarySwitches;
        if (noise.Migrations >= 0)
            value["migrations"] = noise.Migrations;
        if (noise.PriorityRaised)
            value["priorityRaised"] = *noise.PriorityRaised;
        if (std::isfinite(noise.ClockMHz))
            value["clockMHz"] = noise.ClockMHz;
    }
    return value;
}

// Builds the extended validation's object. Texts that may hold arbitrary bytes go through
// TextValue, while kinds and groups are written as plain strings, since they also serve as member
// names, which have no hex form.
TJson ExtendedValidationValue(const TResultsExtendedValidation& extended)
{
    TJson counts = TJson::object();
    // The kind is the member name, so a kind that occurs twice keeps only its last count.
    for (const auto& [kind, count] : extended.Counts)
        counts[kind] = count;
    TJson findings = TJson::array();
    for (const TResultsFinding& finding : extended.Findings) {
        TJson value;
        value["kind"] = finding.Kind;
        value["text"] = TextValue(finding.Text);
        // The optional fields appear only where they say something: an absent nullText, ulps or
        // group leaves the finding's default in place when read.
        if (finding.NullText)
            value["nullText"] = true;
        value["value"] = TextValue(finding.Value);
        value["code"] = finding.Code;
        value["expected"] = TextValue(finding.Expected);
        if (finding.Ulps)
            value["ulps"] = *finding.Ulps;
        if (!finding.Group.empty())
            value["group"] = finding.Group;
        findings.push_back(std::move(value));
    }
    TJson value;
    value["texts"] = extended.Texts;
    value["seed"] = extended.Seed;
    value["counts"] = std::move(counts);
    // The flat list becomes two levels: kind "a", group "b", count 3 is written as {"a": {"b":
    // 3}}. Groups of one kind are gathered at the place where that kind first occurs, even if they
    // were apart in the list.
    if (!extended.Groups.empty()) {
        TJson groups = TJson::object();
        for (const TResultsGroupCount& group : extended.Groups)
            groups[group.Kind][group.Group] = group.Count;
        value["groups"] = std::move(groups);
    }
    value["findings"] = std::move(findings);
    return value;
}

// Builds one function's object. The JSON type keeps members in the order they are assigned, so the
// order of the statements here is the order in the file.
TJson FunctionValue(const TResultsFunction& function)
{
    TJson messages = TJson::array();
    for (const std::string& message : function.Messages)
        messages.push_back(TextValue(message));
    TJson runs = TJson::array();
    for (const TResultsRun& run : function.Runs)
        runs.push_back(RunValue(run));
    TJson value;
    value["name"] = TextValue(function.Name);
    value["author"] = TextValue(function.Author);
    value["category"] = TextValue(function.Category);
    value["alignment"] = function.Alignment;
    TJson validation;
    validation["status"] = ValidationText(function.Validation);
    // Zero stands for no failed validator and is written as null; ReadFunction maps null back to 0
    // and otherwise accepts numbers from 1 up only.
    validation["failedValidator"] = function.FailedValidator > 0 ? TJson(function.FailedValidator) : TJson(nullptr);
    validation["messages"] = std::move(messages);
    value["validation"] = std::move(validation);
    value["runs"] = std::move(runs);
    // The spread is derived from the runs for whoever reads the file. ReadFunction checks its type
    // but does not keep it, so changing it in a file has no effect on the report.
    value["spread"] = NumberValue(SpreadCountingFailedRuns(function.Runs));
    if (function.ExtendedValidation)
        value["extendedValidation"] = ExtendedValidationValue(*function.ExtendedValidation);
    if (function.Ranking) {
        const TResultsRanking& ranking = *function.Ranking;
        // A nonempty Rank decides which form is written: rank with its interval, or the unranked
        // text alone. The ranking's Runs and Mean are not written, as ReadFunction computes them
        // again from the runs.
        if (!ranking.Rank.empty()) {
            value["rank"] = ranking.Rank;
            TJson interval;
            interval["low"] = NumberValue(ranking.IntervalLow);
            interval["high"] = NumberValue(ranking.IntervalHigh);
            interval["level"] = NumberValue(ranking.IntervalLevel);
            value["interval"] = std::move(interval);
            if (std::isfinite(ranking.RatioToReference))
                value["ratioToReference"] = ranking.RatioToReference;
        } else {
            value["unranked"] = TextValue(ranking.Unranked);
        }
    }
    return value;
}

// ---- Reading: every value is checked where it is taken, and a failure names its path ----

class TReader {
public:
    explicit TReader(const std::string& fileName) : FileName(fileName) {}

    // Ends the reading by throwing; the other checks of this class all come down to this call.
    // Because it is marked as never returning, functions such as Unsigned and ReadStatus can end
    // in a failure without a return statement.
    [[noreturn]] void Fail(const std::string& problem) const
    {
        throw EResultsFileError("Results file \"" + FileName + "\" " + problem);
    }
    // For the path "challenges[0].name" and the problem "is missing" the message ends in "is not a
    // valid results file: challenges[0].name is missing". The problem must therefore be worded to
    // follow the path as its verb.
    [[noreturn]] void Fail(const std::string& path, const std::string& problem) const
    {
        Fail("is not a valid results file: " + path + " " + problem);
    }
    [[noreturn]] void WrongType(const TJson& value, const std::string& path, const char* expected) const
    {
        Fail(path, std::string("is ") + Article(value) + ", not " + expected);
    }

    // Finds a required member. The caller checks with Object first; on a value that is no object
    // the search finds nothing, and the message would call the field missing instead of naming the
    // wrong type. The result refers into the parsed document and is valid only as long as that is.
    const TJson& Field(const TJson& object, const std::string& path, const char* name) const
    {
        const auto at = object.find(name);
        if (at == object.end())
            Fail(Join(path, name), "is missing");
        return *at;
    }
    // Returns its argument unchanged, so a caller can check a value and use it in one expression,
    // or call this for the check alone.
    const TJson& Object(const TJson& value, const std::string& path) const
    {
        if (!value.is_object())
            WrongType(value, path, "an object");
        return value;
    }
    const TJson& Array(const TJson& value, const std::string& path) const
    {
        if (!value.is_array())
            WrongType(value, path, "an array");
        return value;
    }
    // Undoes TextValue: a string is taken as it is, and an object is accepted only if "hex" is its
    // one member and a string.
    std::string Text(const TJson& value, const std::string& path) const
    {
        if (value.is_string())
            return value.get<std::string>();
        if (!value.is_object() || value.size() != 1 || !value.contains("hex") || !value["hex"].is_string())
            WrongType(value, path, "a string or {\"hex\": string}");
        const std::string& hex = value["hex"].get_ref<const std::string&>();
        // The loop takes digits in pairs, so an even count is what keeps hex[i + 1] within the
        // string.
        if (hex.size() % 2 != 0)
            Fail(path + ".hex", "has an odd number of digits");
        std::string text;
        text.reserve(hex.size() / 2);
        for (size_t i = 0; i < hex.size(); i += 2) {
            const int high = HexDigit(hex[i]);
            const int low = HexDigit(hex[i + 1]);
            if (high < 0 || low < 0)
                Fail(path + ".hex", "holds a character that is not a hexadecimal digit");
            // "e9" gives 14 * 16 + 9 = 233, the byte 0xE9. Capital digits are accepted too, though
            // TextValue writes small ones.
            text += static_cast<char>(high * 16 + low);
        }
        return text;
    }
    bool Boolean(const TJson& value, const std::string& path) const
    {
        if (!value.is_boolean())
            WrongType(value, path, "true or false");
        return value.get<bool>();
    }
    double Number(const TJson& value, const std::string& path) const
    {
        if (!value.is_number())
            WrongType(value, path, "a number");
        return value.get<double>();
    }
    // NaN for null.
    double NumberOrNull(const TJson& value, const std::string& path) const
    {
        // Used where null is a legitimate value, such as a score; where a number is required,
        // Number refuses null.
        if (value.is_null())
            return std::numeric_limits<double>::quiet_NaN();
        if (!value.is_number())
            WrongType(value, path, "a number or null");
        return value.get<double>();
    }
    // A whole number in [low, high]; 3.0 counts as whole, as in JSON Schema.
    int64_t Integer(const TJson& value, const std::string& path, int64_t low, int64_t high) const
    {
        if (!value.is_number())
            WrongType(value, path, "an integer");
        const double x = value.get<double>();
        // Only a number stored as floating point can have a fraction: 3.0 passes, and 3.5 is
        // reported as "a fractional number, not an integer".
        if (value.is_number_float() && x != std::floor(x))
            WrongType(value, path, "an integer");
        if (x < static_cast<double>(low) || x > static_cast<double>(high))
            Fail(path, "is " + value.dump() + ", outside " + std::to_string(low) + ".." + std::to_string(high));
        // A number the parser stored as an integer is returned from that form, not from x, because
        // a double is exact only up to 2^53: 9007199254740993 would come back as 9007199254740992.
        // The unsigned form is tested first, since is_number_integer is true for it as well.
        if (value.is_number_unsigned())
            return static_cast<int64_t>(value.get<uint64_t>());
        if (value.is_number_integer())
            return value.get<int64_t>();
        return static_cast<int64_t>(x);
    }

    // A whole number from 0 up to 2^64 - 1, exactly (seeds need all 64 bits).
    uint64_t Unsigned(const TJson& value, const std::string& path) const
    {
        // No double is involved here: 18446744073709551615 would round up to 2^64 and no longer
        // fit. A number the parser holds as floating point, such as 3.0 or an integer beyond 64
        // bits, falls through to the failure, so this is stricter than Integer.
        if (value.is_number_unsigned())
            return value.get<uint64_t>();
        if (value.is_number_integer() && value.get<int64_t>() >= 0)
            return static_cast<uint64_t>(value.get<int64_t>());
        WrongType(value, path, "a whole number from 0 up");
    }

    // The top level has an empty path, and its members are then named without a leading dot:
    // "machine", and below it "machine.cpu".
    static std::string Join(const std::string& path, const char* name)
    {
        return path.empty() ? name : path + "." + name;
    }
    static std::string Item(const std::string& path, size_t index) { return path + "[" + std::to_string(index) + "]"; }

private:
    // The digit's value from 0 to 15, or -1 for any other character, which Text reports as a
    // failure.
    static int HexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
    // Names a value's type with its article, to fit the sentence built by WrongType: "is a string,
    // not an array". Signed and unsigned integers share the default case.
    static const char* Article(const TJson& value)
    {
        switch (value.type()) {
        case TJson::value_t::null:
            return "null";
        case TJson::value_t::boolean:
            return "a boolean";
        case TJson::value_t::string:
            return "a string";
        case TJson::value_t::array:
            return "an array";
        case TJson::value_t::object:
            return "an object";
        case TJson::value_t::number_float:
            return "a fractional number";
        default:
            return "a number";
        }
    }

    // A reference, not a copy: the string given to the constructor must outlive the reader. The
    // functions below each make their reader as a local from their own parameter, which satisfies
    // this.
    const std::string& FileName;
};

// Reads the machine's facts. Fields are checked in the order they are taken, and the first bad one
// ends the reading, so a message names one problem even if there are more.
TResultsMachine ReadMachine(const TReader& r, const TJson& value, const std::string& path)
{
    r.Object(value, path);
    TResultsMachine machine;
    machine.CPU = r.Text(r.Field(value, path, "cpu"), TReader::Join(path, "cpu"));
    machine.Processors = static_cast<uint32_t>(
        r.Integer(r.Field(value, path, "processors"), TReader::Join(path, "processors"), 0, UINT32_MAX));
    machine.ClockMHz = r.Number(r.Field(value, path, "clockMHz"), TReader::Join(path, "clockMHz"));
    machine.OS = r.Text(r.Field(value, path, "os"), TReader::Join(path, "os"));
    machine.Compiler = r.Text(r.Field(value, path, "compiler"), TReader::Join(path, "compiler"));
    machine.CompileFlags = r.Text(r.Field(value, path, "compileFlags"), TReader::Join(path, "compileFlags"));
    machine.ProgramVersion = r.Text(r.Field(value, path, "programVersion"), TReader::Join(path, "programVersion"));
    // Written only when it is 0 or more, so absence is normal and leaves the default, while a
    // negative number in the file is refused.
    if (value.contains("benchmarkProcessor"))
        machine.BenchmarkProcessor = static_cast<int32_t>(
            r.Integer(value.at("benchmarkProcessor"), TReader::Join(path, "benchmarkProcessor"), 0, INT32_MAX));
    return machine;
}

// Compares with the same Json words that ValidationText writes, letter for letter and with case.
// Adding a verdict also means extending the message at the end, which lists the words itself.
TResultsValidation ReadStatus(const TReader& r, const TJson& value, const std::string& path)
{
    if (!value.is_string())
        r.WrongType(value, path, "a string");
    for (const TVerdictWords& words : kVerdictWords)
        if (value.get_ref<const std::string&>() == words.Json)
            return words.Verdict;
    r.Fail(path, "is " + value.dump() + ", not \"passed\", \"failed\" or \"not validated\"");
}

// Reads one run. Its challenge's benchmark count must already be known, and order becomes the
// run's place in the whole file.
TResultsRun ReadRun(const TReader& r, const TJson& value, const std::string& path, int32_t benchmarkCount,
                    uint32_t order)
{
    r.Object(value, path);
    TResultsRun run;
    run.Order = order;
    const std::string scoresPath = TReader::Join(path, "subResults");
    const TJson& scores = r.Array(r.Field(value, path, "subResults"), scoresPath);
    // A run must have exactly one score per benchmark, failed runs included, so later code can
    // index the scores of a loaded run by benchmark. A benchmark without a usable score is a null,
    // not a gap.
    if (scores.size() != static_cast<size_t>(benchmarkCount))
        r.Fail(scoresPath,
               "holds " + std::to_string(scores.size()) + " scores, not the challenge's " +
                   std::to_string(benchmarkCount));
    for (size_t i = 0; i < scores.size(); ++i)
        run.SubResults.push_back(r.NumberOrNull(scores[i], TReader::Item(scoresPath, i)));
    const bool failed = r.Boolean(r.Field(value, path, "failed"), TReader::Join(path, "failed"));
    run.State = failed ? TRunState::Failed : TRunState::Finished;
    const std::string totalPath = TReader::Join(path, "total");
    const TJson& total = r.Field(value, path, "total");
    // The failed flag and the total must agree: null goes with a failed run and a number with a
    // finished one. A file that contradicts itself is refused rather than one of the two being
    // believed.
    if (failed) {
        if (!total.is_null())
            r.Fail(totalPath, "is " + total.dump() + ", not null as a failed run's total");
        run.Total = std::numeric_limits<double>::quiet_NaN();
    } else {
        run.Total = r.Number(total, totalPath);
    }
    // The disturbance figures are each optional; a run with none of them has no noise record.
    static const char* const kNoiseFields[] = {"busyProcessors", "stealPercent",   "involuntarySwitches",
                                               "migrations",     "priorityRaised", "clockMHz"};
    // What counts is that a field is present, not its value: a run with "migrations": 0 alone was
    // measured and gets a noise record.
    bool measured = false;
    for (const char* name : kNoiseFields)
        measured = measured || value.contains(name);
    if (measured) {
        TResultsRunNoise noise;
        // Both helpers leave the target at its default when the field is absent, so a partly
        // measured run keeps its other figures marked as not measured.
        auto number = [&](const char* name, double& into) {
            if (value.contains(name))
                into = r.Number(value.at(name), TReader::Join(path, name));
        };
        auto count = [&](const char* name, int64_t& into) {
            if (value.contains(name))
                into = r.Integer(value.at(name), TReader::Join(path, name), 0, INT64_MAX);
        };
        number("busyProcessors", noise.BusyProcessors);
        number("stealPercent", noise.StealPercent);
        count("involuntarySwitches", noise.InvoluntarySwitches);
        count("migrations", noise.Migrations);
        if (value.contains("priorityRaised"))
            noise.PriorityRaised = r.Boolean(value.at("priorityRaised"), TReader::Join(path, "priorityRaised"));
        number("clockMHz", noise.ClockMHz);
        run.Noise = noise;
    }
    return run;
}

// Reads back what ExtendedValidationValue writes: texts, seed, counts and findings are required,
// while groups may be absent.
TResultsExtendedValidation ReadExtendedValidation(const TReader& r, const TJson& value, const std::string& path)
{
    r.Object(value, path);
    TResultsExtendedValidation extended;
    extended.Texts = r.Unsigned(r.Field(value, path, "texts"), TReader::Join(path, "texts"));
    extended.Seed = r.Unsigned(r.Field(value, path, "seed"), TReader::Join(path, "seed"));
    const std::string countsPath = TReader::Join(path, "counts");
    const TJson& counts = r.Object(r.Field(value, path, "counts"), countsPath);
    // The member names are data here, not fixed fields, so whatever kind the file holds is taken
    // over, in the file's order.
    for (const auto& [kind, count] : counts.items())
        extended.Counts.emplace_back(kind, r.Unsigned(count, countsPath + "." + kind));
    const std::string findingsPath = TReader::Join(path, "findings");
    const TJson& findings = r.Array(r.Field(value, path, "findings"), findingsPath);
    for (size_t i = 0; i < findings.size(); ++i) {
        const std::string at = TReader::Item(findingsPath, i);
        const TJson& item = r.Object(findings[i], at);
        TResultsFinding finding;
        finding.Kind = r.Text(r.Field(item, at, "kind"), TReader::Join(at, "kind"));
        finding.Text = r.Text(r.Field(item, at, "text"), TReader::Join(at, "text"));
        finding.Value = r.Text(r.Field(item, at, "value"), TReader::Join(at, "value"));
        finding.Code =
            static_cast<int32_t>(r.Integer(r.Field(item, at, "code"), TReader::Join(at, "code"), INT32_MIN, INT32_MAX));
        finding.Expected = r.Text(r.Field(item, at, "expected"), TReader::Join(at, "expected"));
        if (item.contains("nullText"))
            finding.NullText = r.Boolean(item.at("nullText"), TReader::Join(at, "nullText"));
        if (item.contains("ulps"))
            finding.Ulps = r.Integer(item.at("ulps"), TReader::Join(at, "ulps"), INT64_MIN, INT64_MAX);
        if (item.contains("group"))
            finding.Group = r.Text(item.at("group"), TReader::Join(at, "group"));
        extended.Findings.push_back(std::move(finding));
    }
    if (value.contains("groups")) {
        const std::string groupsPath = TReader::Join(path, "groups");
        const TJson& groups = r.Object(value.at("groups"), groupsPath);
        // Flattens the two levels into one entry per kind and group again: {"a": {"b": 3, "c": 1}}
        // gives two entries, both of kind "a". A kind with an empty object adds none.
        for (const auto& [kind, ofKind] : groups.items()) {
            const std::string kindPath = groupsPath + "." + kind;
            for (const auto& [group, count] : r.Object(ofKind, kindPath).items())
                extended.Groups.push_back({kind, group, r.Unsigned(count, kindPath + "." + group)});
        }
    }
    return extended;
}

// Reads one function with its validation, runs and ranking. The run counter is shared by the whole
// file and passed by reference: if this function's three runs get 0, 1 and 2, the next function's
// first run gets 3.
TResultsFunction ReadFunction(const TReader& r, const TJson& value, const std::string& path, int32_t benchmarkCount,
                              uint32_t& runOrder)
{
    r.Object(value, path);
    TResultsFunction function;
    function.Name = r.Text(r.Field(value, path, "name"), TReader::Join(path, "name"));
    function.Author = r.Text(r.Field(value, path, "author"), TReader::Join(path, "author"));
    function.Category = r.Text(r.Field(value, path, "category"), TReader::Join(path, "category"));
    function.Alignment =
        static_cast<uint32_t>(r.Integer(r.Field(value, path, "alignment"), TReader::Join(path, "alignment"), 0, 15));

    const std::string validationPath = TReader::Join(path, "validation");
    const TJson& validation = r.Object(r.Field(value, path, "validation"), validationPath);
    function.Validation =
        ReadStatus(r, r.Field(validation, validationPath, "status"), TReader::Join(validationPath, "status"));
    const std::string failedPath = TReader::Join(validationPath, "failedValidator");
    const TJson& failed = r.Field(validation, validationPath, "failedValidator");
    // The lower limit of 1 keeps an explicit 0 out of the file, so that null remains the only way
    // to say that no validator failed.
    function.FailedValidator = failed.is_null() ? 0 : static_cast<int32_t>(r.Integer(failed, failedPath, 1, INT32_MAX));
    const std::string messagesPath = TReader::Join(validationPath, "messages");
    const TJson& messages = r.Array(r.Field(validation, validationPath, "messages"), messagesPath);
    for (size_t i = 0; i < messages.size(); ++i)
        function.Messages.push_back(r.Text(messages[i], TReader::Item(messagesPath, i)));

    const std::string runsPath = TReader::Join(path, "runs");
    const TJson& runs = r.Array(r.Field(value, path, "runs"), runsPath);
    for (size_t i = 0; i < runs.size(); ++i)
        function.Runs.push_back(ReadRun(r, runs[i], TReader::Item(runsPath, i), benchmarkCount, runOrder++));
    // Called for its check alone: the field must be there and be a number or null, but the value
    // is dropped.
    r.NumberOrNull(r.Field(value, path, "spread"), TReader::Join(path, "spread"));
    if (value.contains("extendedValidation"))
        function.ExtendedValidation =
            ReadExtendedValidation(r, value.at("extendedValidation"), TReader::Join(path, "extendedValidation"));
    // A function may have neither field, and then has no ranking at all. If both are present, rank
    // wins and unranked is not looked at.
    if (value.contains("rank")) {
        TResultsRanking ranking;
        ranking.Rank = r.Text(value.at("rank"), TReader::Join(path, "rank"));
        const std::string intervalPath = TReader::Join(path, "interval");
        const TJson& interval = r.Object(r.Field(value, path, "interval"), intervalPath);
        ranking.IntervalLow = r.Number(r.Field(interval, intervalPath, "low"), TReader::Join(intervalPath, "low"));
        ranking.IntervalHigh = r.Number(r.Field(interval, intervalPath, "high"), TReader::Join(intervalPath, "high"));
        // The level may be absent, unlike low and high, and then keeps its default.
        if (interval.contains("level"))
            ranking.IntervalLevel = r.Number(interval.at("level"), TReader::Join(intervalPath, "level"));
        if (value.contains("ratioToReference"))
            ranking.RatioToReference = r.Number(value.at("ratioToReference"), TReader::Join(path, "ratioToReference"));
        function.Ranking = std::move(ranking);
    } else if (value.contains("unranked")) {
        TResultsRanking ranking;
        ranking.Unranked = r.Text(value.at("unranked"), TReader::Join(path, "unranked"));
        function.Ranking = std::move(ranking);
    }
    // Fills in the two parts of a ranking that the file does not hold. This has to come after the
    // runs are read, since both are computed from them.
    if (function.Ranking) {
        const std::vector<double> totals = SuccessfulTotals(function.Runs);
        function.Ranking->Runs = static_cast<uint32_t>(totals.size());
        function.Ranking->Mean = Mean(totals);
    }
    return function;
}

// Reads one challenge. The benchmark count has to be read before the functions, because each of
// their runs is checked against it.
TResultsChallenge ReadChallenge(const TReader& r, const TJson& value, const std::string& path, uint32_t& runOrder)
{
    r.Object(value, path);
    TResultsChallenge challenge;
    challenge.Name = r.Text(r.Field(value, path, "name"), TReader::Join(path, "name"));
    challenge.ClassName = r.Text(r.Field(value, path, "className"), TReader::Join(path, "className"));
    challenge.Version = r.Text(r.Field(value, path, "version"), TReader::Join(path, "version"));
    challenge.BenchmarkCount = static_cast<int32_t>(
        r.Integer(r.Field(value, path, "benchmarkCount"), TReader::Join(path, "benchmarkCount"), 0, INT32_MAX));
    const std::string functionsPath = TReader::Join(path, "functions");
    const TJson& functions = r.Array(r.Field(value, path, "functions"), functionsPath);
    for (size_t i = 0; i < functions.size(); ++i)
        challenge.Functions.push_back(
            ReadFunction(r, functions[i], TReader::Item(functionsPath, i), challenge.BenchmarkCount, runOrder));
    return challenge;
}

// "2024-05-01T12:34:56Z": the digits and separators in place (the calendar is not checked).
bool IsUtcMoment(const std::string& text)
{
    // A 'd' stands for one digit and every other character for itself. The length must be exactly
    // 20, so fractions of a second and offsets such as "+02:00" are refused, while
    // "2024-13-45T99:99:99Z" passes.
    static const char kPattern[] = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != sizeof kPattern - 1)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (kPattern[i] == 'd' ? !(text[i] >= '0' && text[i] <= '9') : text[i] != kPattern[i])
            return false;
    }
    return true;
}

// The parser's message without its "[json.exception.parse_error.101] " prefix.
std::string ParseProblem(const std::string& what)
{
    // The text is cut after the first "] ", and only if it begins with the library's prefix; a
    // message of another form is passed on whole.
    const size_t end = what.find("] ");
    return what.rfind("[json.exception.", 0) == 0 && end != std::string::npos ? what.substr(end + 2) : what;
}

}  // namespace

const char* ValidationText(TResultsValidation Validation)
{
    return VerdictWords(Validation).Json;
}

// Builds the whole document from the inside out and returns it as text with a final line feed.
// Moving the finished parts into their parents avoids copying whole subtrees.
std::string ResultsToJson(const TResultsReport& Report)
{
    TJson machine;
    machine["cpu"] = TextValue(Report.Machine.CPU);
    machine["processors"] = Report.Machine.Processors;
    // An unknown clock is written as 0, not null, because ReadMachine requires a number here.
    machine["clockMHz"] = std::isfinite(Report.Machine.ClockMHz) ? Report.Machine.ClockMHz : 0.0;
    machine["os"] = TextValue(Report.Machine.OS);
    machine["compiler"] = TextValue(Report.Machine.Compiler);
    machine["compileFlags"] = TextValue(Report.Machine.CompileFlags);
    machine["programVersion"] = TextValue(Report.Machine.ProgramVersion);
    if (Report.Machine.BenchmarkProcessor >= 0)
        machine["benchmarkProcessor"] = Report.Machine.BenchmarkProcessor;
    TJson challenges = TJson::array();
    for (const TResultsChallenge& challenge : Report.Challenges) {
        TJson functions = TJson::array();
        for (const TResultsFunction& function : challenge.Functions)
            functions.push_back(FunctionValue(function));
        TJson value;
        value["name"] = TextValue(challenge.Name);
        value["className"] = TextValue(challenge.ClassName);
        value["version"] = TextValue(challenge.Version);
        value["benchmarkCount"] = challenge.BenchmarkCount;
        value["functions"] = std::move(functions);
        challenges.push_back(std::move(value));
    }
    TJson root;
    root["schema"] = kResultsSchema;
    root["generated"] = TextValue(Report.Generated);
    root["machine"] = std::move(machine);
    root["challenges"] = std::move(challenges);
    // Every text is valid UTF-8 by now; strict handling would tell if one were not.
    return root.dump(2, ' ', false, TJson::error_handler_t::strict) + "\n";
}

void SaveResultsFile(const std::string& FileName, const TResultsReport& Report)
{
    // The text is complete before the file is touched, so a failure while building it leaves an
    // existing file as it was.
    const std::string text = ResultsToJson(Report);
    SaveFileAtomically(FileName, text.data(), text.size());
}

// Parses and checks a whole text; the file name serves only for messages. A report is returned
// complete or not at all, since the first problem throws.
TResultsReport ResultsFromJson(const std::string& Text, const std::string& FileName)
{
    const TReader r(FileName);
    TJson root;
    try {
        // The parser itself keeps its own stack, but what is built from its result recurses:
        // depth is bounded as the text is read.
        root = TJson::parse(Text.begin(), Text.end(), [&](int depth, TJson::parse_event_t event, TJson&) {
            // The outermost value has depth 0, so a limit of 3 would accept [[[]]] and refuse
            // [[[[]]]]. The failure is thrown from inside the parser and stops it at once, before
            // the deeper levels are built. Returning true keeps the value; false would drop it
            // from the result.
            if ((event == TJson::parse_event_t::object_start || event == TJson::parse_event_t::array_start) &&
                depth >= kMaxResultsNesting)
                r.Fail("is nested deeper than " + std::to_string(kMaxResultsNesting) + " levels");
            return true;
        });
    } catch (const TJson::parse_error& e) {
        // Turns the library's exception into the one this file throws for its other failures, so
        // callers need not know the JSON library.
        r.Fail("is not JSON: " + ParseProblem(e.what()));
    }
    if (!root.is_object())
        r.Fail("is not a results file: its top level is not an object");
    // The schema is checked before any other field, so a file of another schema is reported as
    // that and not as one with missing or wrong fields.
    const auto schema = root.find("schema");
    if (schema == root.end())
        r.Fail("is not a results file: it has no schema number");
    // Compared as a double so that a fractional schema number is not cut down to a matching whole
    // one.
    if (!schema->is_number() || schema->get<double>() != kResultsSchema)
        r.Fail("has schema " + schema->dump() + "; this program reads schema " + std::to_string(kResultsSchema));

    TResultsReport report;
    report.Generated = r.Text(r.Field(root, "", "generated"), "generated");
    if (!IsUtcMoment(report.Generated))
        r.Fail("generated", "is not an ISO 8601 UTC moment such as \"2024-05-01T12:34:56Z\"");
    report.Machine = ReadMachine(r, r.Field(root, "", "machine"), "machine");
    const TJson& challenges = r.Array(r.Field(root, "", "challenges"), "challenges");
    // One counter for all challenges, so a run's Order is unique within the report and follows the
    // file.
    uint32_t runOrder = 0;
    for (size_t i = 0; i < challenges.size(); ++i)
        report.Challenges.push_back(ReadChallenge(r, challenges[i], TReader::Item("challenges", i), runOrder));
    return report;
}

// Returns the file's raw text, unparsed. The size limit is passed on to the read itself, so an
// oversized file is refused without being parsed.
std::string ReadResultsText(const std::string& FileName)
{
    const TReader r(FileName);
    const TFileContents contents = ReadFileUpTo(FileName, kMaxResultsFileSize);
    if (!contents.Failure.empty())
        r.Fail("cannot be read: " + contents.Failure);
    // The shift turns bytes into MiB: 1048576 >> 20 is 1.
    if (contents.TooLarge)
        r.Fail("is larger than the limit of " + std::to_string(kMaxResultsFileSize >> 20) + " MiB");
    return contents.Text;
}

TResultsReport ReadResultsFile(const std::string& FileName)
{
    return ResultsFromJson(ReadResultsText(FileName), FileName);
}

// Counts failed runs as well as finished ones, over all challenges; a report without functions
// gives 0.
std::size_t CountRuns(const TResultsReport& Report)
{
    std::size_t count = 0;
    for (const TResultsChallenge& challenge : Report.Challenges)
        for (const TResultsFunction& function : challenge.Functions)
            count += function.Runs.size();
    return count;
}
