/*
 * Puts a candidate library through a trial before this process loads it. The file name is appended
 * to the libraries loaded already, the whole list goes to a short-lived worker as arguments, and
 * the real load follows once the trial gives back an empty failure text.
 */
#include "engine/CandidateLibraryTrial.h"

#include "engine/WorkerProcess.h"
#include "framework/CandidateLibraryUnit.h"
#include "platform/Exceptions.h"

// One switch per library: a.so and b.so become -l a.so -l b.so.
std::vector<std::string> LibraryArguments(const std::vector<std::string>& libraries)
{
    std::vector<std::string> arguments;
    for (const std::string& library : libraries) {
        arguments.push_back("-l");
        arguments.push_back(library);
    }
    return arguments;
}

std::string TryCandidateLibraries(const TEngineSettings& settings, const std::vector<std::string>& libraries)
{
    std::string failure;
    const std::string executable = settings.WorkerExecutable.empty() ? OwnExecutable() : settings.WorkerExecutable;
    // The constructor leaves the outcome in failure; the worker object lives just until the
    // return.
    TWorkerProcess trial(executable, LibraryArguments(libraries), failure);
    return failure;
}

void LoadCandidateLibraryAfterTrial(const TEngineSettings& settings, const std::string& fileName)
{
    if (fileName.empty())
        throw ECandidateLibraryError("-l needs the file name of a candidate library");
    // Libraries loaded earlier go first, so the trial loads the new one in the same order as here.
    std::vector<std::string> libraries = LoadedCandidateLibraries();
    libraries.push_back(fileName);
    const std::string failure = TryCandidateLibraries(settings, libraries);
    if (!failure.empty()) {
        // The loader's own refusal names the file already.
        if (failure.rfind("Candidate library \"", 0) == 0)
            throw ECandidateLibraryError(failure);
        throw ECandidateLibraryError("Candidate library \"" + fileName +
                                     "\" refused: loading it in a trial process failed: " + failure);
    }
    LoadCandidateLibrary(fileName);
}
