#pragma once

#include <QString>

class QSettings;

namespace ruvo {

// The earlier product's writable data folder, looked up under its own names
// ("Solvane" / "Solvane Works"); leaves the application's names set to "varno".
QString legacyDataLocation();

// Once per user: copies the earlier product's recovery files and material files into
// `dataFolder` (never over anything that exists) and takes over every setting the
// program lacks, then sets "migration/varnoIdentity". False when a copy or a
// settings write failed; the next start tries again.
bool migrateLegacyData(QSettings& legacySettings, QSettings& settings, const QString& legacyFolder,
                       const QString& dataFolder);

} // namespace ruvo
