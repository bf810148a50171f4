#include "console/WindowModuleLoader.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

#include "platform/Exceptions.h"

std::string WindowModulePath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "libzentak_window.so";
    std::string executable(path, static_cast<size_t>(length));
    return executable.substr(0, executable.rfind('/') + 1) + "libzentak_window.so";
}

std::string WindowModuleMissing()
{
#ifdef ZENTAK_NO_UI
    return "this build has no window module";
#else
    const std::string module = WindowModulePath();
    if (access(module.c_str(), R_OK) != 0)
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
    static void* handle = nullptr;
    const std::string module = WindowModulePath();
    if (handle == nullptr) {
        handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            throw EOSError("The window module cannot be loaded: " + std::string(dlerror()), 0);
    }
    void* entry = dlsym(handle, name);
    if (entry == nullptr)
        throw EOSError("The window module " + module + " has no entry point " + name, 0);
    return entry;
#endif
}
