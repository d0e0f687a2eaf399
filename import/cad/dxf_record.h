#pragma once

#include "model/records/vec3.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace ruvo {

// One group: its code and where its value, trimmed, lies in the record's
// source bytes. Values are decoded only when asked for, so a large drawing
// costs twelve bytes a group.
struct DxfGroup {
    std::int32_t code = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;

    friend bool operator==(const DxfGroup&, const DxfGroup&) = default;
};

// One record of an imported DXF: a code-0 group's value and the groups up to
// the next code 0. Every record of a file shares the file's bytes (implicitly
// shared). The export's read-back has a record of its own (DxfRecord) with
// other accessors and messages.
struct DxfImportRecord {
    QString type;
    std::vector<DxfGroup> groups;
    QByteArray source;

    // The value bytes of a group of this record.
    QByteArrayView raw(const DxfGroup& group) const
    {
        return QByteArrayView(source.constData() + group.offset, group.size);
    }
    // The value of a group as text, white space removed.
    QString value(const DxfGroup& group) const;
    // The first group with the code, or null.
    const DxfGroup* find(std::int32_t code) const;

    // The first group's value; empty when the code is absent.
    QString text(std::int32_t code) const;
    // The first group's value as a number, or the fallback when absent or
    // empty; throws "Invalid CAD numeric field" unless finite and at most 1e12
    // in magnitude.
    double number(std::int32_t code, double fallback) const;
    // number(code), number(code + 10), number(code + 20), each defaulting to 0.
    Vec3 point(std::int32_t code) const;
};

// The whole of `text` as a finite double (C rules, an optional sign), or false.
bool parseDxfDouble(QByteArrayView text, double& value);
// The whole of `text` as a 32-bit decimal integer with an optional sign, or false.
bool parseDxfInteger(QByteArrayView text, std::int32_t& value);

} // namespace ruvo
