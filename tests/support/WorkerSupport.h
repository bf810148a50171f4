// Test programs are their own worker processes: started with the worker switch, the program
// runs the set-ups that test files added (the registration of their test challenges, the same
// as the tests make) and then the worker loop.
#pragma once

// Adds a set-up for worker runs of this test program; meant for a namespace-scope constant.
bool AddWorkerSetup(void (*setup)());
// When this run is a worker: runs it and returns true with its exit code.
bool RunAsWorker(int argc, char** argv, int& exitCode);
// The child processes of this process that are still there (running or not yet reaped).
int CountChildProcesses();
