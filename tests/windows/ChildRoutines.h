// The routines a Windows test program runs when the process tests start it as a child.
#pragma once

inline constexpr const char* kChildSwitch = "--zentak-test-child";
// Echoes its request channel to its result channel; prints to its standard output too.
inline constexpr const char* kChildEcho = "echo";
// Sends its further arguments, one a line, in UTF-8.
inline constexpr const char* kChildArguments = "arguments";
// Writes a line to its standard error, then exits.
inline constexpr const char* kChildErrors = "errors";
// Exits with code 3.
inline constexpr const char* kChildExit = "exit";
// Reads from address 0 without any fault handler.
inline constexpr const char* kChildFault = "fault";
// Sends "hanging", then never ends.
inline constexpr const char* kChildHang = "hang";
// Overflows its stack with the detection on, whose hook sends "stack overflow" and exits 70.
inline constexpr const char* kChildOverflow = "overflow";
// Makes the console that its standard output or error writes to show UTF-8, then exits with the
// console's output code page (its exit handlers run after that).
inline constexpr const char* kChildUtf8Console = "utf8-console";
// Starts a hanging child of its own, sends its process id and a line end, then never ends.
inline constexpr const char* kChildParent = "parent";
