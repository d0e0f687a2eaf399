#pragma once

#include <QString>

#include <vector>

// The height patterns of the packaged detail textures ("DetailWood",
// "DetailWeave", ...): one repeat of each, `size` texels a side, seamless
// when tiled, grey from 0 in a hollow to 255 on a crest, as 8-bit BGRA. A
// name without a pattern gives an even mid grey.
std::vector<unsigned char> DetailPatternBgra(const QString& name, int size);
