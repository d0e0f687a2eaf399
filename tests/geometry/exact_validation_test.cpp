/*
 * Tests the validity check for shapes and the cache of proofs behind it, where a shape's
 * serialized bytes stand for a passed check. Some tests go through the shape check and read the
 * performance counters to see what was reused. Others store and look up plain byte arrays, which
 * makes sizes, costs and evictions exact. The cache is shared by the whole process, so the fixture
 * sets the budget and clears entries and counters before each test. The last test uses it from
 * several threads while the budget changes.
 */
#include "exact_test_support.h"

#include "geometry/exact/exact_validation.h"
#include "geometry/exact/proof_bytes.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using exact_test::CounterScope;
using exact_test::errorOf;

namespace {

constexpr std::uint64_t kDefaultBudget = 64ull << 20;

// SetUp sets the budget before clearing, so whatever the budget change does to the counters is
// wiped too. TearDown restores the budget because tests here lower it and the setting would
// otherwise reach later tests.
class ExactValidation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ruvo::setExactValidationCacheBudget(kDefaultBudget);
        ruvo::clearExactValidationCache(true);
    }
    void TearDown() override { ruvo::setExactValidationCacheBudget(kDefaultBudget); }
    // A key that the report lacks reads as 0, so a misspelt name would satisfy an expectation of
    // zero.
    static double report(const char* key) { return ruvo::exactValidationCacheReport().value(key).toDouble(); }
};

TopoDS_Shape box(double x, double y, double z) { return BRepPrimAPI_MakeBox(x, y, z).Shape(); }

// A bow-tie outline: the face's wire crosses itself.
TopoDS_Shape selfIntersectingFace()
{
    // The first side, (0, 0) to (10, 10), and the third, (10, 0) to (0, 10), cross at (5, 5). The
    // last argument closes the outline.
    BRepBuilderAPI_MakePolygon polygon(gp_Pnt(0, 0, 0), gp_Pnt(10, 10, 0), gp_Pnt(10, 0, 0), gp_Pnt(0, 10, 0),
                                       Standard_True);
    return BRepBuilderAPI_MakeFace(polygon.Wire(), Standard_True).Shape();
}

// The cache accepts arbitrary bytes as a proof, so the size can be chosen to the byte.
QByteArray bytesOf(int size, char fill) { return QByteArray(size, fill); }

TEST_F(ExactValidation, NullAndEmptyCompound)
{
    EXPECT_FALSE(ruvo::checkExactShape(TopoDS_Shape()));
    EXPECT_EQ(errorOf([] { ruvo::validateExactShape(TopoDS_Shape()); }), "Invalid exact geometry");

    TopoDS_Compound empty;
    BRep_Builder().MakeCompound(empty);
    EXPECT_TRUE(ruvo::checkExactShape(empty));
    // The compound is valid but has nothing in it worth proving, so no entry is stored.
    EXPECT_EQ(report("entries"), 0);
}

TEST_F(ExactValidation, InvalidChildStopsCompoundAndKeepsEarlierSolids)
{
    // Shows first that the face fails by itself, so the compound's failure below can be put down
    // to it.
    ASSERT_FALSE(ruvo::checkExactShape(selfIntersectingFace()));
    // The same solids are looked up again: their "free" flag, part of the
    // proof, changed when they were added to the compound.
    const TopoDS_Shape first = box(10, 10, 10);
    const TopoDS_Shape second = box(20, 5, 5);
    TopoDS_Compound compound;
    BRep_Builder builder;
    // The sound solids go in before the bad face, so they are proved by the time the check stops.
    builder.MakeCompound(compound);
    builder.Add(compound, first);
    builder.Add(compound, second);
    builder.Add(compound, selfIntersectingFace());
    EXPECT_FALSE(ruvo::checkExactShape(compound));

    CounterScope counters;
    EXPECT_TRUE(ruvo::checkExactShape(first));
    EXPECT_TRUE(ruvo::checkExactShape(second));
    // Both proofs were kept even though the compound as a whole was refused.
    EXPECT_EQ(counters["exact_write_validation_reused"], 2);
    EXPECT_EQ(counters["exact_write_validation_checks"], 0);
}

TEST_F(ExactValidation, RigidPlacementIsRecognisedScaledIsNot)
{
    const TopoDS_Shape solid = box(12, 7, 3);
    ASSERT_TRUE(ruvo::checkExactShape(solid));

    gp_Trsf rigid;
    // The rotation is set first because SetRotation also writes the translation, while
    // SetTranslationPart replaces the translation alone.
    rigid.SetRotation(gp_Ax1(gp_Pnt(1, 2, 3), gp_Dir(1, 1, 0)), 0.7);
    rigid.SetTranslationPart(gp_Vec(100, -40, 5));
    gp_Trsf scaled;
    // Located can raise an exception for a scaled placement, so the call below passes
    // Standard_False to turn that off.
    scaled.SetScale(gp_Pnt(0, 0, 0), 2.0);

    CounterScope counters;
    EXPECT_TRUE(ruvo::checkExactShape(solid));
    EXPECT_TRUE(ruvo::checkExactShape(solid.Located(TopLoc_Location(rigid))));
    // One reuse for the solid as it stands and one for the turned and moved copy.
    EXPECT_EQ(counters["exact_write_validation_reused"], 2);
    EXPECT_EQ(counters["exact_write_validation_checks"], 0);

    // Whatever the verdict on a scaled placement, it is a shape of its own.
    ruvo::checkExactShape(solid.Located(TopLoc_Location(scaled), Standard_False));
    // Up from 0, so the proof of the unscaled solid was not accepted for the scaled one.
    EXPECT_EQ(counters["exact_write_validation_checks"], 1);
}

