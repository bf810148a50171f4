// A fresh folder of its own for a test's files, under the system's temporary directory; it goes
// with everything in it when the object does, also when an assertion has failed.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

class TTempFolder {
public:
    // The folder is named after the prefix with a unique ending, so a folder left by a crashed
    // run shows which test made it.
    explicit TTempFolder(const std::string& prefix = "dizez")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr)
            throw std::runtime_error("cannot make a folder from " + pattern + ": " + std::strerror(errno));
        FPath = name.data();
    }
    ~TTempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // The folder's absolute path, without a trailing slash.
    const std::string& Path() const { return FPath; }
    // The path of a file or folder inside it.
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};
