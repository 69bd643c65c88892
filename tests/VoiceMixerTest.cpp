#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/mix/VoiceMixer.h"

namespace {

// A sample whose left values are the given ones and whose right values are
// their negatives, so a swapped or shifted channel shows.
struct TestSample {
    explicit TestSample(const std::vector<int16_t>& left)
    {
        for (int16_t value : left) {
            frames.push_back(value);
            frames.push_back(static_cast<int16_t>(-value));
        }
    }
    TestSample(size_t count, int16_t value) : TestSample(std::vector<int16_t>(count, value)) {}

    SampleFrames view() const { return SampleFrames{frames.data(), static_cast<uint32_t>(frames.size() / 2)}; }

    std::vector<int16_t> frames;
};

// The left channel of total frames mixed in buffers of the given sizes, the
// last size repeated, onto a stream that already holds already; the right
// channel must mirror it wherever neither saturates.
std::vector<int> mixLeft(VoiceMixer& mixer, size_t total, const std::vector<uint32_t>& sizes,
                         const std::vector<int16_t>& already = {})
{
    std::vector<int16_t> stream(2 * total, 0);
    for (size_t f = 0; f < already.size() && f < total; ++f) {
        stream[2 * f] = already[f];
        stream[2 * f + 1] = static_cast<int16_t>(std::min(32767, -already[f]));
    }
    size_t done = 0;
    for (size_t i = 0; done < total; ++i) {
        const size_t wanted = sizes[std::min(i, sizes.size() - 1)];
        const auto size = static_cast<uint32_t>(std::min(wanted, total - done));
        mixer.mix(stream.data() + 2 * done, size);
        done += size;
    }
    std::vector<int> left;
    for (size_t f = 0; f < total; ++f) {
        left.push_back(stream[2 * f]);
        if (std::abs(left.back()) < 32767) {
            EXPECT_EQ(stream[2 * f + 1], -left.back()) << f;
        }
    }
    return left;
}

// A three-frame click lands on exactly the frame it was queued for, whatever
// the buffer it falls into and wherever in it: at every offset of the first
// three 512-frame buffers, with buffers of 512, of 1, and of uneven sizes.
TEST(VoiceMixer, StartsAtTheExactFrameWithinAndAcrossBuffers)
{
    const TestSample click({1000, 2000, 3000});
    const std::vector<std::vector<uint32_t>> chunkings = {{512}, {1}, {300, 37, 700, 5}};
    for (const std::vector<uint32_t>& sizes : chunkings) {
        for (uint64_t start = 0; start < 3 * 512; ++start) {
            SCOPED_TRACE(testing::Message() << "start " << start << ", first buffer " << sizes[0]);
            VoiceMixer mixer;
            mixer.queue(click.view(), start);
            const std::vector<int> left = mixLeft(mixer, 4 * 512, sizes);
            std::vector<int> expected(4 * 512, 0);
            for (size_t i = 0; i < 3; ++i)
                expected[start + i] = 1000 * static_cast<int>(i + 1);
            ASSERT_EQ(left, expected);
            ASSERT_EQ(mixer.position(), 4u * 512);
        }
    }
}

// Eight voices: a request takes a free one at its frame or is refused, and
// a voice that ends mid-buffer is free from that frame on. Seven long
// samples and one of 100 frames start at 0; at frame 99 nothing is free,
// at frame 100 the short one's voice is.
TEST(VoiceMixer, RequestTakesAFreeVoiceAtItsFrameOrIsRefused)
{
    const TestSample longOne(1000, 1);
    const TestSample shortOne(100, 1);
    const TestSample early(50, 100);
    const TestSample onTime(50, 1000);
    VoiceMixer mixer;
    for (int v = 0; v < 7; ++v)
        mixer.queue(longOne.view(), 0);
    mixer.queue(shortOne.view(), 0);
    mixer.queue(TestSample(1000, 5000).view(), 0);  // the ninth at frame 0: refused
    mixer.queue(early.view(), 99);
    mixer.queue(onTime.view(), 100);
    mixer.queue(onTime.view(), 100);  // only one voice is free

    const std::vector<int> left = mixLeft(mixer, 512, {512});
    EXPECT_EQ(left[0], 8);
    EXPECT_EQ(left[99], 8);
    EXPECT_EQ(left[100], 7 + 1000);
    EXPECT_EQ(left[149], 7 + 1000);
    EXPECT_EQ(left[150], 7);
    EXPECT_EQ(mixer.voicesEnd(), 1000u);
}

// Whatever number of requests one frame gets, the first eight in queued
// order play; more than eight never queue up.
TEST(VoiceMixer, AFrameServesItsFirstEightRequestsInOrder)
{
    std::vector<TestSample> samples;
    for (int k = 0; k < 20; ++k)
        samples.emplace_back(10, static_cast<int16_t>(1 << (k % 12)));
    VoiceMixer mixer;
    for (const TestSample& sample : samples)
        mixer.queue(sample.view(), 7);
    const std::vector<int> left = mixLeft(mixer, 20, {20});
    EXPECT_EQ(left[7], 0xFF);  // 1 + 2 + ... + 128
    EXPECT_EQ(left[6], 0);
}

// Voices add onto what the stream already holds and saturate at 16 bits
// once, after the whole sum: a loud pair taken back by a third is not
// clipped on the way.
TEST(VoiceMixer, SumSaturatesOnceAtSixteenBits)
{
    struct Case {
        std::vector<int16_t> voices;
        int16_t already;
        int expected;
    };
    const Case cases[] = {
        {{20000, 20000}, 0, 32767},
        {{-20000, -20000}, 0, -32768},
        {{30000, 30000, -30000}, 0, 30000},
        {{10000}, 12000, 22000},
        {{30000}, 12000, 32767},
        {{-5}, -32768, -32768},
        {{}, 1234, 1234},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.voices.size() << " voices over " << test.already);
        std::vector<TestSample> samples;
        for (int16_t value : test.voices)
            samples.emplace_back(1, value);
        VoiceMixer mixer;
        for (const TestSample& sample : samples)
            mixer.queue(sample.view(), 0);
        EXPECT_EQ(mixLeft(mixer, 1, {1}, {test.already})[0], test.expected);
    }
}

