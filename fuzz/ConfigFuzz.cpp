// The configuration reader over any file content, with the lookups the
// program makes afterwards and the settings read from it, each of which must
// end within its bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "config/Config.h"
#include "config/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes a file name, so the input goes through a real file.
    char path[] = "/tmp/gliderbeat-config-fuzz-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return 0;
    const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (written) {
        Config config(path);
        // A file that cannot be read leaves the table empty, which is read all the same.
        [[maybe_unused]] const Status loaded = config.load();
        for (const char* key : {"font.name", "font.size", "menu.a", "background.r", "foreground.b"}) {
            config.getInt(key);
            config.getString(key);
        }
        for (const auto& entry : config.entries)
            config.getInt(entry.first);
        Settings settings(config);
        for (const Settings::Key& key : Settings::table) {
            if (key.number != nullptr && (key.number(settings) < key.low || key.number(settings) > key.high))
                std::abort();
        }
    }
    unlink(path);
    return 0;
}