TEST_F(ExactValidation, UnchangedFacesOfAnEditedSolidAreSkipped)
{
    ASSERT_TRUE(ruvo::checkExactShape(box(10, 10, 10)));
    CounterScope counters;
    // Only the bottom face (z = 0) is the same as before.
    EXPECT_TRUE(ruvo::checkExactShape(box(10, 10, 25)));
    // The new solid needs one check of its own. Of its six faces the bottom is reused and five are
    // examined: the four sides are taller and the top moved from z = 10 to z = 25.
    EXPECT_EQ(counters["exact_write_validation_checks"], 1);
    EXPECT_EQ(counters["exact_face_proof_reused"], 1);
    EXPECT_EQ(counters["exact_face_proof_checks"], 5);
}

TEST_F(ExactValidation, ProofBytesAreStableAndSeeLocation)
{
    const TopoDS_Shape solid = box(3, 4, 5);
    EXPECT_EQ(ruvo::writeExactProof(solid), ruvo::writeExactProof(solid));
    gp_Trsf move;
    move.SetTranslation(gp_Vec(1, 0, 0));
    // The same solid moved by 1 along x gives other bytes, so the location is part of what is
    // written.
    EXPECT_NE(ruvo::writeExactProof(solid), ruvo::writeExactProof(solid.Located(TopLoc_Location(move))));
}

TEST_F(ExactValidation, CostBudgetAndReport)
{
    struct Case {
        int size;
        double usedBytes;
    };
    // The cost is size plus 128, rounded up to whole KiB. 2000 gives 2128 and so 3072, 896 gives
    // exactly 1024, and 897 gives 1025 and so 2048.
    for (const Case& c : {Case{2000, 3072}, Case{896, 1024}, Case{897, 2048}}) {
        // Leaves one entry per round, so the totals below are those of a single proof.
        ruvo::clearExactValidationCache(true);
        const QByteArray bytes = bytesOf(c.size, 'a');
        ruvo::rememberValidatedShape(bytes, ruvo::exactDigest(bytes));
        EXPECT_EQ(report("used_bytes"), c.usedBytes) << c.size;
        EXPECT_EQ(report("payload_bytes"), c.size);
        EXPECT_EQ(report("entries"), 1);
    }
    const QJsonObject full = ruvo::exactValidationCacheReport();
    EXPECT_EQ(full.value("accounting").toString(),
              "KiB rounded serialized proof bytes plus 128 bytes per entry; not process RSS");
    EXPECT_EQ(full.keys().size(), 10);

    const double revision = report("revision");
    // Rounds down to 0 KiB, so the entry left by the last round is evicted and counted once.
    ruvo::setExactValidationCacheBudget(1023);
    EXPECT_EQ(report("budget_bytes"), 0);
    EXPECT_EQ(report("entries"), 0);
    EXPECT_EQ(report("evictions"), 1);
    ruvo::setExactValidationCacheBudget(0);
    EXPECT_EQ(report("revision"), revision + 1);  // 1023 bytes and 0 bytes are both 0 KiB
    // Costs 138 bytes, rounded up to 1 KiB, which is more than the zero budget, so it is skipped
    // instead of stored.
    const QByteArray small = bytesOf(10, 's');
    ruvo::rememberValidatedShape(small, ruvo::exactDigest(small));
    EXPECT_EQ(report("skipped_oversize"), 1);
    EXPECT_FALSE(ruvo::isValidatedShape(small, ruvo::exactDigest(small)));
    // The verdict does not depend on the cache: a valid shape still passes when its proof cannot
    // be kept.
    EXPECT_TRUE(ruvo::checkExactShape(box(1, 2, 3)));
    EXPECT_EQ(report("entries"), 0);

    // 20 GiB is above the ceiling and is cut to 16777216 KiB, which is 16 GiB.
    ruvo::setExactValidationCacheBudget(20ull << 30);
    EXPECT_EQ(report("budget_bytes"), 16777216.0 * 1024.0);
}

