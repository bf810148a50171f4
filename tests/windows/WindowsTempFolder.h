// A fresh folder of its own under the temporary folder, gone with everything in it afterwards.
// Names pass in and out in UTF-8, as the program takes them; the conversion is the standard
// library's own, so that a fault in the program's cannot cancel itself out in a test.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

class TWindowsTempFolder {
public:
    TWindowsTempFolder()
    {
        FPath = std::filesystem::temp_directory_path() /
            ("dizez-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()) + "-" +
             std::to_string(Sequence++));
        std::filesystem::create_directories(FPath);
    }
    ~TWindowsTempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TWindowsTempFolder(const TWindowsTempFolder&) = delete;
    TWindowsTempFolder& operator=(const TWindowsTempFolder&) = delete;

    // The folder, or a name in it, as the system names it.
    std::filesystem::path Native(const std::string& name = std::string()) const
    {
        return name.empty() ? FPath : FPath / Utf8Path(name);
    }
    // The same in UTF-8.
    std::string Path(const std::string& name = std::string()) const { return Utf8(Native(name)); }
    std::string Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(Native(name), std::ios::binary) << text;
        return Path(name);
    }

    static std::filesystem::path Utf8Path(const std::string& text)
    {
        return std::filesystem::path(std::u8string(text.begin(), text.end()));
    }
    static std::string Utf8(const std::filesystem::path& path)
    {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }

private:
    static inline int Sequence = 0;
    std::filesystem::path FPath;
};
