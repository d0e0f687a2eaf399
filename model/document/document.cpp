#include "model/document/document.h"

#include "model/document/components.h"
#include "model/records/entity_compare.h"
#include "model/records/groups.h"
#include "model/document/project_validation.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "platform/file_stamp.h"

#include <QHash>
#include <QSet>
#include <QSettings>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace ruvo {
namespace {

// Keeps a door's hinge axis in proportion when its panel is resized. An axis
// whose size did not change is left alone, so an untouched door never drifts
// by rounding on later commits.
void rescaleDoorHinge(Entity& entity, const Entity& old)
{
    if (!entity.doorHinge || !old.doorHinge || entity.kind != EntityKind::Rectangle
        || old.kind != EntityKind::Rectangle || !(old.height > 1e-7))
        return;
    DoorHingeMetadata& hinge = *entity.doorHinge;
    auto scale = [](double value, double now, double before) {
        return now == before ? value : value * now / before;
    };
    for (Vec3* point : {&hinge.pivot, &hinge.axisEnd}) {
        point->x = scale(point->x, entity.width, old.width);
        point->y = scale(point->y, entity.depth, old.depth);
        point->z = scale(point->z, entity.height, old.height);
    }
}

int readUndoStepLimit()
{
    QSettings settings(QStringLiteral("varno"), QStringLiteral("varno"));
    bool ok = false;
    const int value = settings.value(QStringLiteral("performance/undoSteps"), 100).toInt(&ok);
    if (!ok)
        return 10;
    return std::clamp(value, 10, 1000);
}

// The limit as last read, and the settings file's stamp before that read. A
// settings read costs about as much as the commit of a one-object edit; the
// stamp tells, for the price of one look at the file, whether anything could
// have changed since.
struct UndoStepLimitRead {
    std::mutex mutex;
    QString file;
    std::optional<FileStamp> stamp;
    int limit = 0;
};

UndoStepLimitRead& undoStepLimitRead()
{
    static UndoStepLimitRead read;
    return read;
}

// A copy of the project but for its entity list, which stays in place.
ProjectData allButObjects(ProjectData& project)
{
    std::vector<Entity> objects = std::move(project.objects);
    project.objects.clear();
    try {
        ProjectData rest = project;
        project.objects = std::move(objects);
        return rest;
    } catch (...) {
        project.objects = std::move(objects);
        throw;
    }
}

} // namespace

int undoStepLimit()
{
    UndoStepLimitRead& read = undoStepLimitRead();
    std::lock_guard lock(read.mutex);
    if (read.file.isEmpty())
        read.file = QSettings(QStringLiteral("varno"), QStringLiteral("varno")).fileName();
    // Taken first: a change made during the read then shows at the next call.
    const std::optional<FileStamp> stamp = fileStamp(read.file);
    if (read.limit == 0 || stamp != read.stamp) {
        read.limit = readUndoStepLimit();
        read.stamp = stamp;
    }
    return read.limit;
}

void refreshUndoStepLimit()
{
    UndoStepLimitRead& read = undoStepLimitRead();
    std::lock_guard lock(read.mutex);
    read.limit = 0;
}

Document::Document()
{
    markSaved();
}

const Entity* Document::find(const QString& id) const
{
    return findIndexed(id);
}

const Entity* Document::findIndexed(const QString& id) const
{
    const std::vector<Entity>& objects = current_.objects;
    if (!positionsValid_) {
        positions_.clear();
        positions_.reserve(static_cast<qsizetype>(objects.size()));
        // From the back, so that of repeated ids the first stays.
        for (std::size_t i = objects.size(); i-- > 0;)
            positions_.insert(objects[i].id, i);
        positionsValid_ = true;
    }
    const auto found = positions_.constFind(id);
    return found == positions_.cend() ? nullptr : &objects[*found];
}

// As isEffectivelyLocked: a missing parent or a cycle counts as locked.
bool Document::lockedUpTheChain(const QString& id) const
{
    const Entity* current = findIndexed(id);
    QSet<QString> visited;
    while (current) {
        if (visited.contains(current->id))
            return true;
        visited.insert(current->id);
        if (current->locked)
            return true;
        if (current->parentId.isEmpty())
            return false;
        current = findIndexed(current->parentId);
    }
    return true;
}

void Document::notify()
{
    if (notifying_)
        return;
    notifying_ = true;
    const auto pass = listeners_;
    try {
        for (const auto& [owner, callback] : pass)
            if (listeners_.count(owner))
                callback();
    } catch (...) {
        notifying_ = false;
        throw;
    }
    notifying_ = false;
}

void Document::setListener(const void* owner, std::function<void()> callback)
{
    listeners_[owner] = std::move(callback);
}