// A kick longer than the interval still rings when the next one starts:
// both play, added, on their own voices.
TEST(VoiceMixer, SoundLongerThanTheIntervalOverlapsTheNext)
{
    std::vector<int16_t> ramp;
    for (int i = 0; i < 6000; ++i)
        ramp.push_back(static_cast<int16_t>(i % 3000));
    const TestSample kick(ramp);
    VoiceMixer mixer;
    mixer.queue(kick.view(), 0);
    mixer.queue(kick.view(), 4410);
    const std::vector<int> left = mixLeft(mixer, 12000, {512});
    for (size_t f = 0; f < 12000; ++f) {
        const int first = f < 6000 ? ramp[f] : 0;
        const int second = f >= 4410 && f < 10410 ? ramp[f - 4410] : 0;
        ASSERT_EQ(left[f], first + second) << f;
    }
    EXPECT_EQ(mixer.voicesEnd(), 12000u);
}

// A request queued for a frame already mixed is never dropped: it plays
// whole from the start of the next buffer, late requests in stamped order.
TEST(VoiceMixer, LateRequestPlaysAtOnce)
{
    VoiceMixer mixer;
    mixLeft(mixer, 512, {512});
    const TestSample second(std::vector<int16_t>{7, 8});
    const TestSample first({1, 2, 3});
    mixer.queue(second.view(), 300);
    mixer.queue(first.view(), 100);
    const std::vector<int> left = mixLeft(mixer, 8, {8});
    EXPECT_EQ(left, (std::vector<int>{8, 10, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(mixer.position(), 520u);
}

}  // namespace
