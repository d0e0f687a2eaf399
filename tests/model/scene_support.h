/*
 * Supplies tests with ready-made entities, a snapshot of a document, a temporary undo setting and
 * readable QString output in failures. The entity builders return plain values for a test to
 * adjust, and the snapshot is taken before an operation and matched after it.
 */
#pragma once

#include "model/document/document.h"
#include "model/records/entity.h"
#include "records_support.h"

#include <QSettings>
#include <QString>

#include <ostream>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in QString's own
// namespace, which these macros open if Qt was built with one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace scene_test {

using records_test::errorOf;
using records_test::LogSession;

// Sets performance/undoSteps for one test and removes it again.
struct UndoStepsSetting {
    explicit UndoStepsSetting(const QVariant& value)
    {
        QSettings(QStringLiteral("varno"), QStringLiteral("varno")).setValue("performance/undoSteps", value);
        ruvo::refreshUndoStepLimit();
    }
    // Also runs when a failed ASSERT leaves the test early. The refresh comes after the removal so
    // that it no longer sees the key.
    ~UndoStepsSetting()
    {
        QSettings(QStringLiteral("varno"), QStringLiteral("varno")).remove("performance/undoSteps");
        ruvo::refreshUndoStepLimit();
    }
};

inline ruvo::Entity entity(const QString& id, ruvo::EntityKind kind = ruvo::EntityKind::Rectangle,
                           const QString& parent = {})
{
    ruvo::Entity e(kind);
    e.id = id;
    e.parentId = parent;
    if (kind == ruvo::EntityKind::Group)
        e.name = QStringLiteral("Group");
    return e;
}

// A 600 x 400 rectangle extruded into a box.
inline ruvo::Entity box(const QString& id, const QString& parent = {}, double height = 100.0)
{
    // Width and depth are left at the entity's defaults.
    ruvo::Entity e = entity(id, ruvo::EntityKind::Rectangle, parent);
    e.height = height;
    return e;
}

// Everything a failed operation must leave as it was.
struct DocumentState {
    explicit DocumentState(const ruvo::Document& d)
        : data(d.data()), revision(d.revision()), undoIndex(d.undoIndex()), steps(d.steps().size()),
          modified(d.isModified())
    {
    }
    ruvo::ProjectData data;
    std::size_t revision;
    std::size_t undoIndex;
    std::size_t steps;
    bool modified;

    // Undo steps are compared by number, not by content.
    bool matches(const ruvo::Document& d) const
    {
        return data == d.data() && revision == d.revision() && undoIndex == d.undoIndex()
            && steps == d.steps().size() && modified == d.isModified();
    }
};

} // namespace scene_test
