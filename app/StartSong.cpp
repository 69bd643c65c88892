#include "app/StartSong.h"

#include <sys/stat.h>

#include "preset/Autosave.h"
#include "preset/PresetFolder.h"
#include "sequencer/Sequencer.h"

namespace {

bool exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// A cursor kept for a larger grid than this one's is not put back.
void restoreCursor(Sequencer& sequencer)
{
    const Result<Cursor> kept = Autosave::loadCursor(presetFolder);
    if (kept && kept.value().row < sequencer.engine.rows() && kept.value().column < sequencer.engine.cols())
        sequencer.engine.setCursor(kept.value().row, kept.value().column);
}

}  // namespace

std::string StartSong::open(Sequencer& sequencer, const std::string& choice)
{
    if (choice == "empty")
        return "";
    const std::string latest = Autosave::latestPath(presetFolder);
    const bool reopening = choice == "last" && exists(latest);
    const std::string file = choice != "last" ? choice : reopening ? latest : firstSong;
    const Result<size_t> loaded = sequencer.loadFile(file);
    if (!loaded)
        return loadError(file, loaded.error());
    if (reopening)
        restoreCursor(sequencer);
    sequencer.engine.clearHistory();
    return "";
}

std::string StartSong::loadError(const std::string& file, const std::string& error)
{
    // Messages about opening the file name it already; those about its
    // contents ("line 12: ...") do not.
    if (error.find(file) != std::string::npos)
        return "error: " + error;
    return "error: couldn't load '" + file + "': " + error;
}
