#include "KeyState.h"

#include <mutex>
#include <set>

namespace {
std::mutex keysMutex;
std::set<int>& HeldKeys() {
    static std::set<int> keys;
    return keys;
}
} // namespace

namespace KeyState {

void SetDown(int key, bool down) {
    std::lock_guard lock(keysMutex);
    if (down)
        HeldKeys().insert(key);
    else
        HeldKeys().erase(key);
}

bool IsDown(int key) {
    std::lock_guard lock(keysMutex);
    return HeldKeys().contains(key);
}

void ReleaseAll() {
    std::lock_guard lock(keysMutex);
    HeldKeys().clear();
}

} // namespace KeyState
