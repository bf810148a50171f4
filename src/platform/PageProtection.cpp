/*
 * Switches one page between no access and read-write through mprotect, which needs an address on a
 * page boundary.
 */
#include "platform/PageProtection.h"

#include <sys/mman.h>

#include "platform/Exceptions.h"

void ProtectPageNoAccess(void* page)
{
    if (mprotect(page, kPageSize, PROT_NONE) != 0)
        RaiseLastOSError("mprotect");
}

void ProtectPageReadWrite(void* page)
{
    if (mprotect(page, kPageSize, PROT_READ | PROT_WRITE) != 0)
        RaiseLastOSError("mprotect");
}
