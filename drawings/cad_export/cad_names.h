#pragma once

#include <QMap>
#include <QSet>
#include <QString>

namespace ruvo {

struct DrawingDocument;

// 1 to 255 UTF-16 code units, no surrounding white space, no control
// characters and none of < > / \ " : ; ? * | =. Case-sensitive.
bool isValidCadName(const QString& name);

// Maps every name to a valid CAD name, unique regardless of letter case;
// reserved names keep theirs, and of two names that differ only by case the
// one that sorts first does. Each changed name adds the warning
// "CAD <kind> mapped: <name> -> <new name>" to the drawing.
QMap<QString, QString> mapCadNames(DrawingDocument& drawing, const QSet<QString>& names,
                                   const QSet<QString>& reserved, const QString& kind);

} // namespace ruvo
