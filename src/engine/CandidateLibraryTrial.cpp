/*
 * Starts a worker with the settings' libraries plus the new one, and loads the new one into this
 * process only if that worker reports no failure.
 */
#include "engine/CandidateLibraryTrial.h"

#include "engine/WorkerProcess.h"
#include "engine/WorkerProtocol.h"
#include "framework/CandidateLibraryUnit.h"
#include "platform/Exceptions.h"

std::string TryCandidateLibraries(const TEngineSettings& settings)
{
    std::string failure;
    const std::string executable = settings.WorkerExecutable.empty() ? OwnExecutable() : settings.WorkerExecutable;
    // Constructing the worker is the whole trial: it reports through failure, and the object goes
    // when the function returns.
    TWorkerProcess trial(executable, WorkerArguments(settings), failure);
    return failure;
}

void LoadCandidateLibraryAfterTrial(const TEngineSettings& settings, const std::string& fileName)
{
    if (fileName.empty())
        throw ECandidateLibraryError("-l needs the file name of a candidate library");
    // Works on a copy, so the caller's settings never list the library being tried.
    TEngineSettings trial = settings;
    trial.Libraries.push_back(fileName);
    const std::string failure = TryCandidateLibraries(trial);
    if (!failure.empty()) {
        // The loader's own refusal names the file already.
        if (failure.rfind("Candidate library \"", 0) == 0)
            throw ECandidateLibraryError(failure);
        throw ECandidateLibraryError("Candidate library \"" + fileName +
                                     "\" refused: loading it in a trial process failed: " + failure);
    }
    LoadCandidateLibrary(fileName);
}
