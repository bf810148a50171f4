/*
 * Finds the window module, says whether it is there, and loads it when an entry point is first
 * asked for. A build without a window answers the same questions with a refusal.
 */
#include "console/WindowModuleLoader.h"

#include "platform/ChildProcess.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/SharedLibrary.h"

std::string WindowModulePath()
{
    std::string executable;
    try {
        executable = OwnExecutable();
    } catch (const EOSError&) {
        return "libzentak_window.so";
    }
    // Keeps the slash: "/opt/x/DizEZ" gives "/opt/x/libzentak_window.so". Without a slash, npos +
    // 1 wraps to 0 and the folder part is empty.
    return executable.substr(0, executable.rfind('/') + 1) + "libzentak_window.so";
}

std::string WindowModuleMissing()
{
#ifdef ZENTAK_NO_UI
    return "this build has no window module";
#else
    const std::string module = WindowModulePath();
    // Tests only that the file can be read; loading may still fail, which WindowModuleEntry
    // reports.
    if (!IsReadableFile(module))
        return "the window module " + module + " is missing";
    return std::string();
#endif
}

void* WindowModuleEntry(const char* name)
{
#ifdef ZENTAK_NO_UI
    (void)name;
    throw EOSError("The window module cannot be loaded: this build has no window module", 0);
#else
    // Shared by all calls. A failed load leaves it null, so the next call tries again.
    static void* handle = nullptr;
    const std::string module = WindowModulePath();
    if (handle == nullptr) {
        std::string failure;
        handle = LoadSharedLibrary(module, failure);
        if (handle == nullptr)
            throw EOSError("The window module cannot be loaded: " + failure, 0);
    }
    void* entry = SharedLibrarySymbol(handle, name);
    if (entry == nullptr)
        throw EOSError("The window module " + module + " has no entry point " + name, 0);
    return entry;
#endif
}
