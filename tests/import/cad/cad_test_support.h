/*
 * Builds drawings, imports them and measures the result for the CAD import tests. Input comes
 * either from DxfText, as bytes or through CadFiles, or from an ezdxf script that CadFiles runs in
 * its temporary folder. importFile and importBytes then produce a CadImportResult, whose B-Rep
 * payloads importedEdges unpacks into edges that lengthByLayer sums.
 */
#pragma once

#include "geometry/exact/brep_payload.h"
#include "import/cad/cad_import.h"
#include "tests/support/ezdxf_writer.h"

#include <BRepAdaptor_Curve.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <ostream>
#include <vector>

// GoogleTest finds PrintTo by argument-dependent lookup, so it must live in QString's namespace,
// which these macros open when Qt is built with one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace cad_test {

// A DXF written group by group, for inputs no writer would produce.
class DxfText {
public:
    DxfText& group(int code, const QString& value)
    {
        // A DXF group is two lines, the code and then the value: group(0, "LINE") appends "0",
        // "LINE".
        bytes_ += QByteArray::number(code) + '\n' + value.toUtf8() + '\n';
        return *this;
    }
    DxfText& section(const char* name) { return group(0, "SECTION").group(2, QString::fromLatin1(name)); }
    DxfText& endSection() { return group(0, "ENDSEC"); }
    DxfText& line(const QString& layer, double x0, double y0, double x1, double y1)
    {
        // QString::number keeps six significant digits by default, so 150500 is exact but a
        // seven-digit coordinate may be rounded.
        return group(0, "LINE").group(8, layer).group(10, QString::number(x0)).group(20, QString::number(y0))
            .group(11, QString::number(x1)).group(21, QString::number(y1));
    }
    // This appends to the buffer, so call it once, last.
    QByteArray eof() { return group(0, "EOF").bytes_; }
    QByteArray bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// Entities holding `lines` as LINE records on one layer, then EOF.
inline QByteArray linesDxf(const QString& layer, int lines)
{
    DxfText dxf;
    dxf.section("ENTITIES");
    for (int i = 0; i < lines; ++i)
        dxf.line(layer, 0, i, 10, i);
    return dxf.endSection().eof();
}

// One imported edge: its layer, kind of curve and length.
struct ImportedEdge {
    QString layer;
    GeomAbs_CurveType type;
    double length;
    TopoDS_Edge edge;
};

inline std::vector<ImportedEdge> importedEdges(const ruvo::CadImportResult& result)
{
    std::vector<ImportedEdge> edges;
    for (const ruvo::Entity& e : result.entities) {
        // Group entities carry no edges to read.
        if (e.kind != ruvo::EntityKind::Brep)
            continue;
        for (TopExp_Explorer it(ruvo::readBrepPayload(e.geometryData), TopAbs_EDGE); it.More(); it.Next()) {
            const TopoDS_Edge edge = TopoDS::Edge(it.Current());
            BRepAdaptor_Curve curve(edge);
            edges.push_back({e.layer, curve.GetType(), GCPnts_AbscissaPoint::Length(curve), edge});
        }
    }
    return edges;
}

inline QMap<QString, double> lengthByLayer(const ruvo::CadImportResult& result)
{
    QMap<QString, double> lengths;
    // A layer's first access inserts 0.0, so the sum needs no setup.
    for (const ImportedEdge& e : importedEdges(result))
        lengths[e.layer] += e.length;
    return lengths;
}

// A folder of files for one test.
class CadFiles {
public:
    QString path(const QString& name) const { return dir_.filePath(name); }

    // The DXF that an ezdxf script writes to `path`.
    QString ezdxf(const QString& name, const QString& script)
    {
        const QString file = path(name);
        const QString error = varno_test::writeWithEzdxf(script, file);
        // EXPECT is used because ASSERT cannot return from a function with a value.
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return file;
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        // The file is flushed and closed as this returns, before a caller can import it.
        return file.fileName();
    }

private:
    // The folder is deleted with this object, so it must outlive the use of its paths.
    QTemporaryDir dir_;
};

inline ruvo::CadImportResult importFile(const QString& path, double fallback = 1.0)
{
    // The fallback is the millimetres per unit for a drawing that names no units.
    return ruvo::importCadFile(path, QString(), fallback, {});
}

inline ruvo::CadImportResult importBytes(const QByteArray& bytes, double fallback = 1.0)
{
    return ruvo::importDxfBytes(bytes, QStringLiteral("plan"), fallback, {});
}

} // namespace cad_test
