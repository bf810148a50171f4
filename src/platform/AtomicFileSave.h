// Saving a whole file so that a failure never leaves a half-written one where a good file was.
#pragma once

#include <cstddef>
#include <string>

// Writes the bytes to the file. A regular file or a new name is replaced as a whole: the bytes
// go to a temporary file in the same folder that is then renamed over the target (through a
// symbolic link: over the link's target), so a failed save leaves any previous file intact; a
// replaced file keeps its permissions and owner, read-only ones included. The file that
// standard output or error writes to is written through that descriptor, at its offset.
// Anything else that exists (a device, a FIFO, a link to /proc/self/fd/1) is opened and written
// in place and stays what it is. Failures raise EFileError naming the file ("Cannot create
// file" or "Cannot write file", then the system's reason).
void SaveFileAtomically(const std::string& fileName, const char* data, std::size_t size);

// The file that a save replaces: a symbolic link is followed, so the report lands where a
// plain open for writing would have put it, and the link stays.
std::string ResolveSaveTarget(const std::string& fileName);
