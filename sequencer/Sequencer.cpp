#include "sequencer/Sequencer.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "audio/SoundBank.h"
#include "display/Display.h"
#include "engine/edit/Buttons.h"
#include "preset/SampleFolder.h"

namespace {

// The k-th key of a name table, starting over from the first key when the
// table holds fewer than k + 1 names; empty when it holds none. A short
// samples directory thus still gives eight entries and never reads past
// the end of the table.
template <typename Value>
std::string nameAt(const std::map<std::string, Value>& table, size_t k)
{
    if (table.empty())
        return std::string();
    auto it = table.begin();
    std::advance(it, k % table.size());
    return it->first;
}

// Both name tables are std::maps, so walking them gives byte order of the
// names: "Snare.wav" comes before "kick.wav".
std::vector<SoundCell> makePalette(const Display& display, const SoundBank& soundBank)
{
    std::vector<SoundCell> palette;
    for (size_t k = 0; k < paletteSize; ++k)
        palette.push_back(SoundCell{nameAt(display.colorImages, k), nameAt(soundBank.chunks, k)});
    return palette;
}

}  // namespace

Sequencer::Sequencer(Display& display, FontHandle& font, SoundBank& soundBank, const Settings& settings,
                     const StartValues& start)
    : engine(start, makePalette(display, soundBank)),
      display(display),
      font(font),
      settings(settings),
      soundBank(soundBank),
      patternNumber(start.patternNumber),
      output(settings.voiceModel, settings.masterLevel, start.rate),
      clockFollower(start.rate)
{
    engine.setPatternFirst(settings.patternFirst());
    engine.setVoiceModel(settings.voiceModel);
    ghosts = settings.ghosts != 0;
    engine.setLink(settings.link != 0);
    engine.reportTo(&status);
    refreshSounds();

    // The cursor's magenta is see-through wherever the cursor is drawn, in
    // the palette too, from the first frame on: a loop at rest keeps that
    // frame on the screen until something changes.
    SDL_Surface* cursor = display.image("cursor");
    if (cursor != nullptr)
        SDL_SetColorKey(cursor, SDL_SRCCOLORKEY, SDL_MapRGB(cursor->format, 255, 0, 255));

    SDL_Surface* menuPanel = display.image("pattern_menu");
    if (menuPanel != nullptr)
        SDL_SetAlpha(menuPanel, SDL_SRCALPHA | SDL_RLEACCEL,
                     static_cast<Uint8>(settings.menuAlpha));
}

int Sequencer::run()
{
    // Milliseconds to sleep after every frame, so that a handheld on battery
    // does not spin a core on frames nobody can see. Generations keep their
    // time by the clock, not by frames. Without the key the loop never sleeps
    // and draws every frame.
    const int frameDelay = settings.frameDelay;
    pictureStale = true;
    while (frame(frameDelay) == 0) {
    }
    return 1;
}

std::atomic<bool> Sequencer::standStill{false};

int Sequencer::frame(int frameDelay)
{
    if (standStill.exchange(false))
        SDL_Delay(2000);
    if (handleInput() != 0)
        return 1;
    // Advanced before drawing, so the screen never shows a generation later
    // than it is heard.
    const bool advanced = step() != 0;
    // A note changes the picture when it comes and when its time is up.
    const bool noteChanged =
        status.count() != noteCountDrawn || (noteOnScreen && !noteShown(SDL_GetTicks()));
    const bool waiting = engine.queuedPattern() != 0 || engine.stopQueued();
    const bool blinked = waiting && blinkOn() != blinkDrawn;
    if (frameDelay <= 0 || pictureStale || advanced || noteChanged || blinked) {
        blinkDrawn = blinkOn();
        drawFrame();
        display.present();
        pictureStale = false;
        noteCountDrawn = status.count();
        noteOnScreen = noteShown(SDL_GetTicks());
    }
    if (frameDelay > 0) {
        uint32_t sleep = untilDue(static_cast<uint32_t>(frameDelay));
        // A clock coming in is read within a few milliseconds, so that its
        // Start and Stop act within a pulse.
        if (midi != nullptr && midi->receiving())
            sleep = std::min(sleep, 4u);
        if (noteOnScreen) {
            const Sint32 noteLeft = static_cast<Sint32>(noteUntil - SDL_GetTicks());
            sleep = std::min(sleep, static_cast<uint32_t>(std::max<Sint32>(noteLeft, 0)));
        }
        if (sleep > 0)
            SDL_Delay(sleep);
    }
    return 0;
}

