/*
 * Checks exact shapes for validity and remembers those that passed, so the costly analyser is
 * skipped for geometry already proven. validateExactShape walks through compounds, and
 * validateSingleShape turns each remaining piece into proof bytes without its rigid placement,
 * looks them up and runs the analyser on a miss. Faces go through the same cache, so a changed
 * solid can reuse its unchanged faces. Failures are not stored. One mutex guards the process-wide
 * cache per call, so two threads may check the same shape at once, which costs time but gives the
 * same entry.
 */
#include "geometry/exact/exact_validation.h"

#include "occt_checks/ruvo_indexed_analyzer.h"
#include "geometry/exact/proof_bytes.h"
#include "model/records/performance_log.h"
#include "model/records/scoped_timer.h"

#include <QCache>
#include <QCryptographicHash>

#include <TopAbs_ShapeEnum.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Iterator.hxx>

#include <algorithm>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace ruvo {
namespace {

// Budgets are in KiB: 65536 is 64 MiB, and the upper limit is 16 GiB.
constexpr std::int64_t kDefaultBudgetKiB = 65536;
constexpr std::int64_t kMaxBudgetKiB = 16777216;
// This limit is a number of keys, since each built key goes in with QCache's default cost of 1.
constexpr qsizetype kMaxBuiltKeys = 65536;
constexpr qsizetype kMaxBuiltKeyBytes = 4096;

void countUp(const char* name)
{
    PerformanceLog::instance().add(QString::fromUtf8(name), 1.0);
}

class ExactValidationCache {
public:
    static ExactValidationCache& instance()
    {
        static ExactValidationCache cache;
        return cache;
    }

    bool lookup(const QByteArray& bytes, const QByteArray& digest)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // object() also moves the entry to the most-recent end.
        if (const Stored* stored = entries_.object(digest); stored && stored->bytes == bytes) {
            ++hits_;
            return true;
        }
        ++misses_;
        return false;
    }

    void insert(const QByteArray& bytes, const QByteArray& digest)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An entry already present is not stored again, but looking it up has made it the most
        // recently used.
        if (const Stored* stored = entries_.object(digest); stored && stored->bytes == bytes)
            return;
        // Size plus 128 bytes, rounded up to whole KiB: 896 bytes cost 1 and 897 cost 2. The cost
        // is at least 1, so a zero budget refuses all entries.
        const std::uint64_t cost = (static_cast<std::uint64_t>(bytes.size()) + 1151u) >> 10;
        if (static_cast<std::int64_t>(cost) > budgetKiB_) {
            ++skippedOversize_;
            return;
        }
        // An entry with the same digest but other bytes is removed before counting, so replacing
        // it is not taken for an eviction.
        entries_.remove(digest);
        const qsizetype before = entries_.size();
        // QCache trims least-recently-used entries to budget - cost before inserting.
        entries_.insert(digest, new Stored(bytes, payloadBytes_), static_cast<qsizetype>(cost));
        // Entries expected after the insert minus those present: 10 before and 8 after means 3
        // were evicted.
        const qsizetype removed = before + 1 - entries_.size();
        if (removed > 0)
            evictions_ += static_cast<std::uint64_t>(removed);
    }

    bool lookupBuilt(const QByteArray& key)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A zero budget switches this cache off too. These lookups leave the hit and miss counters
        // alone.
        return budgetKiB_ > 0 && built_.object(key) != nullptr;
    }

    void insertBuilt(const QByteArray& key)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Field keys are a hundred bytes or so; one carrying a large stray
        // payload is not worth keeping.
        if (budgetKiB_ > 0 && key.size() <= kMaxBuiltKeyBytes && !built_.contains(key))
            built_.insert(key, new bool(true));
    }

    void setBudget(std::uint64_t bytes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Rounds down to KiB, so anything under 1024 bytes disables caching. Clamping before the
        // cast keeps huge values from turning negative.
        const std::int64_t kib = static_cast<std::int64_t>(std::min<std::uint64_t>(bytes >> 10, kMaxBudgetKiB));
        // Built keys lie outside the KiB accounting, so they are dropped whole on a change;
        // setting the same budget again keeps them.
        if (kib != budgetKiB_) {
            ++revision_;
            built_.clear();
        }
        budgetKiB_ = kib;
        const qsizetype before = entries_.size();
        // Lowering the limit trims old entries at once, and the difference in size is added to the
        // evictions.
        entries_.setMaxCost(static_cast<qsizetype>(kib));
        evictions_ += static_cast<std::uint64_t>(before - entries_.size());
    }

    void clear(bool resetCounters)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
        built_.clear();
        // The revision also rises when the counters are reset, so it never returns to an earlier
        // value here.
        ++revision_;
        if (resetCounters) {
            hits_ = 0;
            misses_ = 0;
            evictions_ = 0;
            skippedOversize_ = 0;
        }
    }

    QJsonObject report()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        QJsonObject object;
        object.insert("budget_bytes", static_cast<double>(budgetKiB_) * 1024.0);
        object.insert("used_bytes", static_cast<double>(entries_.totalCost()) * 1024.0);
        object.insert("payload_bytes", static_cast<double>(payloadBytes_));
        object.insert("entries", static_cast<int>(entries_.size()));
        object.insert("hits", static_cast<double>(hits_));
        object.insert("misses", static_cast<double>(misses_));
        object.insert("evictions", static_cast<double>(evictions_));
        object.insert("skipped_oversize", static_cast<double>(skippedOversize_));
        object.insert("revision", static_cast<double>(revision_));
        object.insert("accounting",
                      QStringLiteral("KiB rounded serialized proof bytes plus 128 bytes per entry; not process RSS"));
        return object;
    }

