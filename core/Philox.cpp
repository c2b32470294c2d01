/*
 * Passes one counter and key through Random123's ten-round philox4x32_R, copying between
 * std::array and the library's structs.
 */
#include "Philox.h"

#include <Random123/philox.h>

namespace philox {

Counter block(const Counter &counter, const Key &key)
{
    const philox4x32_ctr_t c = {{counter[0], counter[1], counter[2], counter[3]}};
    const philox4x32_key_t k = {{key[0], key[1]}};
    const philox4x32_ctr_t out = philox4x32_R(10, c, k);
    return {out.v[0], out.v[1], out.v[2], out.v[3]};
}

} // namespace philox
