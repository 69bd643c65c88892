// The sample loader over any bytes: libsndfile reads them from memory, and
// whatever they hold ends in a sample or a reason, never a crash or a hang.
#include <cstddef>
#include <cstdint>

#include "audio/SampleFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)SampleFile::decode(data, size, 48000);
    return 0;
}
