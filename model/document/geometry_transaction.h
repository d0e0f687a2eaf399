#pragma once

#include "model/records/entity.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace ruvo {

class Document;

// One live edit: previews are computed from the snapshot taken at begin and
// validated against it, and the last valid preview is committed once.
class GeometryTransaction {
public:
    void begin(const Document& document);
    void preview(const std::function<void(std::vector<Entity>&)>& edit);
    void commit(Document& document, const QString& label);
    void cancel();

    std::vector<Entity> baseEntities;
    std::vector<Entity> previewEntities;
    std::uint64_t documentRevision = 0;
    bool active = false;
    bool previewValid = false;
};

} // namespace ruvo
