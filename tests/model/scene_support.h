#pragma once

#include "model/document.h"
#include "model/entity.h"
#include "model/performance_log.h"

#include <QSettings>
#include <QString>

#include <ostream>
#include <stdexcept>
#include <string>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace scene_test {

template <class F>
std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

struct LogSession {
    LogSession()
    {
        ruvo::PerformanceLog::instance().setEnabled(true);
        ruvo::PerformanceLog::instance().clear();
    }
    ~LogSession()
    {
        ruvo::PerformanceLog::instance().clear();
        ruvo::PerformanceLog::instance().setEnabled(false);
    }
    double counter(const char* name) const
    {
        return ruvo::PerformanceLog::instance().countersSnapshot().value(QString::fromLatin1(name), 0.0);
    }
};

// Sets performance/undoSteps for one test and removes it again.
struct UndoStepsSetting {
    explicit UndoStepsSetting(const QVariant& value)
    {
        QSettings(QStringLiteral("varno"), QStringLiteral("varno")).setValue("performance/undoSteps", value);
    }
    ~UndoStepsSetting() { QSettings(QStringLiteral("varno"), QStringLiteral("varno")).remove("performance/undoSteps"); }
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

    bool matches(const ruvo::Document& d) const
    {
        return data == d.data() && revision == d.revision() && undoIndex == d.undoIndex()
            && steps == d.steps().size() && modified == d.isModified();
    }
};

} // namespace scene_test
