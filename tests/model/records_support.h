/*
 * Helpers shared by the records tests: a scope guard around the process-wide performance log, and
 * builders that fill in only the fields a test names and leave the rest at their defaults.
 */
#pragma once

#include "tests/support/error_text.h"

#include "model/records/entity.h"
#include "model/records/performance_log.h"

#include <QString>

#include <stdexcept>
#include <string>

namespace records_test {

using varno_test::errorOf;

// Enables the process-wide log for one test and switches it off again.
struct LogSession {
    LogSession()
    {
        ruvo::PerformanceLog::instance().setEnabled(true);
        ruvo::PerformanceLog::instance().clear();
    }
    // Clears as well as disables, so no later test finds these entries.
    ~LogSession()
    {
        ruvo::PerformanceLog::instance().clear();
        ruvo::PerformanceLog::instance().setEnabled(false);
    }
    // A counter that was never added to reads as 0.
    double counter(const char* name) const
    {
        return ruvo::PerformanceLog::instance().countersSnapshot().value(QString::fromLatin1(name), 0.0);
    }
};

inline ruvo::Entity rectangle(const char* id, double x = 0.0)
{
    ruvo::Entity e(ruvo::EntityKind::Rectangle);
    e.id = QString::fromLatin1(id);
    e.position = {x, 0.0, 0.0};
    return e;
}

// With the default empty parent the group stands at the top level.
inline ruvo::Entity group(const char* id, const char* parent = "")
{
    ruvo::Entity e(ruvo::EntityKind::Group);
    e.id = QString::fromLatin1(id);
    e.name = QStringLiteral("Group");
    e.parentId = QString::fromLatin1(parent);
    return e;
}

} // namespace records_test
