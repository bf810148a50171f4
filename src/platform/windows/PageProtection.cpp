/*
 * Closes one page of kPageSize bytes to access or opens it again; a refusal by Windows raises an
 * error.
 */
#include "platform/PageProtection.h"

#include <windows.h>

#include "platform/windows/WindowsSupport.h"

void ProtectPageNoAccess(void* page)
{
    // VirtualProtect fails without somewhere to store the old protection.
    DWORD previous;
    if (!VirtualProtect(page, kPageSize, PAGE_NOACCESS, &previous))
        RaiseLastWindowsError("VirtualProtect");
}

void ProtectPageReadWrite(void* page)
{
    DWORD previous;
    if (!VirtualProtect(page, kPageSize, PAGE_READWRITE, &previous))
        RaiseLastWindowsError("VirtualProtect");
}
