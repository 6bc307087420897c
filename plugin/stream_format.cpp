#include "stream_format.h"

#if defined(_WIN32)
#include <windows.h> // the wave format record
#endif

namespace sorvanta {

StreamFormat ReadStreamFormat(const struct tWAVEFORMATEX* format) noexcept
{
    return StreamFormat{format->nSamplesPerSec, format->nChannels};
}

} // namespace sorvanta
