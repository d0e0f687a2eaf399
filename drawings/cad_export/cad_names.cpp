/*
 * Checks CAD symbol names and replaces the ones that cannot be used. The mapping fills one result
 * in three passes: reserved names, then valid names whose case-folded form is still free, then
 * generated names for the rest. The set of case-folded names is shared by the passes, so their
 * order decides who keeps a spelling.
 */
#include "drawings/cad_export/cad_names.h"

#include "model/records/drawing_document.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>

namespace ruvo {
namespace {

bool forbidden(QChar c)
{
    return c.unicode() < 0x20 || QStringView(u"<>/\\\":;?*|=").contains(c);
}

} // namespace

bool isValidCadName(const QString& name)
{
    if (name.isEmpty() || name.size() > 255 || name != name.trimmed())
        return false;
    return std::none_of(name.cbegin(), name.cend(), forbidden);
}

QMap<QString, QString> mapCadNames(DrawingDocument& drawing, const QSet<QString>& names,
                                   const QSet<QString>& reserved, const QString& kind)
{
    QSet<QString> taken;
    for (const QString& name : reserved)
        taken.insert(name.toCaseFolded());
    QStringList sorted(names.cbegin(), names.cend());
    // A hash set has no fixed order; sorting makes the same input give the same mapping and
    // warnings.
    std::sort(sorted.begin(), sorted.end());

    QMap<QString, QString> map;
    for (const QString& name : sorted) {
        if (reserved.contains(name))
            map.insert(name, name);
    }
    for (const QString& name : sorted) {
        if (map.contains(name) || !isValidCadName(name))
            continue;
        const QString folded = name.toCaseFolded();
        if (taken.contains(folded))
            continue;
        map.insert(name, name);
        taken.insert(folded);
    }
    for (const QString& name : sorted) {
        if (map.contains(name))
            continue;
        QString base = name.trimmed();
        for (QChar& c : base) {
            if (forbidden(c))
                c = u'_';
        }
        if (base.isEmpty())
            base = QStringLiteral("Unnamed");
        // 220 units plus "_" and 12 hex digits make 233, which leaves 22 of the 255 for a numbered
        // suffix.
        base.truncate(220);
        // The hash is of the original name: "a:b" and "a?b" both clean to "a_b" but get different
        // tags.
        const QString tag = QString::fromLatin1(
            QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
        QString candidate = base + u'_' + tag;
        for (int n = 1; taken.contains(candidate.toCaseFolded()); ++n)
            candidate = base + u'_' + tag + u'_' + QString::number(n);
        map.insert(name, candidate);
        taken.insert(candidate.toCaseFolded());
        drawing.warnings.append(QStringLiteral("CAD ") + kind + QStringLiteral(" mapped: ") + name
                                + QStringLiteral(" -> ") + candidate);
    }
    return map;
}

} // namespace ruvo
