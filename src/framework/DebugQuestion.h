// The debug offer's question: a failing check asks whether to break into a debugger. The
// window puts a Yes / No / No to All box behind it; without one set, every question is
// answered No.
#pragma once

#include <functional>
#include <string>

enum class TDebugAnswer { Yes, No, NoToAll };
using TDebugQuestion = std::function<TDebugAnswer(const std::string& text)>;

void SetDebugQuestion(TDebugQuestion question);

// Asks "<message>\r\n\r\nDebug this Function Call?" through the question set, or answers No.
TDebugAnswer AskDebugQuestion(const std::string& message);
