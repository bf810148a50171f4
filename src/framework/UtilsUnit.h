// Small text helpers shared by the guarded runners and the results list.
#pragma once

#include <cstdint>
#include <string>

#include "platform/FormatSettings.h"

// Every byte visible: printable runs (32..127) between single quotes with ' doubled, other
// bytes as #<code>. The empty text gives ''.
std::string QuoteLiteral(const std::string& text);

// Numbers (in the given decimal separator, blanks around allowed) in numeric order and before
// texts; texts compared case-insensitively for ASCII letters.
int32_t CompareNumericOrText(const std::string& a, const std::string& b,
                             const TFormatSettings& settings = FormatSettings());

// The locale-aware whole-text conversion used by CompareNumericOrText.
bool TryTextToFloat(const std::string& text, double& value, const TFormatSettings& settings);
