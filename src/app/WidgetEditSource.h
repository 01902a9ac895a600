#pragma once
// The organizer's edits as the edit reader sees them: the focused widget, its
// class name, and for line edits, text edits and plain-text edits their text
// and selection. A password edit reads as "*" for each character.

#include "EditReader.h"

class TWidgetEditSource : public TEditSource {
public:
    std::intptr_t FocusedWindow() override;
    QString ClassName(std::intptr_t window) override;
    bool ReadEdit(std::intptr_t window, TEditContents& contents) override;
};
