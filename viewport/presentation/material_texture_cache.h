#pragma once

#include "model/records/render_settings.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace ruvo {

// One uploaded material texture: its GL name, its estimated GPU size with the
// mipmap chain, and the use count of its last request.
struct MaterialTextureEntry {
    unsigned int texture = 0;
    quint64 bytes = 0;
    quint64 lastUse = 0;
};

// The largest side a material map is uploaded at: colour maps get the large
// size at the highest preview quality or in a high-quality export.
int materialTextureMaxSide(const varno::render::Settings& settings, bool colourMap, bool exporting);

// Reference, colour or data use, and size: one texture per combination.
QString materialTextureKey(const QString& reference, bool colourMap, int maxSide);

// Half of the GPU budget, in bytes.
quint64 materialTextureBudget(const varno::render::Settings& settings);

// Width × height × 16 / 3: four bytes a texel and a third more for the mipmaps.
quint64 materialTextureBytes(int width, int height);

// Drops the least recently used unprotected entries while the cache is over
// its budget, handing each to `drop` (which deletes its texture) and taking
// its bytes off `total`; returns how many it dropped.
int evictMaterialTextureEntries(QHash<QString, MaterialTextureEntry>& cache, quint64& total, quint64 budget,
    const QSet<QString>& protectedKeys, const std::function<void(const MaterialTextureEntry&)>& drop);

} // namespace ruvo
