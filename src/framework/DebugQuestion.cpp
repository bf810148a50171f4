/*
 * Keeps one question callback for the whole process; each SetDebugQuestion replaces it, and an
 * empty one restores the answer No.
 */
#include "framework/DebugQuestion.h"

#include <utility>

namespace {

TDebugQuestion DebugQuestion;

}  // namespace

void SetDebugQuestion(TDebugQuestion question)
{
    DebugQuestion = std::move(question);
}

TDebugAnswer AskDebugQuestion(const std::string& message)
{
    if (!DebugQuestion)
        return TDebugAnswer::No;
    return DebugQuestion(message + "\r\n\r\nDebug this Function Call?");
}
