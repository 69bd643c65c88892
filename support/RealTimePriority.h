#pragma once

#include <pthread.h>

// The priority a thread that feeds a sound device runs at when the process
// may raise it (root, or an rtprio limit): above every ordinary thread, so
// that a busy machine cannot hold it up, and below what a JACK server
// usually takes for its own.
constexpr int realTimePriority = 10;

// Moves thread to first-in-first-out real-time scheduling at
// realTimePriority. Returns false, and changes nothing, where the process
// may not; the caller says nothing then, as the thread simply keeps its
// ordinary priority.
bool raiseToRealTime(pthread_t thread);
