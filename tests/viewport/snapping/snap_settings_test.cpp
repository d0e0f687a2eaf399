/*
 * Checks how SnapSettings fills itself from QSettings on construction, clamps what it reads,
 * answers enabled() and writes back through save(). Tests put raw values under the "snapping/"
 * keys first and construct the object afterwards, because construction is the moment the store is
 * read.
 */
#include "viewport/snapping/snap_settings.h"

#include <QSettings>

#include <gtest/gtest.h>

using ruvo::SnapSettings;

namespace {

class SnapSettingsTest : public ::testing::Test {
protected:
    // QSettings persists beyond the object that wrote it, so the store is emptied on both sides of
    // a test; leftover keys would otherwise change the defaults the next test expects.
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }
};

} // namespace

TEST_F(SnapSettingsTest, FreshStoreGivesTheDefaultTable)
{
    const SnapSettings s;
    EXPECT_TRUE(s.active);
    EXPECT_FALSE(s.grid);
    EXPECT_EQ(s.sensitivity, 16.0);
    EXPECT_EQ(s.markerSize, 10.0);
    EXPECT_EQ(s.axisSensitivity, 10.0);
    EXPECT_EQ(s.releaseFactor, 1.3);
    // There is one priority more than there are switches: Grid Snap has no entry in kinds, since
    // its switch is the separate grid field.
    EXPECT_EQ(s.kinds.size(), 14);
    EXPECT_EQ(s.priorities.size(), 15);
    EXPECT_FALSE(s.kinds.contains("Grid Snap"));
    for (const ruvo::SnapKind& kind : ruvo::snapKinds()) {
        EXPECT_EQ(s.priorities.value(kind.name), kind.priority) << kind.name.toStdString();
        if (kind.listed)
            EXPECT_TRUE(s.enabled(kind.name)) << kind.name.toStdString();
    }
    EXPECT_EQ(s.priorities.value("On Face"), -2);
    EXPECT_EQ(s.priorities.value("Intersection"), 4);
}

TEST_F(SnapSettingsTest, EnabledFollowsMasterGridAndExactNames)
{
    SnapSettings s;
    EXPECT_FALSE(s.enabled("Grid Snap"));
    s.grid = true;
    EXPECT_TRUE(s.enabled("Grid Snap"));
    // Names are compared with case, so "on face" does not find "On Face"; an unknown name gives
    // false and no error.
    EXPECT_FALSE(s.enabled("on face"));
    EXPECT_FALSE(s.enabled("No Such Kind"));
    // grid is still true here, so the false results below come from the master switch alone.
    s.active = false;
    EXPECT_FALSE(s.enabled("Grid Snap"));
    EXPECT_FALSE(s.enabled("Endpoint"));
}

TEST_F(SnapSettingsTest, LoadClampsAndIgnoresUnknownKinds)
{
    QSettings store;
    // Out-of-range values are pulled to the nearest bound instead of being dropped: 12 becomes 10,
    // -40 becomes -10, sensitivity 200 becomes 96 and releaseFactor 0.5 becomes 1.
    store.setValue("snapping/priority/Endpoint", 12);
    store.setValue("snapping/priority/Midpoint", -40);
    store.setValue("snapping/Endpoint", false);
    store.setValue("snapping/sensitivity", 200);
    store.setValue("snapping/releaseFactor", 0.5);
    store.setValue("snapping/Made Up", true);
    store.sync();
    SnapSettings s;
    EXPECT_EQ(s.priorities.value("Endpoint"), 10);
    EXPECT_EQ(s.priorities.value("Midpoint"), -10);
    EXPECT_FALSE(s.enabled("Endpoint"));
    EXPECT_EQ(s.sensitivity, 96.0);
    EXPECT_EQ(s.releaseFactor, 1.0);
    EXPECT_EQ(s.axisSensitivity, 10.0);
    EXPECT_FALSE(s.kinds.contains("Made Up"));

    // A reset brings the table back but writes nothing until saved.
    s.restoreDefaults();
    EXPECT_TRUE(s.enabled("Endpoint"));
    EXPECT_EQ(s.priorities.value("Endpoint"), 3);
    EXPECT_FALSE(QSettings().value("snapping/Endpoint").toBool());
    s.save();
    EXPECT_TRUE(QSettings().value("snapping/Endpoint").toBool());
    // A fresh object reads the store again, so equality shows that save() and loading agree on
    // keys and values.
    EXPECT_EQ(SnapSettings(), s);
}

TEST_F(SnapSettingsTest, StoredTextIsConvertedAsTheStoreDoesThenClamped)
{
    // One text goes under five keys, and the expected numbers differ because each setting has its
    // own range. For "40" the three distances keep 40, releaseFactor stops at 2.5 and the priority
    // at 10. Text that is no integer gives priority 0, which lies inside -10 to 10 and so stays 0,
    // even for "inf".
    struct Case {
        const char* stored;
        double sensitivity, markerSize, axisSensitivity, releaseFactor;
        int priority;
    };
    // Text that is no number converts to 0 and lands on each lower bound.
    const Case cases[] = {{"abc", 3, 4, 3, 1, 0},
                          {"", 3, 4, 3, 1, 0},
                          {"nan", 3, 4, 3, 1, 0},
                          {"inf", 96, 128, 64, 2.5, 0},
                          {"2", 3, 4, 3, 2, 2},
                          {"40", 40, 40, 40, 2.5, 10}};
    for (const Case& c : cases) {
        QSettings store;
        store.clear();
        for (const char* key : {"sensitivity", "markerSize", "axisSensitivity", "releaseFactor", "priority/Center"})
            store.setValue(QStringLiteral("snapping/") + key, QString::fromLatin1(c.stored));
        store.sync();
        const SnapSettings s;
        EXPECT_EQ(s.sensitivity, c.sensitivity) << c.stored;
        EXPECT_EQ(s.markerSize, c.markerSize) << c.stored;
        EXPECT_EQ(s.axisSensitivity, c.axisSensitivity) << c.stored;
        EXPECT_EQ(s.releaseFactor, c.releaseFactor) << c.stored;
        EXPECT_EQ(s.priorities.value("Center"), c.priority) << c.stored;
    }
}
