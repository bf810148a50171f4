// Process priority for benchmark runs: the lowest nice value permitted, and back to the value
// found before. Failures are ignored; the run goes on at whatever priority is granted.
#pragma once

void RaiseProcessPriority();
void RestoreProcessPriority();