private:
    // Owned copy of a proven byte string; keeps the payload byte total
    // right whichever way the cache drops it.
    struct Stored {
        // The pointer and length constructor makes a deep copy, so the entry does not share the
        // caller's buffer.
        Stored(const QByteArray& source, std::uint64_t& total)
            : bytes(source.constData(), source.size()), total(total)
        {
            total += static_cast<std::uint64_t>(bytes.size());
        }
        // Runs inside QCache when an entry is dropped, which happens under the mutex in the
        // methods above, so the total needs no lock of its own.
        ~Stored() { total -= static_cast<std::uint64_t>(bytes.size()); }
        QByteArray bytes;
        std::uint64_t& total;
    };

    ExactValidationCache()
        : entries_(static_cast<qsizetype>(kDefaultBudgetKiB))
        , built_(kMaxBuiltKeys)
    {
    }
    ~ExactValidationCache() { entries_.clear(); }

    std::mutex mutex_;
    // Must be declared before entries_: members are destroyed in reverse order, and each Stored
    // still subtracts from this total as it goes.
    std::uint64_t payloadBytes_ = 0;
    QCache<QByteArray, Stored> entries_;
    // Field keys of built shapes that passed, least recently used dropped first.
    QCache<QByteArray, bool> built_;
    // Mirrors the maximum cost of entries_; setBudget changes both together.
    std::int64_t budgetKiB_ = kDefaultBudgetKiB;
    std::uint64_t hits_ = 0;
    std::uint64_t misses_ = 0;
    std::uint64_t evictions_ = 0;
    std::uint64_t skippedOversize_ = 0;
    std::uint64_t revision_ = 0;
};

// Rigid placement must not change a shape's identity; scaled or mirrored
// locations change the geometry and are kept.
TopoDS_Shape withoutRigidLocation(const TopoDS_Shape& shape)
{
    TopoDS_Shape copy = shape;
    // A box moved or turned elsewhere thus gives the same proof. A mirror in a plane has scale
    // factor -1, so its location stays.
    if (copy.Location().Transformation().ScaleFactor() == 1.0)
        copy.Location(TopLoc_Location(), Standard_False);
    return copy;
}

