/*
 * Checks that checkDxfStructure accepts a valid database and names the fault in a damaged one. The
 * tests build tags from a Database, find a single tag with findTag, alter it in place and pass the
 * serialised result through check(), where an empty string means accepted. The faults concern
 * handles and their owners, required sections, tables and defaults, the handle seed and the
 * pairing of lines.
 */
#include "drawings/cad_export/dxf_structure_check.h"

#include "dxf_fixture.h"
#include "tests/support/error_text.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cad_test;
using ruvo::checkDxfStructure;
using varno_test::errorOf;

namespace {

// The first tag (code, value) after the first record of that type and name.
Tags::iterator findTag(Tags& tags, const QString& type, int code, const QString& value = {})
{
    // Goes through the records of the type until one holds a matching tag, so a search for BYLAYER
    // passes over the BYBLOCK linetype before it. A null value matches any content.
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        if (it->first != 0 || it->second != type)
            continue;
        // A record ends at the next group 0. The header variables have no such group between them,
        // so they are found as tags of the first SECTION.
        for (auto t = it + 1; t != tags.end() && t->first != 0; ++t) {
            if (t->first == code && (value.isNull() || t->second == value))
                return t;
        }
    }
    ADD_FAILURE() << "no tag " << code << " in " << type.toStdString();
    return tags.end();
}

// Empty when the structure is accepted, otherwise the message of the fault.
std::string check(const Tags& tags)
{
    return errorOf([&] { checkDxfStructure(dxf(tags)); });
}

} // namespace