TEST_F(ExactValidation, RecencyDecidesEviction)
{
    ruvo::setExactValidationCacheBudget(3 << 10);  // room for three 1 KiB entries
    std::vector<QByteArray> items;
    for (char c : {'a', 'b', 'c', 'd'})
        items.push_back(bytesOf(100, c));
    // Each item costs 100 + 128 bytes, rounded up to 1 KiB, so three fill the budget exactly.
    for (int i = 0; i < 3; ++i)
        ruvo::rememberValidatedShape(items[i], ruvo::exactDigest(items[i]));
    ASSERT_TRUE(ruvo::isValidatedShape(items[0], ruvo::exactDigest(items[0])));  // 'a' becomes most recent
    // The order from oldest is now b, c, a, so making room for d removes b.
    ruvo::rememberValidatedShape(items[3], ruvo::exactDigest(items[3]));
    EXPECT_EQ(report("evictions"), 1);
    EXPECT_TRUE(ruvo::isValidatedShape(items[0], ruvo::exactDigest(items[0])));
    EXPECT_FALSE(ruvo::isValidatedShape(items[1], ruvo::exactDigest(items[1])));
    EXPECT_TRUE(ruvo::isValidatedShape(items[3], ruvo::exactDigest(items[3])));
}

TEST_F(ExactValidation, DigestFindsOnlyEqualBytes)
{
    const QByteArray first = bytesOf(50, 'x');
    const QByteArray other = bytesOf(70, 'y');
    // This digest is later passed along with the other bytes on purpose, to act out two payloads
    // sharing one digest.
    const QByteArray digest = ruvo::exactDigest(first);
    ruvo::rememberValidatedShape(first, digest);
    ruvo::rememberValidatedShape(first, digest);  // already present: nothing changes
    EXPECT_EQ(report("entries"), 1);
    EXPECT_EQ(report("payload_bytes"), 50);
    // A lookup compares the stored bytes as well, so a matching digest is not enough.
    EXPECT_FALSE(ruvo::isValidatedShape(other, digest));

    ruvo::rememberValidatedShape(other, digest);  // different bytes under the digest replace the entry
    EXPECT_EQ(report("entries"), 1);
    EXPECT_EQ(report("payload_bytes"), 70);
    EXPECT_TRUE(ruvo::isValidatedShape(other, digest));
    EXPECT_FALSE(ruvo::isValidatedShape(first, digest));
}

TEST_F(ExactValidation, ClearKeepsOrResetsCounters)
{
    const QByteArray bytes = bytesOf(10, 'q');
    ruvo::rememberValidatedShape(bytes, ruvo::exactDigest(bytes));
    // Finds the entry and counts one hit. The 11-byte lookup on the next line counts one miss.
    ruvo::isValidatedShape(bytes, ruvo::exactDigest(bytes));
    ruvo::isValidatedShape(bytesOf(11, 'q'), ruvo::exactDigest(bytesOf(11, 'q')));
    const double revision = report("revision");

    // With false the entries go but the hit and miss counts stay. With true the counts are reset
    // as well.
    ruvo::clearExactValidationCache(false);
    EXPECT_EQ(report("entries"), 0);
    EXPECT_EQ(report("used_bytes"), 0);
    EXPECT_EQ(report("payload_bytes"), 0);
    EXPECT_EQ(report("hits"), 1);
    EXPECT_EQ(report("misses"), 1);
    ruvo::clearExactValidationCache(true);
    EXPECT_EQ(report("hits"), 0);
    EXPECT_EQ(report("misses"), 0);
    // Each clear adds one, and resetting the counters does not set the revision back.
    EXPECT_EQ(report("revision"), revision + 2);
}

// The cache is shared by every thread: validate the same and different shapes
// from several threads at once while another thread churns the budget.
TEST_F(ExactValidation, ConcurrentValidationIsSafe)
{
    std::atomic<int> failures{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                // Each thread builds its own copy: shapes are not shared across threads.
                const TopoDS_Shape mine = box(10 + (t + round) % 6, 10, 10 + ((t + round) % 6) % 3);
                // These boxes are valid whatever the cache holds at that moment, so a refusal can
                // only come from the threads disturbing one another.
                if (!ruvo::checkExactShape(mine))
                    ++failures;
                // t stays below 7, so round * 7 + t differs for each pair of round and thread, and
                // every payload is new.
                const QByteArray bytes = QByteArray::number(round * 7 + t).repeated(50);
                ruvo::rememberValidatedShape(bytes, ruvo::exactDigest(bytes));
                // The result is ignored, because the churning thread may have evicted the entry
                // already.
                ruvo::isValidatedShape(bytes, ruvo::exactDigest(bytes));
            }
        });
    }
    // Shrinking to 8 KiB leaves room for eight of the smallest entries, so evictions run while the
    // workers store and look up.
    std::thread churn([&] {
        while (!stop) {
            ruvo::setExactValidationCacheBudget(8 << 10);
            ruvo::exactValidationCacheReport();
            ruvo::setExactValidationCacheBudget(kDefaultBudget);
        }
    });
    for (std::thread& thread : threads)
        thread.join();
    // Set after the workers are done, so the budget changes during their whole run. Without it the
    // join below would never return.
    stop = true;
    churn.join();
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(ruvo::checkExactShape(selfIntersectingFace()));
    const QJsonObject after = ruvo::exactValidationCacheReport();
    // Whatever the interleaving, the books must balance: use stays within the budget, and it is
    // never below the payload because rounding and overhead only add.
    EXPECT_LE(after.value("used_bytes").toDouble(), after.value("budget_bytes").toDouble());
    EXPECT_GE(after.value("used_bytes").toDouble(), after.value("payload_bytes").toDouble());
}

}  // namespace
