// The worker side of the engine: a copy of the program started with the worker switch, whose
// registry is complete (Ready is sent first), runs one unit after the other as the requests
// arrive on descriptor 3 and answers on descriptor 4. A candidate that ends the process costs
// only this worker; the program reads the cause from the exit status or a Fatal frame.
#pragma once

#include <string>
#include <vector>

// Loads the candidate libraries named by "-l file" in the arguments (those after the worker
// switch), in order, then runs until the request pipe closes; gives the exit code. A refused
// library, a stack overflow or a fault that cannot be unwound is told to the program in a
// Fatal frame before the worker ends.
int RunWorker(const std::vector<std::string>& arguments);
