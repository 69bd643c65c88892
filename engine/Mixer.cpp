/*
 * Picks the mixer for a voice model; the classic one takes no master level.
 */
#include "engine/Mixer.h"

#include "engine/TrackMixer.h"
#include "engine/VoiceMixer.h"

std::unique_ptr<Mixer> Mixer::make(VoiceModel model, int masterDb)
{
    if (model == VoiceModel::Classic)
        return std::make_unique<VoiceMixer>();
    return std::make_unique<TrackMixer>(masterDb);
}
