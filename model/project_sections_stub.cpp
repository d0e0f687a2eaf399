#include "model/model_dimension.h"
#include "model/entity.h"

#include <optional>
#include <vector>

namespace ruvo {

// Stands in until the dimension measurement lands.
std::optional<double> measureDimension(const std::vector<Entity>&, const ModelDimension&)
{
    return std::nullopt;
}

} // namespace ruvo
