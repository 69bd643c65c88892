#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "support/Result.h"

// Replaces a file as a whole: the new content goes into a temporary file in
// the same directory, which is renamed over the old one only once it has been
// written and synced completely. A reader sees the old file or the new one,
// never a part; a symbolic link at the path is replaced, not followed.
//
// The temporary file is named "gliderbeat-PID-XXXXXX.tmp" (the writing
// process's id, then six random characters), whatever the file's own name:
// short enough for any folder that holds the file, and it says whose it is.
// A signal that ends the program mid-write removes it (see removeOnSignals);
// one left by a process that was killed outright is removed by removeStale.
class AtomicFile {
public:
    // Calls fill with the temporary file open for writing; fill returns false
    // when it could not write everything. Then beforeReplace, when given, runs
    // with the new content safe on the card and the old file still in place;
    // its failure abandons the write. Succeeds when path holds the new
    // content. Otherwise path is untouched (unless beforeReplace changed it),
    // the temporary file is gone, and the reason names the folder when the
    // temporary file could not be written ("couldn't write presets/: no space
    // left on device"), path when it could not replace it ("couldn't write
    // presets/a: is a directory"), or is beforeReplace's own.
    static Status write(const std::string& path, const std::function<bool(std::FILE*)>& fill,
                        const std::function<Status()>& beforeReplace = {});

    // From now on SIGTERM, SIGINT and SIGHUP remove the temporary file of a
    // write under way and then end the program as they would have (by the
    // signal, with its usual status). A signal the program was started with
    // ignored stays ignored.
    static void removeOnSignals();

    // Removes the temporary files of this program in folder that no running
    // process writes any more: those left by a program killed mid-write.
    // Anything else in folder, a running copy's temporary file too, stays.
    static void removeStale(const std::string& folder);

    // Whether name has the form of this program's temporary files.
    static bool isTemporaryName(const std::string& name);
};
