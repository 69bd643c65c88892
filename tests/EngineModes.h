#pragma once

#include "engine/Engine.h"

// The states the tests build and expect, each named in one word: the grid
// shown over a stopped or a running transport, or the menu over either.
enum ShownMode { Stopped, Running, Menu };

// Puts engine in mode, without a start's or a stop's restore; Menu keeps
// the transport as it is.
inline void setMode(Engine& engine, int mode)
{
    if (mode == Menu) {
        engine.setView(View::Menu);
        return;
    }
    engine.setView(View::Grid);
    engine.setTransportState(mode == Running ? TransportState::Running : TransportState::Stopped);
}

// Menu while anything is shown over the grid, otherwise the transport's state.
inline int modeOf(const Engine& engine)
{
    if (engine.menu().overGrid())
        return Menu;
    return engine.isRunning() ? Running : Stopped;
}

// The transport's state alone, in the same words.
inline int transportMode(const Engine& engine)
{
    return engine.isRunning() ? Running : Stopped;
}
