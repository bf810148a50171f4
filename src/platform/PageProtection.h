// Page protection for the memory-safety probes. Failures raise EOSError.
#pragma once

#include <cstddef>

inline constexpr std::size_t kPageSize = 4096;

void ProtectPageNoAccess(void* page);
void ProtectPageReadWrite(void* page);
