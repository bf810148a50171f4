// The count of the allocator's refusals and their handler, which both systems' allocator
// wrappers (ProcessMemory) feed.
#pragma once

// Counts one refusal and calls the handler set with SetAllocationRefusalHandler, if any. Safe
// inside the allocator's caller: it takes no lock and allocates nothing.
void NoteAllocationRefusal();
