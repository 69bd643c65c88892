#include "support/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/ErrorText.h"

namespace {

const char namePrefix[] = "gliderbeat-";
const char nameSuffix[] = ".tmp";
const int randomLength = 6;

// The temporary file being written, for the signal handler: a handler may
// only call async-signal-safe functions, so the name waits in a fixed buffer
// and a flag says whether it names a file of this process. Only one write is
// under way at a time; the program writes from its main thread.
char pendingName[PATH_MAX];
volatile std::sig_atomic_t pending = 0;

const int cleanedSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void removePendingAndStop(int number)
{
    if (pending != 0)
        unlink(pendingName);
    // Ends the program as the signal would have: the default action runs
    // once the handler returns and the signal is no longer blocked.
    std::signal(number, SIG_DFL);
    std::raise(number);
}

// mkstemp makes files only the owner may read; the new file gets the
// permissions an ordinary create would have given it.
void giveUsualPermissions(int fd)
{
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

// Flushes, syncs and closes; false when any of it failed, which is where a
// full card shows up with buffered writes. errno keeps the first failure.
bool finish(std::FILE* file)
{
    int error = 0;
    if (std::fflush(file) != 0)
        error = errno;
    if (fsync(fileno(file)) != 0 && error == 0)
        error = errno;
    if (std::fclose(file) != 0 && error == 0)
        error = errno;
    errno = error;
    return error == 0;
}

// The folder as a message shows it: "presets/", or "./" for a bare name.
std::string shownFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// Removes the temporary file; the reason names what could not be written.
Failure discard(const std::string& shown, int error)
{
    unlink(pendingName);
    pending = 0;
    return fail("couldn't write " + shown + ": " + errorText(error));
}

// The new name must itself survive a power cut right after the rename.
void syncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Makes the temporary file beside path; its name is left in pendingName.
// Returns its descriptor, or -1 with errno set.
int makeTemporary(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = folder + namePrefix + std::to_string(getpid()) + "-" +
                             std::string(randomLength, 'X') + nameSuffix;
    if (name.size() >= sizeof pendingName) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(pendingName, name.c_str(), name.size() + 1);
    // Pending before the file exists: mkstemps puts the name in place before
    // it creates the file, so a signal at any moment after finds it.
    pending = 1;
    const int fd = mkstemps(pendingName, static_cast<int>(std::strlen(nameSuffix)));
    if (fd < 0)
        pending = 0;
    return fd;
}

// The process id in a temporary file's name, or 0 when name is none.
long writerOf(const std::string& name)
{
    const size_t prefix = std::strlen(namePrefix);
    const size_t suffix = std::strlen(nameSuffix);
    if (name.size() <= prefix + 1 + randomLength + suffix || name.compare(0, prefix, namePrefix) != 0 ||
        name.compare(name.size() - suffix, suffix, nameSuffix) != 0)
        return 0;
    const size_t dash = name.size() - suffix - randomLength - 1;
    if (name[dash] != '-' || dash == prefix)
        return 0;
    long pid = 0;
    for (size_t i = prefix; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9' || pid > 99999999)
            return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

}  // namespace

Status AtomicFile::write(const std::string& path, const std::function<bool(std::FILE*)>& fill,
                         const std::function<Status()>& beforeReplace)
{
    const std::string folder = shownFolder(path);
    const int fd = makeTemporary(path);
    if (fd < 0)
        return fail("couldn't write " + folder + ": " + errorText(errno));
    giveUsualPermissions(fd);
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        close(fd);
        return discard(folder, error);
    }
    errno = 0;
    const bool filled = fill(file);
    const int fillError = errno != 0 ? errno : EIO;
    const bool finished = finish(file);
    if (!filled)
        return discard(folder, fillError);
    if (!finished)
        return discard(folder, errno);
    if (beforeReplace) {
        const Status ready = beforeReplace();
        if (!ready) {
            unlink(pendingName);
            pending = 0;
            return ready;
        }
    }
    if (std::rename(pendingName, path.c_str()) != 0)
        return discard(path, errno);
    pending = 0;
    syncFolderOf(path);
    return {};
}

void AtomicFile::removeOnSignals()
{
    for (const int number : cleanedSignals) {
        struct sigaction previous;
        if (sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = removePendingAndStop;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, nullptr);
    }
}

void AtomicFile::removeStale(const std::string& folder)
{
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr)
        return;
    while (const dirent* entry = readdir(directory)) {
        const long writer = writerOf(entry->d_name);
        // A kill without a signal only asks whether the process runs; EPERM
        // says it does, under another user.
        if (writer == 0 || kill(static_cast<pid_t>(writer), 0) == 0 || errno != ESRCH)
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat status;
        if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            unlink(path.c_str());
    }
    closedir(directory);
}

bool AtomicFile::isTemporaryName(const std::string& name)
{
    return writerOf(name) != 0;
}
