/*
 * Loads a shared library of candidate routines and registers them in their challenges.
 * LoadCandidateLibrary first checks the file, its two exports and the ABI number, then copies each
 * table entry into a checked record, and starts registering after the last check has passed. A
 * failed check ends in Refuse, which throws, so a refusal leaves nothing registered. The name of
 * an accepted library joins a list kept for the process until ForgetCandidateLibraries clears it.
 */
#include "framework/CandidateLibraryUnit.h"

#include <set>

#include "framework/ZentakChallengeUnit.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/SharedLibrary.h"
#include "zentak/candidate.h"

namespace {

// A text of exactly 255 bytes passes; one more byte before the terminator refuses it.
constexpr size_t kMaxTextLength = 255;

std::vector<std::string> Loaded;

[[noreturn]] void Refuse(const std::string& fileName, const std::string& reason)
{
    throw ECandidateLibraryError("Candidate library \"" + fileName + "\" refused: " + reason);
}

// Reads a text of the library's table byte by byte, so that a pointer into nowhere becomes an
// access violation here instead of inside the C library. Empty when the pointer is null.
bool ReadText(const char* pointer, std::string& text)
{
    text.clear();
    if (pointer == nullptr)
        return true;
    try {
        // Volatile makes the program really read each byte here, where the catch below can turn a
        // bad pointer into a refusal.
        for (const volatile char* p = pointer; *p != '\0'; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            // The unsigned value lets bytes from 0x80 up pass, as UTF-8 names need; as signed char
            // they would be negative and count as control characters.
            if (c < 0x20 || c == 0x7F || text.size() == kMaxTextLength)
                return false;
            text.push_back(static_cast<char>(c));
        }
    } catch (const EAccessViolation&) {
        return false;
    }
    return true;
}

TZentakChallenge* ChallengeNamed(const std::string& name)
{
    for (TZentakChallenge* challenge : GetChallenges())
        if (challenge->GetName() == name)
            return challenge;
    return nullptr;
}

bool IsRegistered(const TZentakChallenge* challenge, const std::string& name)
{
    for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
        if (challenge->GetFunctions(i)->Name == name)
            return true;
    return false;
}

// Holds its own copies of the texts, so registering no longer reads the library's table.
struct TCheckedCandidate {
    TZentakChallenge* Challenge;
    std::string Name;
    std::string Description;
    TCodePointer Address;
    std::string Category;
    std::string Author;
};

}  // namespace

