#pragma once

#include <cstdint>
#include <string>

// What the program has to tell the user ("undo: clear cells", "volume:
// 5"), and how many such messages there have been: a new count is a new
// message to show, also when its text is the same. The screen holds it and
// shows it; the engine only writes to the one it is given.
class StatusLine {
public:
    void say(const std::string& text)
    {
        text_ = text;
        ++count_;
    }
    const std::string& text() const { return text_; }
    uint32_t count() const { return count_; }

private:
    std::string text_;
    uint32_t count_ = 0;
};
