// Radiance RGBE panoramas embedded in a project.
#include "tests/fuzz/fuzz_support.h"

#include "model/records/hdr_image.h"

// Decodes the input as a panorama and aborts when an accepted result breaks the expected shape or
// buffer size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = varno_fuzz::bytesOf(data, size);
    varno_fuzz::readOrRefuse([&] {
        const ruvo::HdrPanorama panorama = ruvo::decodeRgbePanorama(bytes);
        // The height is known to be positive before the casts to std::size_t; a 4 by 2 panorama
        // must hold 32 texel values.
        if (panorama.width != 2 * panorama.height || panorama.height < 1 || panorama.width > 2048
            || panorama.texels.size() != std::size_t(panorama.width) * std::size_t(panorama.height) * 4)
            std::abort();
    });
    return 0;
}
