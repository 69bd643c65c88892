/*
 * Keeps start requests sorted by frame and adds up to eight playing samples into a stereo stream.
 * Notes enter through play, which looks up their samples and passes them to queue; mix then cuts
 * each buffer at the frames where requests fall due, giving them voices between the cuts. The
 * running count of mixed frames decides what is due, so buffers must be mixed in stream order.
 */
#include "engine/mix/VoiceMixer.h"

#include <algorithm>

void VoiceMixer::play(NoteBatch notes)
{
    for (const NoteEvent& note : notes) {
        const SampleFrames none;
        const SampleFrames& sample = note.sound < samples.size() ? samples[note.sound] : none;
        if (!queue(sample, note.frame))
            return;
    }
}

bool VoiceMixer::queue(SampleFrames sample, uint64_t start)
{
    // Counts as accepted, because play drops the rest of its batch at the first false.
    if (sample.frames == nullptr || sample.count == 0)
        return true;
    if (pending.size() == pendingLimit)
        return false;
    // The upper bound lies behind requests of the same frame, which keeps them in queued order. As
    // the list is sorted, an equal start eight places back means the frame is full.
    const auto at = std::upper_bound(pending.begin(), pending.end(), start,
                                     [](uint64_t frame, const Request& request) { return frame < request.start; });
    // Only eight requests of one frame can ever find a voice, so a busy grid
    // queues at most that many per generation, however many cells trigger.
    if (at - pending.begin() >= voiceCount && (at - voiceCount)->start == start)
        return false;
    pending.insert(at, Request{sample, start});
    return true;
}

void VoiceMixer::mix(int16_t* stream, uint32_t frames)
{
    size_t next = 0;
    uint32_t done = 0;
    while (done < frames) {
        while (next < pending.size() && pending[next].start <= mixed + done)
            start(pending[next++].sample);
        // The voices play on undisturbed up to the next request's frame, so
        // one that ends before it has freed its voice by then.
        uint32_t until = frames;
        // With mixed at 1000 and 512 frames asked, a request for 1100 splits the buffer into 100
        // and 412 frames.
        if (next < pending.size() && pending[next].start < mixed + frames)
            until = static_cast<uint32_t>(pending[next].start - mixed);
        addVoices(stream + 2 * size_t{done}, until - done);
        done = until;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(next));
    mixed += frames;
}

uint64_t VoiceMixer::voicesEnd() const
{
    uint32_t longest = 0;
    for (const Voice& voice : voices)
        longest = std::max(longest, voice.left);
    return mixed + longest;
}

// With no voice free the request is lost, as mix has already moved past it.
void VoiceMixer::start(const SampleFrames& sample)
{
    for (Voice& voice : voices) {
        if (voice.left == 0) {
            voice.next = sample.frames;
            voice.left = sample.count;
            return;
        }
    }
}

void VoiceMixer::addVoices(int16_t* stream, uint32_t frames)
{
    uint32_t length[voiceCount];
    bool any = false;
    for (int v = 0; v < voiceCount; ++v) {
        length[v] = std::min(voices[v].left, frames);
        any = any || length[v] > 0;
    }
    if (!any)
        return;
    for (uint32_t i = 0; i < 2 * frames; ++i) {
        // Nine 16-bit values stay far inside 32 bits, so only the final sum needs clamping.
        int32_t sum = stream[i];
        for (int v = 0; v < voiceCount; ++v)
            if (i < 2 * length[v])
                sum += voices[v].next[i];
        stream[i] = static_cast<int16_t>(std::clamp(sum, int32_t{INT16_MIN}, int32_t{INT16_MAX}));
    }
    for (int v = 0; v < voiceCount; ++v) {
        voices[v].next += 2 * size_t{length[v]};
        voices[v].left -= length[v];
    }
}
