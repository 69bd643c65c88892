#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "SequencerWorld.h"

// The world of SequencerWorld with the mixer's output captured through SDL's
// disk audio driver into a temporary file. The driver is chosen here, before
// the world's SDL_Init in SetUp.
class CapturedSequencerWorld : public SequencerWorld {
protected:
    CapturedSequencerWorld()
    {
        char pattern[] = "/tmp/gliderbeat-audio-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        capturePath = pattern;
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", capturePath.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "23", 1);
        // A mixer left open by an earlier test in this process would only be
        // counted again by SDL_mixer, not reopened on the disk driver.
        while (Mix_QuerySpec(nullptr, nullptr, nullptr) > 0)
            Mix_CloseAudio();
    }

    ~CapturedSequencerWorld() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
        std::remove(capturePath.c_str());
    }

    std::string capturePath;
};
