#pragma once

#include <string>

#include "engine/edit/Cursor.h"
#include "engine/song/Song.h"
#include "support/Result.h"

// The song kept when the program is left, and the few kept before it, so
// that a song spoilt by a stray press and then left behind can still be
// loaded. "autosave.preset" is the latest; the one it replaced is
// "autosave-5.preset", the one before that "autosave-4.preset", down to
// "autosave-1.preset", the oldest kept. In the load list, which sorts by
// name, they thus stand oldest first, with the latest right after them.
class Autosave {
public:
    static constexpr int kept = 5;

    // folder + "/autosave.preset".
    static std::string latestPath(const std::string& folder);
    // folder + "/autosave-N.preset", N from 1 (the oldest) to kept (the newest).
    static std::string previousPath(const std::string& folder, int n);

    // Writes text as the latest autosave of folder (made when it is missing)
    // and keeps the latest it replaces as "autosave-5.preset", after the
    // earlier ones have moved one number down and the oldest has gone; a
    // latest that is the same as "autosave-5.preset" is kept once only.
    //
    // The song being left wins over the history: the history moves by
    // renaming, which takes no room on the card, and when the card has no
    // room for the new text the oldest kept songs are removed until it has.
    // A history that cannot be kept (a read-only card) leaves the files as
    // they were and stands in nobody's way. The folder is locked meanwhile,
    // so a second copy of the program leaving at the same moment waits for
    // this one, and both songs are kept. Fails with why the latest could not
    // be written; the latest then stays as it was.
    static Status write(const std::string& folder, const std::string& text);

    // The same with song as a preset file; also fails when the song cannot
    // be written as one.
    static Status save(const std::string& folder, const Song& song);

    // folder + "/autosave.cursor": where the cursor stood in the latest,
    // "row column", so that the next start can put it back there.
    static std::string cursorPath(const std::string& folder);
    // Writes it atomically; fails with why it could not.
    static Status saveCursor(const std::string& folder, const Cursor& cursor);
    // The cursor kept, or why there is none (a missing or garbled file).
    static Result<Cursor> loadCursor(const std::string& folder);
};
