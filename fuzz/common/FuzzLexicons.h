// The lexicons the build makes, loaded once for a fuzz target that reads text
// through the analysis, with every analysis switch on. A target without its
// data stops at once with the reason: fuzzing without it would test nothing.
#pragma once

#include "Lexicon.h"

#include <cstdio>
#include <cstdlib>
#include <string>

inline const TLexicons& FuzzLexicons(const char* target) {
    static const TLexicons* lexicons = [target] {
        auto* loaded = new TLexicons;
        loaded->Settings = {true, true, true};
        std::string error;
        if (!loaded->LoadLexicons(SEVRA_DATA_DIR, error)) {
            std::fprintf(stderr, "%s: %s\n", target, error.c_str());
            std::abort();
        }
        return loaded;
    }();
    return *lexicons;
}
