#pragma once

#include <string>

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

    // Called before a new autosave is written: the latest autosave is copied
    // to "autosave-5.preset", after the earlier ones have moved one number
    // down and the oldest has gone; a latest that is the same as
    // "autosave-5.preset" is kept once only. The latest stays in place until
    // the new one replaces it, so a failed save loses nothing. Never fails:
    // a history that cannot be kept (a read-only or full card) leaves the
    // files as they were and does not stand in the save's way.
    static void keepPrevious(const std::string& folder);
};
