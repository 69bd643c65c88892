#include "engine/edit/EditedSong.h"

void EditedSong::pressCellPen(size_t cell, EditContext& context)
{
    // Only a living cell starts an erasing stroke; any other value, such
    // as one a damaged pattern brought in, is painted over.
    const bool alive = song_.cells.data[cell] == 1;
    cellPen_ = alive ? PenErase : PenPaint;
    strokeCell(cell, alive ? 0 : 1, context);
}

void EditedSong::pressSoundPen(size_t cell, uint32_t selected)
{
    soundPen_ = song_.sounds.data[cell] != noSound ? PenErase : PenPaint;
    if (soundPen_ == PenPaint)
        placeSound(cell, selected);
    else
        strokeSound(cell, noSound);
}

void EditedSong::leaveCell(size_t cell, uint32_t selected, EditContext& context)
{
    if (soundPen_ == PenPaint)
        placeSound(cell, selected);
    else if (soundPen_ == PenErase)
        strokeSound(cell, noSound);
    applyCellPen(cell, context);
}

// Both pens held at once make one stroke, which ends with the last release.
void EditedSong::releaseCellPen(size_t cell, EditContext& context)
{
    applyCellPen(cell, context);
    cellPen_ = PenIdle;
    if (soundPen_ == PenIdle)
        history_.endStroke();
}

void EditedSong::releaseSoundPen(size_t cell, uint32_t selected)
{
    if (soundPen_ == PenPaint)
        placeSound(cell, selected);
    else if (soundPen_ == PenErase)
        strokeSound(cell, noSound);
    soundPen_ = PenIdle;
    if (cellPen_ == PenIdle)
        history_.endStroke();
}

void EditedSong::applyCellPen(size_t cell, EditContext& context)
{
    if (cellPen_ == PenPaint)
        strokeCell(cell, 1, context);
    else if (cellPen_ == PenErase)
        strokeCell(cell, 0, context);
}

// The palette's sounds are the first numbers of the table. A palette
// shorter than the selection places nothing rather than read past its end.
void EditedSong::placeSound(size_t cell, uint32_t selected)
{
    if (selected < palette_.size())
        strokeSound(cell, static_cast<SoundNumber>(selected + 1));
}

// The pens change cells only through strokeCell and strokeSound, so that
// the stroke records every change. A stroke made while running changes the
// generation on the grid, which the next loop restore or a stop replaces;
// the song itself stays as it was, unless recording, which writes the
// start pattern too, as a stamp does.
void EditedSong::strokeCell(size_t cell, int32_t value, EditContext& context)
{
    keepShownGeneration(context);
    const uint32_t index = static_cast<uint32_t>(cell);
    if (context.running && context.recording) {
        history_.noteStroke(History::SongCells, index, startPattern_.data[cell], value);
        startPattern_.data[cell] = value;
    }
    history_.noteStroke(context.running ? History::RunningCells : History::SongCells, index, song_.cells.data[cell],
                        value);
    song_.cells.data[cell] = value;
}

void EditedSong::strokeSound(size_t cell, SoundNumber value)
{
    history_.noteStroke(History::Sounds, static_cast<uint32_t>(cell), song_.sounds.data[cell], value);
    song_.sounds.data[cell] = value;
}
