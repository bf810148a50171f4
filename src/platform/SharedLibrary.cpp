#include "platform/SharedLibrary.h"

#include <dlfcn.h>

void* LoadSharedLibrary(const std::string& fileName, std::string& failure) noexcept
{
    // A bare name would be searched on the library path; the user means the file named.
    const std::string path = fileName.find('/') == std::string::npos ? "./" + fileName : fileName;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = dlerror();
        failure = error ? error : "";
    }
    return library;
}

void* SharedLibrarySymbol(void* library, const char* name)
{
    return dlsym(library, name);
}
