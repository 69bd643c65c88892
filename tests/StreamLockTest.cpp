// Counts what the audio thread and the frame loop do to each other while a
// busy song plays: this executable puts its own SDL_LockAudio,
// Mix_SetPostMix, pthread_mutex_lock and operator new and delete in front
// of the real ones, which it calls on, and counts the calls.

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

#include "AudioCapture.h"
#include "CapturedSequencerWorld.h"

namespace {

std::atomic<uint64_t> audioLocks{0};
std::atomic<uint64_t> callbacks{0};
std::atomic<uint64_t> allocationsInCallback{0};
std::atomic<uint64_t> freesInCallback{0};
std::atomic<uint64_t> mutexLocksInCallback{0};
thread_local bool inCallback = false;

using PostMix = void (*)(void*, Uint8*, int);
PostMix postMix = nullptr;
void* postMixArgument = nullptr;

template <typename Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Looked up on first use, which comes before any thread of SDL's runs (the
// libraries lock mutexes while they load), so no lookup happens on the
// audio thread.
void realLockAudio()
{
    static const auto function = real<void (*)()>("SDL_LockAudio");
    function();
}

void realSetPostMix(PostMix function, void* argument)
{
    static const auto real_ = real<void (*)(PostMix, void*)>("Mix_SetPostMix");
    real_(function, argument);
}

int (*realMutexLock)(pthread_mutex_t*) = nullptr;

void countedPostMix(void* argument, Uint8* stream, int length)
{
    inCallback = true;
    postMix(argument, stream, length);
    inCallback = false;
    callbacks.fetch_add(1);
}

}  // namespace

extern "C" void SDL_LockAudio()
{
    audioLocks.fetch_add(1);
    realLockAudio();
}

extern "C" void Mix_SetPostMix(PostMix function, void* argument)
{
    // Taken with the lock, so that the hook never sees half of a change.
    realLockAudio();
    postMix = function;
    postMixArgument = argument;
    SDL_UnlockAudio();
    realSetPostMix(function != nullptr ? countedPostMix : nullptr, argument);
}

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (inCallback)
        mutexLocksInCallback.fetch_add(1);
    if (realMutexLock == nullptr)
        realMutexLock = real<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    return realMutexLock(mutex);
}

// The library's own operator new and delete, found as the mutex lock is:
// an address sanitizer brings its own, which must see every block.
namespace {
void* (*realNew)(std::size_t) = nullptr;
void (*realDelete)(void*) = nullptr;
const bool wide = sizeof(std::size_t) == 8;
}  // namespace

void* operator new(std::size_t size)
{
    if (inCallback)
        allocationsInCallback.fetch_add(1);
    if (realNew == nullptr)
        realNew = real<void* (*)(std::size_t)>(wide ? "_Znwm" : "_Znwj");
    return realNew(size);
}

void operator delete(void* block) noexcept
{
    if (inCallback && block != nullptr)
        freesInCallback.fetch_add(1);
    if (realDelete == nullptr)
        realDelete = real<void (*)(void*)>("_ZdlPv");
    realDelete(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}

namespace {

class StreamLockTest : public CapturedSequencerWorld {};

// A busy random song runs through the real frame loop for 10 s of its
// stream: after start-up nobody takes SDL's audio lock, and the hook on the
// audio thread allocates, frees and locks nothing, while the song is heard.
TEST_F(StreamLockTest, BusySongTakesNoLockAndAllocatesNothingOnTheAudioThread)
{
    ASSERT_TRUE(sequencer->output.active());
    Engine& engine = sequencer->engine;
    engine.randomizeCells();
    engine.randomizeSounds();
    engine.setBpm(3000);
    engine.start();
    sequencer->frame(settings->frameDelay);

    audioLocks = 0;
    const uint64_t callbacksBefore = callbacks.load();
    const uint64_t start = sequencer->output.position();
    const Uint32 begin = SDL_GetTicks();
    while (sequencer->output.position() < start + 10 * 22050 && SDL_GetTicks() - begin < 30000)
        sequencer->frame(settings->frameDelay);
    const uint64_t locks = audioLocks.load();
    const uint64_t heard = callbacks.load() - callbacksBefore;
    Mix_CloseAudio();

    EXPECT_GE(sequencer->output.position(), start + 10 * 22050);
    EXPECT_GE(heard, 10u * 22050 / 512 - 1);
    EXPECT_EQ(locks, 0u);
    EXPECT_EQ(allocationsInCallback.load(), 0u);
    EXPECT_EQ(freesInCallback.load(), 0u);
    EXPECT_EQ(mutexLocksInCallback.load(), 0u);
    const std::vector<int16_t> captured = readCapturedAudio(capturePath);
    EXPECT_GT(std::count_if(captured.begin(), captured.end(), [](int16_t value) { return value != 0; }),
              static_cast<std::ptrdiff_t>(captured.size() / 4))
        << "the song was not heard";
}

}  // namespace
