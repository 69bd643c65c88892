#pragma once

// How notes become voices. Tracks: each sound of the song starts at most once
// a generation, cuts its own previous note, and 32 voices play through a
// master level and a limiter. Classic: every living cell on a sound asks for
// a voice in scan order, eight voices play the samples as recorded and add
// up unlimited, as the first handheld's mixer did.
enum class VoiceModel { Classic, Tracks };
