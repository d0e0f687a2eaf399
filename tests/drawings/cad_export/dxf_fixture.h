/*
 * Builds complete DXF databases in memory as lists of group code and value pairs. A test fills the
 * header, layers, blocks and entities of a Database; tags() splices them into a fixed skeleton of
 * sections and tables, and bytes() turns the result into file content. The free functions return
 * tag runs that a test joins to those fields with +. Records point at one another by hexadecimal
 * handle, so an added run has to name an owner that the skeleton or the test supplies.
 */
#pragma once

#include "dxf_text.h"

namespace cad_test {

// A small complete DXF database in millimetres: layers "0" and "MODEL",
// an opening view of height 100 and aspect 2 at the origin, and whatever
// layers, blocks and model-space entities a test adds. Handles the test adds
// start at 100 (hex) so they never meet the fixed ones.
struct Database {
    // The seed is hexadecimal and must stay above the largest handle for the structure check to
    // pass. A test that replaces the whole header also loses the units, which the reader then
    // reports as 0.
    Tags header = {{9, "$ACADVER"}, {1, "AC1027"}, {9, "$HANDSEED"}, {5, "1000"}, {9, "$INSUNITS"}, {70, "4"}};
    // Both records name handle 7, the LAYER table written in tags(), as their owner. Records a
    // test appends leave that table's count at 2.
    Tags layers = {{0, "LAYER"}, {5, "8"}, {330, "7"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"},
                   {2, "0"}, {70, "0"}, {62, "7"}, {6, "CONTINUOUS"},
                   {0, "LAYER"}, {5, "9"}, {330, "7"}, {2, "MODEL"}, {70, "0"}, {62, "7"}};
    Tags blocks; // whole BLOCK ... ENDBLK runs
    Tags entities;

    Tags tags() const
    {
        Tags t = {{0, "SECTION"}, {2, "HEADER"}};
        // In the VPORT record groups 12 and 22 give the centre of the view, 40 its height and 41
        // its aspect.
        t = t + header + Tags{{0, "ENDSEC"}, {0, "SECTION"}, {2, "CLASSES"}, {0, "ENDSEC"},
                              {0, "SECTION"}, {2, "TABLES"},
                              {0, "TABLE"}, {2, "VPORT"}, {5, "1"}, {330, "0"}, {70, "1"},
                              {0, "VPORT"}, {5, "2"}, {330, "1"}, {2, "*ACTIVE"}, {12, "0"}, {22, "0"}, {40, "100"},
                              {41, "2"}, {0, "ENDTAB"},
                              {0, "TABLE"}, {2, "LTYPE"}, {5, "3"}, {330, "0"}, {70, "3"},
                              {0, "LTYPE"}, {5, "4"}, {330, "3"}, {2, "BYBLOCK"},
                              {0, "LTYPE"}, {5, "5"}, {330, "3"}, {2, "BYLAYER"},
                              {0, "LTYPE"}, {5, "6"}, {330, "3"}, {2, "CONTINUOUS"}, {0, "ENDTAB"},
                              {0, "TABLE"}, {2, "LAYER"}, {5, "7"}, {330, "0"}, {70, "2"}};
        // DIMSTYLE carries its handle in group 105, where the other records use 5. Handles 1F and
        // 1E own the model-space and paper-space blocks further down.
        t = t + layers + Tags{{0, "ENDTAB"},
                              {0, "TABLE"}, {2, "STYLE"}, {5, "A"}, {330, "0"}, {70, "1"},
                              {0, "STYLE"}, {5, "B"}, {330, "A"}, {2, "STANDARD"}, {0, "ENDTAB"},
                              {0, "TABLE"}, {2, "VIEW"}, {5, "C"}, {330, "0"}, {70, "0"}, {0, "ENDTAB"},
                              {0, "TABLE"}, {2, "UCS"}, {5, "D"}, {330, "0"}, {70, "0"}, {0, "ENDTAB"},
                              {0, "TABLE"}, {2, "APPID"}, {5, "E"}, {330, "0"}, {70, "1"},
                              {0, "APPID"}, {5, "F"}, {330, "E"}, {2, "ACAD"}, {0, "ENDTAB"},
                              {0, "TABLE"}, {2, "DIMSTYLE"}, {5, "10"}, {330, "0"}, {70, "1"},
                              {0, "DIMSTYLE"}, {105, "11"}, {330, "10"}, {2, "STANDARD"}, {0, "ENDTAB"},
                              {0, "TABLE"}, {2, "BLOCK_RECORD"}, {5, "12"}, {330, "0"}, {70, "2"},
                              {0, "BLOCK_RECORD"}, {5, "1F"}, {330, "12"}, {2, "*Model_Space"},
                              {0, "BLOCK_RECORD"}, {5, "1E"}, {330, "12"}, {2, "*Paper_Space"}, {0, "ENDTAB"},
                              {0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"},
                              {0, "BLOCK"}, {5, "13"}, {330, "1F"}, {8, "0"}, {2, "*Model_Space"},
                              {0, "ENDBLK"}, {5, "14"}, {330, "1F"}, {8, "0"},
                              {0, "BLOCK"}, {5, "15"}, {330, "1E"}, {8, "0"}, {2, "*Paper_Space"},
                              {0, "ENDBLK"}, {5, "16"}, {330, "1E"}, {8, "0"}};
        // Added blocks follow the two layout blocks in the same section and get no BLOCK_RECORD of
        // their own.
        t = t + blocks + Tags{{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}};
        t = t + entities + Tags{{0, "ENDSEC"}, {0, "SECTION"}, {2, "OBJECTS"},
                                {0, "DICTIONARY"}, {5, "20"}, {330, "0"}, {3, "ACAD_GROUP"}, {350, "21"},
                                {0, "DICTIONARY"}, {5, "21"}, {330, "20"},
                                {0, "ENDSEC"}, {0, "EOF"}};
        return t;
    }
    QByteArray bytes() const { return dxf(tags()); }
};

// A model-space LINE on the layer.
inline Tags lineEntity(const QString& handle, const QString& layer, QPointF a, QPointF b, const QString& owner = "1F")
{
    // QString::number keeps six significant digits unless told otherwise, so 1234567 would come
    // out as 1.23457e+06. A line inside a block passes that block's handle as owner instead of 1F.
    return {{0, "LINE"}, {5, handle}, {330, owner}, {100, "AcDbEntity"}, {8, layer}, {100, "AcDbLine"},
            {10, QString::number(a.x())}, {20, QString::number(a.y())}, {30, "0"},
            {11, QString::number(b.x())}, {21, QString::number(b.y())}, {31, "0"}};
}

inline Tags layerRecord(const QString& handle, const QString& name, int flags, std::optional<int> colour)
{
    Tags t = {{0, "LAYER"}, {5, handle}, {330, "7"}, {2, name}, {70, QString::number(flags)}};
    // A record without group 62 is a case of its own: the reader takes such a layer as visible,
    // while colour 0 or a negative colour hides it.
    if (colour)
        t.push_back({62, QString::number(*colour)});
    return t;
}

inline Tags block(const QString& name, const QString& handle, const Tags& content)
{
    // The closing record's handle is the block's with an E appended, so block 60 ends in 60E;
    // content handles must avoid both.
    return Tags{{0, "BLOCK"}, {5, handle}, {330, "1F"}, {8, "0"}, {2, name}, {10, "0"}, {20, "0"}} + content
        + Tags{{0, "ENDBLK"}, {5, handle + "E"}, {330, "1F"}, {8, "0"}};
}

} // namespace cad_test
