#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ruvo {

// Items 0 to count - 1 grouped by key(i), below keyCount: the items of key k,
// ascending, are items[offsets[k]] to items[offsets[k + 1]].
template <class Key>
void groupByKey(std::size_t count, std::size_t keyCount, Key key, std::vector<std::uint32_t>& offsets,
                std::vector<std::uint32_t>& items)
{
    offsets.assign(keyCount + 1, 0);
    for (std::size_t i = 0; i < count; ++i)
        ++offsets[key(i) + 1];
    for (std::size_t k = 0; k < keyCount; ++k)
        offsets[k + 1] += offsets[k];
    items.resize(count);
    std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
    for (std::size_t i = 0; i < count; ++i)
        items[fill[key(i)]++] = static_cast<std::uint32_t>(i);
}

} // namespace ruvo
