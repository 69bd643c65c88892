/*
 * Builds the mixer for a voice model, owned by the caller.
 */
#include "engine/mix/Mixer.h"

#include "engine/mix/TrackMixer.h"
#include "engine/mix/VoiceMixer.h"

std::unique_ptr<Mixer> Mixer::make(VoiceModel model, int masterDb, uint32_t rate)
{
    if (model == VoiceModel::Classic)
        return std::make_unique<VoiceMixer>();
    // Any other model lands here; a masterDb of 30 is clamped to 24.
    return std::make_unique<TrackMixer>(rate, masterDb);
}
