/*
 * Brings the program's modules up and down in a fixed order and wraps the program's body so that
 * exceptions become exit codes. The candidate units come after the challenges, because they
 * register their routines with them.
 */
#include "console/StartupUnit.h"

#include <cstdio>
#include <exception>

#include "candidates/ValMSQUnit.h"
#include "candidates/ValPVLUnit.h"
#include "candidates/ValRTLUnit.h"
#include "candidates/ValTUMUnit.h"
#include "challenges/ZentakChallengeValExtUnit.h"
#include "challenges/ZentakChallengeValInt64Unit.h"
#include "challenges/ZentakChallengeValLongUnit.h"
#include "framework/CandidateLibraryUnit.h"
#include "framework/ZentakChallengeUnit.h"
#include "platform/Exceptions.h"

void InitializeModules()
{
    InitializeFramework();
    InitializeZentakChallengeValLongUnit();
    InitializeZentakChallengeValInt64Unit();
    InitializeZentakChallengeValExtUnit();
    InitializeValPVLUnit();
    InitializeValRTLUnit();
    InitializeValMSQUnit();
    InitializeValTUMUnit();
}

void FinalizeModules()
{
    // The units drop their pointers first, and ReleaseChallenges then frees the objects, so no
    // unit is left holding a released challenge.
    FinalizeZentakChallengeValExtUnit();
    FinalizeZentakChallengeValInt64Unit();
    FinalizeZentakChallengeValLongUnit();
    ReleaseChallenges();
    ForgetCandidateLibraries();
    FinalizeFramework();
}

namespace {

void ReportFatal(const char* kind, const char* message)
{
    std::fprintf(stderr, "DizEZ: %s: %s\n", kind, message);
}

}  // namespace

int RunGuardedEntry(const std::function<int()>& body)
{
    try {
        return body();
    } catch (const Exception& e) {
        // Handlers are tried in order, and this one comes first because it can name the
        // exception's class.
        ReportFatal(e.ClassName(), e.Message().c_str());
    } catch (const std::exception& e) {
        ReportFatal("error", e.what());
    } catch (...) {
        ReportFatal("error", "unknown exception");
    }
    // Reached only through a handler, since a body that succeeds has already returned its own
    // code.
    return 1;
}
