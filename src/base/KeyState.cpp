#include "KeyState.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {
std::mutex keysMutex;

// Held keys by the key on the keyboard that holds them: its scan code, or
// (scan code unknown) the negated key code, so the two never meet.
std::map<long long, int>& HeldKeys() {
    static std::map<long long, int> keys;
    return keys;
}

long long KeyboardKey(int key, unsigned physicalKey) {
    return physicalKey != 0 ? static_cast<long long>(physicalKey)
                            : -static_cast<long long>(key) - 1;
}
} // namespace

namespace KeyState {

void SetDown(int key, bool down, unsigned physicalKey) {
    std::lock_guard lock(keysMutex);
    const long long at = KeyboardKey(key, physicalKey);
    if (down)
        HeldKeys()[at] = key;
    else
        HeldKeys().erase(at);
}

bool IsDown(int key) {
    std::lock_guard lock(keysMutex);
    return std::any_of(HeldKeys().begin(), HeldKeys().end(),
                       [key](const auto& held) { return held.second == key; });
}

void ReleaseAll() {
    std::lock_guard lock(keysMutex);
    HeldKeys().clear();
}

} // namespace KeyState
