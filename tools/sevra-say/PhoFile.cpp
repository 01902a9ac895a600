#include "PhoFile.h"

#include "EventLoop.h"
#include "MBRPlayer.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kDrainMs = 150; // the card's buffer still holds the last samples
// The player reports the end of an utterance at this tag; a file need not carry it.
constexpr const char* kEndOfUtterance = "\r\n;TAG 170\r\n";

} // namespace

void PlayPhoFile(const std::string& path, std::function<void(int)> finish) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "sevra-say: cannot read %s\n", path.c_str());
        finish(kExitFailure);
        return;
    }
    std::ostringstream text;
    text << file.rdbuf();
    auto* player = new TMBRPlayer;
    if (!player->Available()) {
        delete player;
        finish(kExitFailure);
        return;
    }
    player->OnFinish = [player, finish](TMBRPlayer*) {
        EventLoop::Main().CallLater(kDrainMs, [player, finish] {
            delete player;
            finish(kExitOk);
        });
    };
    player->Speak(text.str() + kEndOfUtterance, "");
}