using ProofPair = std::pair<QByteArray, QByteArray>;

void validateSingleShape(const TopoDS_Shape& shape)
{
    const TopoDS_Shape copy = withoutRigidLocation(shape);
    const QByteArray proof = writeExactProof(copy);
    const QByteArray digest = exactDigest(proof);
    if (isValidatedShape(proof, digest)) {
        countUp("exact_write_validation_reused");
        return;
    }
    ScopedTimer timer("exact_write_validation");
    countUp("exact_write_validation_checks");
    std::vector<ProofPair> facePairs;
    bool valid = false;
    {
        ScopedTimer analyzerTimer("exact_shape_analyzer");
        // Returns true for a face already proven. It appends to facePairs without a lock, so the
        // analyser must call it from one thread at a time.
        std::function<bool(const TopoDS_Shape&)> filter = [&facePairs](const TopoDS_Shape& face) {
            const TopoDS_Shape faceCopy = withoutRigidLocation(face);
            QByteArray faceProof = writeExactProof(faceCopy);
            QByteArray faceDigest = exactDigest(faceProof);
            const bool known = isValidatedShape(faceProof, faceDigest);
            // Known faces are collected too: remembering them again later refreshes their place in
            // the cache. The lookup must come first, because the move empties both strings.
            facePairs.emplace_back(std::move(faceProof), std::move(faceDigest));
            countUp(known ? "exact_face_proof_reused" : "exact_face_proof_checks");
            return known;
        };
        RuvoIndexedAnalyzer analyzer(copy, Standard_True, Standard_False, std::move(filter));
        valid = analyzer.IsValid();
    }
    if (!valid)
        throw std::runtime_error(kInvalidExactGeometry);
    // The verdict covers the whole shape, so its faces count as proven only once it has passed;
    // after a failure nobody can tell here which face was at fault.
    for (const ProofPair& pair : facePairs)
        rememberValidatedShape(pair.first, pair.second);
    rememberValidatedShape(proof, digest);
}

}  // namespace

QByteArray exactDigest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

void validateExactShape(const TopoDS_Shape& shape)
{
    if (shape.IsNull())
        throw std::runtime_error(kInvalidExactGeometry);
    if (shape.ShapeType() == TopAbs_COMPOUND) {
        // The flags pass the compound's orientation and location on to its children, so a scaled
        // compound is checked as scaled. An empty compound has no children and passes.
        for (TopoDS_Iterator it(shape, Standard_True, Standard_True); it.More(); it.Next())
            validateExactShape(it.Value());
        return;
    }
    validateSingleShape(shape);
}

bool checkExactShape(const TopoDS_Shape& shape)
{
    try {
        validateExactShape(shape);
        return true;
    } catch (const std::runtime_error& error) {
        // Compares the text, not the pointer. Any other runtime_error is thrown on, so a failure
        // to check is not reported as an invalid shape.
        if (std::string_view(error.what()) == kInvalidExactGeometry)
            return false;
        throw;
    }
}

bool isValidatedShape(const QByteArray& bytes, const QByteArray& digest)
{
    return ExactValidationCache::instance().lookup(bytes, digest);
}

void rememberValidatedShape(const QByteArray& bytes, const QByteArray& digest)
{
    ExactValidationCache::instance().insert(bytes, digest);
}

bool isValidatedBuiltGeometry(const QByteArray& fieldsKey)
{
    return ExactValidationCache::instance().lookupBuilt(fieldsKey);
}

void rememberValidatedBuiltGeometry(const QByteArray& fieldsKey)
{
    ExactValidationCache::instance().insertBuilt(fieldsKey);
}

void setExactValidationCacheBudget(std::uint64_t bytes)
{
    ExactValidationCache::instance().setBudget(bytes);
}

void clearExactValidationCache(bool resetCounters)
{
    ExactValidationCache::instance().clear(resetCounters);
}

QJsonObject exactValidationCacheReport()
{
    return ExactValidationCache::instance().report();
}

}  // namespace ruvo