void LoadCandidateLibrary(const std::string& fileName)
{
    const TPathKind kind = PathKindOf(fileName);
    if (kind == TPathKind::Missing)
        Refuse(fileName, "the file does not exist");
    if (kind != TPathKind::File)
        Refuse(fileName, "it is not a file");
    std::string failure;
    void* handle = LoadSharedLibrary(fileName, failure);
    if (handle == nullptr)
        Refuse(fileName, "it is not a shared library that can be loaded (" + failure + ")");
    const auto abi = reinterpret_cast<int (*)()>(SharedLibrarySymbol(handle, "zentak_candidate_abi"));
    if (abi == nullptr)
        Refuse(fileName, "it does not export zentak_candidate_abi");
    const auto table =
        reinterpret_cast<const zentak_candidate* (*)(int*)>(SharedLibrarySymbol(handle, "zentak_candidates"));
    if (table == nullptr)
        Refuse(fileName, "it does not export zentak_candidates");
    // The number is checked before the table is asked for, because the layout of the entries
    // depends on it.
    const int version = abi();
    if (version != ZENTAK_CANDIDATE_ABI)
        Refuse(fileName,
               "its ABI number is " + std::to_string(version) + ", this program loads " +
                   std::to_string(ZENTAK_CANDIDATE_ABI));
    // Starting at -1 means that a library which never sets the count is refused below for a
    // negative length. A count of 0 is accepted and registers nothing.
    int count = -1;
    const zentak_candidate* entries = table(&count);
    if (entries == nullptr)
        Refuse(fileName, "its table is null");
    if (count < 0)
        Refuse(fileName, "its table has a negative length (" + std::to_string(count) + ")");

    std::vector<TCheckedCandidate> checked;
    // Nothing is registered until the end, so IsRegistered cannot see duplicates within the table;
    // this set does. The challenge is part of the key: one name may appear in two challenges.
    std::set<std::pair<TZentakChallenge*, std::string>> names;
    std::set<std::string> newAuthors;
    std::set<std::string> newCategories;
    for (int i = 0; i < count; ++i) {
        const std::string which = "candidate " + std::to_string(i + 1);
        zentak_candidate entry;
        try {
            // The entry is copied inside the try, since a count larger than the table can run into
            // unmapped memory.
            entry = entries[i];
        } catch (const EAccessViolation&) {
            Refuse(fileName, "its table cannot be read at " + which);
        }
        TCheckedCandidate candidate;
        std::string challengeName;
        // One row per text field, so all five go through the same checks; of these, the
        // description may be empty.
        const struct {
            const char* Pointer;
            std::string* Text;
            const char* Field;
            bool MayBeEmpty;
        } texts[] = {
            {entry.challenge, &challengeName, "challenge", false},
            {entry.name, &candidate.Name, "name", false},
            {entry.description, &candidate.Description, "description", true},
            {entry.category, &candidate.Category, "category", false},
            {entry.author, &candidate.Author, "author", false},
        };
        for (const auto& text : texts) {
            if (!ReadText(text.Pointer, *text.Text))
                Refuse(fileName,
                       which + " has a " + text.Field +
                           " that is not a valid text (unreadable, over 255 bytes or with control characters)");
            if (text.Text->empty() && !text.MayBeEmpty)
                Refuse(fileName, which + " has an empty " + text.Field);
        }
        candidate.Challenge = ChallengeNamed(challengeName);
        if (candidate.Challenge == nullptr)
            Refuse(fileName, which + " (" + candidate.Name + ") names the unknown challenge \"" + challengeName + "\"");
        if (IsRegistered(candidate.Challenge, candidate.Name) ||
            !names.emplace(candidate.Challenge, candidate.Name).second)
            Refuse(fileName, which + ": \"" + candidate.Name + "\" is already registered in " + challengeName);
        candidate.Address = entry.address;
        if (candidate.Address == nullptr)
            Refuse(fileName, which + " (" + candidate.Name + ") has a null address");
        newAuthors.insert(candidate.Author);
        newCategories.insert(candidate.Category);
        checked.push_back(std::move(candidate));
    }
    // The lists take 256 names each; a library may not fill them only halfway.
    size_t authorsToAdd = 0;
    // Names already listed take no new place, and the set has dropped repeats: with 250 authors
    // listed, 7 names of which 1 is known make 256 and pass, 8 make 257 and are refused.
    for (const std::string& name : newAuthors) {
        bool known = false;
        for (int32_t k = 0; k < AuthorCount() && !known; ++k)
            known = name == AuthorName(k);
        authorsToAdd += known ? 0 : 1;
    }
    size_t categoriesToAdd = 0;
    for (const std::string& name : newCategories) {
        bool known = false;
        for (int32_t k = 0; k < CategoryCount() && !known; ++k)
            known = name == CategoryName(k);
        categoriesToAdd += known ? 0 : 1;
    }
    if (static_cast<size_t>(AuthorCount()) + authorsToAdd > 256 ||
        static_cast<size_t>(CategoryCount()) + categoriesToAdd > 256)
        Refuse(fileName, "the author or category list would exceed 256 names");

    // With at most 256 names in a list, an index is at most 255 and fits the uint8_t.
    for (const TCheckedCandidate& candidate : checked)
        candidate.Challenge->RegisterFunction(
            MakeChallengeFunction(candidate.Name, candidate.Description, candidate.Address,
                                  static_cast<uint8_t>(CategoryIndex(candidate.Category)),
                                  static_cast<uint8_t>(AuthorIndex(candidate.Author))));
    Loaded.push_back(fileName);
}

const std::vector<std::string>& LoadedCandidateLibraries()
{
    // The caller gets the live list, which later loads extend and ForgetCandidateLibraries
    // empties.
    return Loaded;
}

void ForgetCandidateLibraries()
{
    Loaded.clear();
}
