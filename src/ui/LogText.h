// How the window's log shows a message: on one line, every byte readable.
#pragma once

#include <string>

// The message with every control byte and every byte from 0x7F up written as \xNN (two
// upper-case hex digits, as the extended findings write them), so that a text with a line
// break stays on its line and a byte of another code page does not pass for a letter. A
// backslash stays as it is: a line that already writes a byte as \x5C reads the same.
std::string DisplayedLogText(const std::string& message);
