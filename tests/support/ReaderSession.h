#pragma once
// A private screen-reader session for one test: its own runtime folder and
// its own names of the shared blocks, so that tests never meet a reader or a
// block of the user's (or of another test running beside them). The blocks
// are removed afterwards.

#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

class ReaderSession {
public:
    ReaderSession()
        : suffix_("-test-" + std::to_string(getpid()) + "-" + std::to_string(++count_)) {
        Remember("XDG_RUNTIME_DIR", oldRuntime_, hadRuntime_);
        Remember("SEVRA_BLOCK_SUFFIX", oldSuffix_, hadSuffix_);
        setenv("XDG_RUNTIME_DIR", Folder().c_str(), 1);
        setenv("SEVRA_BLOCK_SUFFIX", suffix_.c_str(), 1);
    }
    ~ReaderSession() {
        for (const char* block : {"E9I1J2o3h9V2o6h", "OutPutToZuduruverAveze"})
            shm_unlink(("/" + std::string(block) + suffix_).c_str());
        Restore("XDG_RUNTIME_DIR", oldRuntime_, hadRuntime_);
        Restore("SEVRA_BLOCK_SUFFIX", oldSuffix_, hadSuffix_);
    }
    ReaderSession(const ReaderSession&) = delete;
    ReaderSession& operator=(const ReaderSession&) = delete;

    std::string Folder() const { return dir_.path().toStdString(); }
    const std::string& Suffix() const { return suffix_; }

private:
    static void Remember(const char* name, std::string& old, bool& had) {
        const char* value = std::getenv(name);
        had = value != nullptr;
        if (had)
            old = value;
    }
    static void Restore(const char* name, const std::string& old, bool had) {
        if (had)
            setenv(name, old.c_str(), 1);
        else
            unsetenv(name);
    }

    inline static int count_ = 0;
    QTemporaryDir dir_;
    std::string suffix_;
    std::string oldRuntime_, oldSuffix_;
    bool hadRuntime_ = false, hadSuffix_ = false;
};
