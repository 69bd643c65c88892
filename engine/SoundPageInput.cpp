#include <algorithm>

#include "engine/Engine.h"

// Every press on the page ends the frame's input, so that a held button
// changes a value once per repeat.
PressResult Engine::soundPagePress(Button button)
{
    if (button == ButtonMenu && !soundPage_.browsing()) {
        menu_.setView(View::Menu);
        return PressResult::EndInput;
    }
    const SoundNumber heard = soundPage_.press(*this, button);
    // While running a sound heard now would fall off the beat; the next
    // step plays it as it is then.
    if (!isRunning() && heard != noSound)
        audition_ = heard;
    return PressResult::EndInput;
}

void Engine::playAuditions(uint64_t frame, NoteSink& sink)
{
    const SoundNumber number = audition_;
    audition_ = noSound;
    if (number == noSound)
        return;
    const SoundCell* row = sound(static_cast<SoundNumber>(soundPage_.row + 1));
    const std::string preview = previewSample();
    if (number != previewNumber() || row == nullptr || preview.empty()) {
        audition(number, frame, sink);
        return;
    }
    SoundCell file = *row;
    file.sample = preview;
    NoteMaker::audition(file, number, frame, sink);
}

bool Engine::setSoundSample(SoundNumber number, const std::string& sample)
{
    const SoundCell* now = sound(number);
    if (now == nullptr || now->sample == sample)
        return false;
    const std::vector<SoundCell>& table = soundTable();
    const auto same = std::find_if(table.begin(), table.end(), [&](const SoundCell& held) {
        return held.color == now->color && held.sample == sample;
    });
    if (same != table.end()) {
        say("sound " + std::to_string(same - table.begin() + 1) + " has this colour and sample");
        return false;
    }
    song_.setSoundSample(number, sample, isRunning());
    return true;
}
