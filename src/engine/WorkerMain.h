// The worker side of the engine: a copy of the program started with the worker switch, whose
// registry is complete (Ready is sent first), runs one unit after the other as the requests
// arrive on descriptor 3 and answers on descriptor 4. A candidate that ends the process costs
// only this worker; the program reads the cause from the exit status or a Fatal frame.
#pragma once

// Runs until the request pipe closes; gives the exit code. Stack overflows and faults that
// cannot be unwound are told to the program in a Fatal frame before the worker ends.
int RunWorker();
