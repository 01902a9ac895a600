#pragma once
// A fresh, empty instance folder for one test: SEVRA_HOME points at it while
// the object lives, and it is removed afterwards.

#include <QTemporaryDir>
#include <cstdlib>
#include <string>

class TempHome {
public:
    TempHome() {
        const char* old = std::getenv("SEVRA_HOME");
        hadOld_ = old != nullptr;
        if (hadOld_)
            old_ = old;
        setenv("SEVRA_HOME", Path().c_str(), 1);
    }
    ~TempHome() {
        if (hadOld_)
            setenv("SEVRA_HOME", old_.c_str(), 1);
        else
            unsetenv("SEVRA_HOME");
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // The folder, ending with "/".
    std::string Path() const { return dir_.path().toStdString() + "/"; }

private:
    QTemporaryDir dir_;
    bool hadOld_ = false;
    std::string old_;
};