TEST(DxfStructureCheck, FindsTheFirstFaultOfADatabase)
{
    Database base;
    base.entities = lineEntity("100", "MODEL", {0, 0}, {10, 0});
    // The unchanged database has to pass, or the errors below could not be put down to the change
    // made.
    ASSERT_EQ(check(base.tags()), "");

    // The line's handle 100 is the largest, so a seed of 100 fails and 101 passes. Handles are
    // compared with their case: 1f is a new handle next to 1F, but a pointer to 1f finds nothing.
    // Handle 3 exists, so a layer naming it as owner fails for the kind of owner and not as a
    // dangling pointer. A pointer of 0 means none and is accepted, while ABC has no target.
    struct Case {
        const char* name;
        std::function<void(Tags&)> change;
        std::string error;
    } cases[] = {
        {"duplicate handle", [](Tags& t) { findTag(t, "LINE", 5)->second = "1F"; },
         "DXF structure: missing/duplicate object handle"},
        {"zero handle", [](Tags& t) { findTag(t, "LINE", 5)->second = "0"; },
         "DXF structure: missing/duplicate object handle"},
        {"dimstyle by group 5",
         [](Tags& t) { findTag(t, "DIMSTYLE", 105)->first = 5; }, "DXF structure: missing/duplicate object handle"},
        {"upper and lower case handles differ", [](Tags& t) { findTag(t, "LINE", 5)->second = "1f"; }, ""},
        {"pointer in the other case dangles", [](Tags& t) { findTag(t, "LINE", 330)->second = "1f"; },
         "DXF structure: dangling handle 1f in LINE"},
        {"missing owner", [](Tags& t) { findTag(t, "LINE", 330)->first = 331; },
         "DXF structure: missing owner for LINE"},
        {"layer owned by the linetype table", [](Tags& t) { findTag(t, "LAYER", 330)->second = "3"; },
         "DXF structure: symbol record owner mismatch"},
        {"missing section", [](Tags& t) { findTag(t, "SECTION", 2, "CLASSES")->second = "CLASSEZ"; },
         "DXF structure: missing CLASSES"},
        {"missing table", [](Tags& t) { findTag(t, "TABLE", 2, "UCS")->second = "UCZ"; },
         "DXF structure: missing table UCS"},
        {"missing linetype", [](Tags& t) { findTag(t, "LTYPE", 2, "BYLAYER")->second = "DASHED"; },
         "DXF structure: missing linetype BYLAYER"},
        {"no ACAD application", [](Tags& t) { findTag(t, "APPID", 2)->second = "OTHER"; },
         "DXF structure: incomplete database defaults / HANDSEED"},
        {"no group dictionary", [](Tags& t) { findTag(t, "DICTIONARY", 3)->second = "ACAD_LAYOUT"; },
         "DXF structure: incomplete database defaults / HANDSEED"},
        {"seed equal to the largest handle", [](Tags& t) { findTag(t, "SECTION", 5)->second = "100"; },
         "DXF structure: incomplete database defaults / HANDSEED"},
        {"seed one above", [](Tags& t) { findTag(t, "SECTION", 5)->second = "101"; }, ""},
        {"no seed", [](Tags& t) { findTag(t, "SECTION", 9, "$HANDSEED")->second = "$HANDSEEDX"; },
         "DXF structure: incomplete database defaults / HANDSEED"},
        {"invalid seed", [](Tags& t) { findTag(t, "SECTION", 5)->second = "XYZ"; },
         "DXF structure: invalid HANDSEED"},
        {"soft pointer zero", [](Tags& t) { t.insert(findTag(t, "LINE", 8), {340, "0"}); }, ""},
        {"dangling pointer", [](Tags& t) { t.insert(findTag(t, "LINE", 8), {360, "ABC"}); },
         "DXF structure: dangling handle ABC in LINE"},
        {"no EOF", [](Tags& t) { t.pop_back(); }, "DXF structure: missing EOF"},
    };
    for (const Case& c : cases) {
        // Tags are built afresh because the change edits them in place.
        Tags tags = base.tags();
        c.change(tags);
        EXPECT_EQ(check(tags), c.error) << c.name;
    }

    const QByteArray bytes = base.bytes();
    EXPECT_EQ(errorOf([&] { checkDxfStructure(bytes + "0\n"); }), "DXF structure: incomplete tag pair");
    EXPECT_EQ(errorOf([&] { checkDxfStructure(bytes + "\n  \n\n"); }), "");
    // The group code in front of HEADER becomes a letter, while the number of lines stays even.
    EXPECT_EQ(errorOf([&] { checkDxfStructure(QByteArray(bytes).replace("\n2\nHEADER", "\nx\nHEADER")); }),
              "DXF structure: invalid group code");
    // Empty input has no unpaired line, so the first thing found wanting is the HEADER section.
    EXPECT_EQ(errorOf([&] { checkDxfStructure(QByteArray()); }), "DXF structure: missing HEADER");
}

TEST(DxfStructureCheck, RecordsWithoutHandlesAreOnlyTheFramingOnes)
{
    Database base;
    base.entities = lineEntity("100", "MODEL", {0, 0}, {10, 0});
    // A class needs no handle; an ENDBLK does.
    Tags tags = base.tags();
    // The class record goes right after the section's name tag, ahead of its ENDSEC.
    tags.insert(findTag(tags, "SECTION", 2, "CLASSES") + 1, {{0, "CLASS"}, {1, "LAYOUT"}});
    EXPECT_EQ(check(tags), "");
    tags = base.tags();
    // Changing the code to 1005 keeps the value in the record but no longer as its handle.
    findTag(tags, "ENDBLK", 5)->first = 1005;
    EXPECT_EQ(check(tags), "DXF structure: missing/duplicate object handle");
    // A handle seed ahead of the first record still counts.
    tags = base.tags();
    // The seed in the header gets another variable name, so only the one inserted at the very
    // start can satisfy the check. Its 2000 is well above the largest handle, 100.
    findTag(tags, "SECTION", 9, "$HANDSEED")->second = "$NOTHING";
    tags.insert(tags.begin(), {{9, "$HANDSEED"}, {5, "2000"}});
    EXPECT_EQ(check(tags), "");
}
