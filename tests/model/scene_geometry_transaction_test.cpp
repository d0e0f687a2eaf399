/*
 * Drives a geometry edit through begin, preview, and commit or cancel. Begin copies the document's
 * entities into a base list and a preview list and notes the revision. Previews rebuild the
 * preview list from that base, and commit passes the last result to the document as one labelled
 * step. A preview without a preceding begin is an error.
 */
#include "model/document/geometry_transaction.h"

#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "scene_support.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using scene_test::entity;
using scene_test::errorOf;

// The test framework builds a new fixture per test, so each one starts with A and B at their
// default places and no open transaction.
struct Transaction : ::testing::Test {
    Transaction() { document.reset(std::vector<Entity>{entity("A"), entity("B")}); }
    Document document;
    GeometryTransaction transaction;
};

// Adds to the current position instead of setting it, so an edit applied on top of an earlier
// preview would show up as a doubled distance. The list must contain A, as the lookup result is
// not checked.
auto moveA(double dx)
{
    return [dx](std::vector<Entity>& list) { findEntity(list, "A")->position.x += dx; };
}

TEST_F(Transaction, PreviewNeedsAnOpenTransaction)
{
    EXPECT_EQ(errorOf([&] { transaction.preview(moveA(1)); }), "No active geometry transaction");
    transaction.begin(document);
    // Cancelling closes the transaction and empties both lists, so the next preview fails as if
    // begin had not been called.
    transaction.cancel();
    EXPECT_EQ(errorOf([&] { transaction.preview(moveA(1)); }), "No active geometry transaction");
    EXPECT_TRUE(transaction.baseEntities.empty());
    EXPECT_TRUE(transaction.previewEntities.empty());
}

TEST_F(Transaction, BeginSnapshotsTheDocument)
{
    transaction.begin(document);
    EXPECT_TRUE(transaction.active);
    // The preview list equals the base at this point but is not marked valid until a preview has
    // succeeded.
    EXPECT_FALSE(transaction.previewValid);
    EXPECT_EQ(transaction.documentRevision, document.revision());
    EXPECT_TRUE(transaction.previewEntities == transaction.baseEntities);
    EXPECT_TRUE(transaction.baseEntities == document.data().objects);
}

TEST_F(Transaction, PreviewsStartFromTheBase)
{
    transaction.begin(document);
    transaction.preview(moveA(10));
    // Two moves of 10 end at x = 10, not 20, because the second starts from the base again.
    transaction.preview(moveA(10));
    EXPECT_TRUE(transaction.previewValid);
    EXPECT_EQ(findEntity(transaction.previewEntities, "A")->position.x, 10);
}

TEST_F(Transaction, FailedPreviewKeepsTheLastGoodOne)
{
    transaction.begin(document);
    transaction.preview(moveA(10));
    EXPECT_FALSE(errorOf([&] {
                     // The negative width is rejected after the edit has run, so the edit must
                     // work on a scratch copy: x = 10 and width 600 survive from the previous
                     // preview. The transaction stays open for another try.
                     transaction.preview([](std::vector<Entity>& list) { findEntity(list, "A")->width = -1; });
                 }).empty());
    EXPECT_FALSE(transaction.previewValid);
    EXPECT_TRUE(transaction.active);
    EXPECT_EQ(findEntity(transaction.previewEntities, "A")->position.x, 10);
    EXPECT_EQ(findEntity(transaction.previewEntities, "A")->width, 600);
    // An exception thrown by the edit itself reaches the caller with its message intact.
    EXPECT_EQ(errorOf([&] { transaction.preview([](std::vector<Entity>&) { throw std::runtime_error("drag"); }); }),
              "drag");
    EXPECT_FALSE(transaction.previewValid);
}

TEST_F(Transaction, CommitHandsThePreviewToTheDocument)
{
    transaction.begin(document);
    transaction.preview(moveA(25));
    transaction.commit(document, "Move");
    EXPECT_EQ(document.find("A")->position.x, 25);
    // The commit raises the entity's own revision from 1 to 2.
    EXPECT_EQ(document.find("A")->revision, 2u);
    EXPECT_EQ(document.steps().back().label, "Move");
    transaction.cancel();

    // A fresh begin takes the new state and revision.
    transaction.begin(document);
    EXPECT_EQ(transaction.documentRevision, document.revision());
    EXPECT_EQ(findEntity(transaction.baseEntities, "A")->position.x, 25);
}

} // namespace
} // namespace ruvo
