#include "drawings/cad_export/cad_names.h"

namespace ruvo {

bool isValidCadName(const QString& name)
{
    if (name.isEmpty() || name.size() > 255 || name != name.trimmed())
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || QStringView(u"<>/\\\":;?*|=").contains(c))
            return false;
    }
    return true;
}

} // namespace ruvo
