// The sample check over any bytes: it reads only inside them and never
// fails on what it finds.
#include <cstddef>
#include <cstdint>

#include "audio/WaveCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WaveCheck::loadable(data, size);
    return 0;
}
