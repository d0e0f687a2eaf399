/*
 * Gives each newly constructed project value an id from newId().
 */
#include "model/records/project_data.h"

namespace ruvo {

ProjectData::ProjectData()
    : projectId(newId())
{
}

} // namespace ruvo
