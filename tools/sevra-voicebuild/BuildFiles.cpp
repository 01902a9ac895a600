/*
 * Feeds a builder each non-blank, non-"#" line of a source file with its 1-based line number, and
 * writes built data to a ".part" file renamed over the target.
 */
#include "BuildFiles.h"

#include <cstdio>
#include <fstream>

bool ForEachSourceLine(const std::string& path,
                       const std::function<void(int number, const std::string& text)>& line) {
    std::ifstream in(path);
    if (!in)
        return false;
    std::string text;
    // Number counts every line read, skipped ones too, so it matches the line in the file.
    for (int number = 1; std::getline(in, text); ++number) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (!text.empty() && text[0] != '#')
            line(number, text);
    }
    return true;
}

bool WriteAtomically(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}