void Document::commit(const QString& label, const std::function<void(ProjectData&)>& edit)
{
    notify();
    ScopedTimer timer("document_transaction");
    ProjectData next = current_;
    edit(next);
    finishCommit(label, std::move(next));
}

void Document::finishCommit(const QString& label, ProjectData&& next)
{
    synchronizeComponents(next, current_);

    const QHash<QString, const Entity*> before = indexById(current_.objects);
    std::vector<std::size_t> quiet;
    for (std::size_t i = 0; i < next.objects.size(); ++i) {
        Entity& entity = next.objects[i];
        const Entity* old = before.value(entity.id, nullptr);
        // An equal entity keeps its revision and its hinge as it is.
        if (!old || entity == *old)
            continue;
        rescaleDoorHinge(entity, *old);
        const bool unchanged = entityUnchanged(entity, *old, true);
        entity.revision = old->revision + (unchanged ? 0 : 1);
        if (unchanged)
            quiet.push_back(i);
    }

    {
        ScopedTimer validation("commit_validation");
        validateProjectChange(next, current_);
    }
    recordStep(label, std::move(next), quiet);
}

static bool plainlyDifferent(const Entity& a, const Entity& b)
{
    return a.revision != b.revision || a.id != b.id;
}

// The first position at which two lists of one length hold another id or
// revision; their length when there is none.
static std::size_t firstPlainDifference(const std::vector<Entity>& a, const std::vector<Entity>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (plainlyDifferent(a[i], b[i]))
            return i;
    return a.size();
}

// Projects whose entity lists differ in length, or in an id or a revision at
// some position, are unequal; this settles the usual commit without copying
// the two projects for the full comparison.
static bool plainlyDifferent(const ProjectData& a, const ProjectData& b)
{
    return a.objects.size() != b.objects.size() || firstPlainDifference(a.objects, b.objects) < a.objects.size();
}

void Document::recordStep(const QString& label, ProjectData&& next, const std::vector<std::size_t>& quiet)
{
    if (!plainlyDifferent(next, current_) && next == current_)
        return;
    // Everything that can fail (the copy, the allocation) happens before the
    // history or the current project change.
    if (steps_.size() == steps_.capacity())
        steps_.reserve(std::max<std::size_t>(16, 2 * steps_.capacity()));
    UndoStep step;
    step.label = label;
    step.sameOrder = next.objects.size() == current_.objects.size();
    for (std::size_t i = 0; step.sameOrder && i < next.objects.size(); ++i) {
        const Entity& now = next.objects[i];
        const Entity& was = current_.objects[i];
        if (now.id.constData() != was.id.constData() && now.id != was.id)
            step.sameOrder = false;
        else if (now.revision != was.revision)
            step.changed.push_back(i);
    }
    if (!step.sameOrder) {
        step.changed.clear();
        step.before = std::move(current_);
        positionsValid_ = false;
    } else {
        step.partial = true;
        std::merge(step.changed.begin(), step.changed.end(), quiet.begin(), quiet.end(),
                   std::back_inserter(step.positions));
        step.entities.reserve(step.positions.size());
        for (const std::size_t i : step.positions)
            step.entities.push_back(std::move(current_.objects[i]));
        // The rest of the old list goes; the step keeps what changed.
        std::vector<Entity> rest = std::move(current_.objects);
        current_.objects.clear();
        step.before = std::move(current_);
    }
    current_ = std::move(next);
    pushStep(std::move(step));
}

void Document::pushStep(UndoStep&& step)
{
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(undoIndex_), steps_.end());
    steps_.push_back(std::move(step));
    const std::size_t limit = static_cast<std::size_t>(undoStepLimit());
    if (steps_.size() > limit)
        steps_.erase(steps_.begin(), steps_.end() - static_cast<std::ptrdiff_t>(limit));
    undoIndex_ = steps_.size();
    lastStep_ = undoIndex_ - 1;
    ++revision_;
}

void Document::swapSides(UndoStep& step)
{
    if (!step.partial) {
        std::swap(current_, step.before);
        positionsValid_ = false;
        return;
    }
    for (std::size_t k = 0; k < step.positions.size(); ++k)
        std::swap(current_.objects[step.positions[k]], step.entities[k]);
    // Everything but the entity list trades places.
    std::swap(current_.objects, step.before.objects);
    std::swap(current_, step.before);
}

void Document::transact(const QString& label, const std::function<void(std::vector<Entity>&)>& edit)
{
    commit(label, [&edit](ProjectData& project) { edit(project.objects); });
}

