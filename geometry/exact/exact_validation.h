#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <TopoDS_Shape.hxx>

#include <cstdint>

namespace ruvo {

// The text of the validity gate's refusal.
inline constexpr char kInvalidExactGeometry[] = "Invalid exact geometry";

// The validity gate: returns when the shape is valid, throws
// std::runtime_error "Invalid exact geometry" when it is null or invalid.
// Meant for the exact-geometry services themselves (the B-rep writer calls
// it directly); everyone else asks checkExactShape.
void validateExactShape(const TopoDS_Shape& shape);

// True for a valid shape, false when the gate refuses it; any other error
// passes through.
bool checkExactShape(const TopoDS_Shape& shape);

// Process-wide cache of byte strings proven to describe valid geometry
// (exact proofs of shapes and faces, B-rep text payloads). Thread-safe.
// digest is the raw SHA-256 of bytes.
bool isValidatedShape(const QByteArray& bytes, const QByteArray& digest);
void rememberValidatedShape(const QByteArray& bytes, const QByteArray& digest);
void setExactValidationCacheBudget(std::uint64_t bytes);
void clearExactValidationCache(bool resetCounters);
QJsonObject exactValidationCacheReport();

// Shapes built from entity fields (lines, rectangles, circles, their
// prisms) proven valid in this run, by the byte key of the fields that define
// them, placement included. Kept beside the cache and emptied with it; not
// part of its report.
bool isValidatedBuiltGeometry(const QByteArray& fieldsKey);
void rememberValidatedBuiltGeometry(const QByteArray& fieldsKey);

// Raw SHA-256 digest as used by the cache.
QByteArray exactDigest(const QByteArray& bytes);

}  // namespace ruvo