void Sequencer::drawFrame()
{
    clearScreen();
    if (engine.view() == View::SoundPage) {
        drawSoundPage();
        return;
    }
    // Behind the menu a running sequence keeps advancing and sounding.
    drawBoard();
    if (engine.menu().overGrid())
        drawMenuPanel();
    else
        drawCursor();
}

int Sequencer::handleInput()
{
    SDL_Event event;
    while (controls.poll(&event, engine.menu().overGrid())) {
        if (event.type == SDL_JOYBUTTONDOWN) {
            pictureStale = true;
            const PressResult answer = pressButton(static_cast<Button>(event.jbutton.button));
            if (answer == PressResult::Quit)
                return 1;
            if (answer != PressResult::NextEvent)
                return 0;
        } else if (event.type == SDL_JOYBUTTONUP) {
            pictureStale = true;
            engine.release(static_cast<Button>(event.jbutton.button));
        } else if (event.type == SDL_VIDEOEXPOSE || event.type == SDL_VIDEORESIZE) {
            // The window was uncovered or scaled and may have lost its
            // picture; a resting loop would otherwise leave it stale or black.
            pictureStale = true;
        }
    }
    return 0;
}

// What the press asks of the frame's input, the lists and the sound page
// already opened.
PressResult Sequencer::pressButton(Button button)
{
    // The chooser takes the menu's place and its buttons, and like the menu
    // it ends the frame's input with every press it uses; quitting and the
    // volume work everywhere.
    if (button == ButtonVolumeUp || button == ButtonVolumeDown) {
        setVolume(volume + (button == ButtonVolumeUp ? 1 : -1));
        return PressResult::NextEvent;
    }
    if (button == ButtonGhosts && !engine.menu().overGrid()) {
        ghosts = !ghosts;
        return PressResult::NextEvent;
    }
    const bool everywhere = button == ButtonQuit || button == ButtonTapTempo;
    if (engine.view() == View::Chooser && !everywhere)
        return chooser.press(*this, button) ? PressResult::EndInput : PressResult::NextEvent;
    // A tap is timed by the stream's frame when it is read, which is within
    // a frame of the loop of when it came.
    const PressResult answer = engine.press(button, output.position());
    switch (answer) {
    case PressResult::OpenLoadList: openChooser(PresetChooser::Load); break;
    case PressResult::OpenSaveList: openChooser(PresetChooser::Save); break;
    case PressResult::OpenSoundPage:
        engine.setView(View::SoundPage);
        offerSampleFiles();
        break;
    default: break;
    }
    return answer;
}

// Listed anew at every opening, so that files copied in meanwhile appear.
void Sequencer::offerSampleFiles()
{
    Result<std::vector<std::string>> files = SampleFolder::list(soundBank.lister, sampleFolder);
    if (!files)
        status.say(files.error());
    engine.setSampleFiles(files ? std::move(files.value()) : std::vector<std::string>());
}

void Sequencer::openChooser(PresetChooser::Kind kind)
{
    chooser.open(kind);
    engine.setView(View::Chooser);
}

// At either end a press still shows the level, so the user sees why
// nothing changed.
void Sequencer::setVolume(int level)
{
    volume = std::clamp(level, 0, fullVolume);
    status.say("volume: " + std::to_string(volume));
}