void Document::add(Entity entity)
{
    transact(QStringLiteral("Create"), [&entity](std::vector<Entity>& entities) { entities.push_back(entity); });
}

void Document::edit(const QString& id, const std::function<void(Entity&)>& change, const QString& label)
{
    notify();
    ScopedTimer timer("document_transaction");
    const Entity* found = findIndexed(id);
    if (!found)
        throw std::runtime_error("Select an object first");
    if (lockedUpTheChain(id))
        throw std::runtime_error("Object or parent group is locked");
    const std::size_t at = static_cast<std::size_t>(found - current_.objects.data());
    const Entity& old = *found;
    Entity entity = old;
    change(entity);

    // An edit that keeps the entity's place in the hierarchy, outside any
    // component, changes nothing else: it is checked and kept on its own.
    // Anything else takes the whole commit.
    const bool inPlace = current_.definitions.empty() && entity.componentId.isEmpty() && entity.id == old.id
        && entity.parentId == old.parentId && entity.kind == old.kind && entity.memberId == old.memberId;
    if (!inPlace) {
        ProjectData next = current_;
        next.objects[at] = std::move(entity);
        finishCommit(label, std::move(next));
        return;
    }

    if (!(entity == old)) {
        rescaleDoorHinge(entity, old);
        entity.revision = old.revision + (entityUnchanged(entity, old, true) ? 0 : 1);
    }
    {
        ScopedTimer validation("commit_validation");
        validateEntityChange(current_, entity, old);
    }
    // With its old revision the entity is unchanged, and so is the project:
    // as in a commit, nothing is recorded (a bare revision edit, or a colour
    // that differs only beyond what the saved form keeps).
    if (entity.revision == old.revision)
        return;

    if (steps_.size() == steps_.capacity())
        steps_.reserve(std::max<std::size_t>(16, 2 * steps_.capacity()));
    UndoStep step;
    step.label = label;
    step.sameOrder = true;
    step.changed.push_back(at);
    step.partial = true;
    step.positions.push_back(at);
    step.entities.reserve(1);
    step.before = allButObjects(current_);
    step.entities.push_back(std::move(current_.objects[at]));
    current_.objects[at] = std::move(entity);
    pushStep(std::move(step));
}

QString Document::duplicate(const QString& id)
{
    QList<QString> copies;
    transact(QStringLiteral("Duplicate"),
             [&](std::vector<Entity>& entities) { copies = duplicateEntities(entities, {id}); });
    return copies.value(0);
}

void Document::erase(const QString& id)
{
    transact(QStringLiteral("Erase"), [&](std::vector<Entity>& entities) { eraseEntities(entities, {id}); });
}

void Document::undo()
{
    notify();
    if (undoIndex_ == 0)
        return;
    swapSides(steps_[undoIndex_ - 1]);
    --undoIndex_;
    lastStep_ = undoIndex_;
    ++revision_;
}

void Document::redo()
{
    notify();
    if (undoIndex_ >= steps_.size())
        return;
    swapSides(steps_[undoIndex_]);
    ++undoIndex_;
    lastStep_ = undoIndex_ - 1;
    ++revision_;
}

void Document::reset(ProjectData project)
{
    notify();
    validateProjectData(project);
    current_ = std::move(project);
    positionsValid_ = false;
    steps_.clear();
    undoIndex_ = 0;
    lastStep_ = static_cast<std::size_t>(-1);
    ++revision_;
    markSaved();
}

void Document::reset(std::vector<Entity> entities)
{
    ProjectData project;
    project.objects = std::move(entities);
    reset(std::move(project));
}

void Document::markSaved()
{
    notify();
    saved_ = current_;
    savedRevision_ = revision_;
    modifiedRevision_ = static_cast<std::size_t>(-1);
}

bool Document::plainlyDifferentFromSaved() const
{
    const std::vector<Entity>& now = current_.objects;
    const std::vector<Entity>& saved = saved_.objects;
    if (now.size() != saved.size())
        return true;
    // The entity that differed at the last answer usually still does: edits
    // follow one another on the same objects.
    if (modifiedWitness_ < now.size() && plainlyDifferent(now[modifiedWitness_], saved[modifiedWitness_]))
        return true;
    const std::size_t first = firstPlainDifference(now, saved);
    if (first == now.size())
        return false;
    modifiedWitness_ = first;
    return true;
}

bool Document::isModified() const
{
    // Every change of the project raises the revision, so one answer holds until the next.
    if (revision_ == savedRevision_)
        return false;
    if (modifiedRevision_ != revision_) {
        modified_ = plainlyDifferentFromSaved() || !(current_ == saved_);
        modifiedRevision_ = revision_;
    }
    return modified_;
}

} // namespace ruvo
