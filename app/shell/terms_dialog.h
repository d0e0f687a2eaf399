#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace ruvo {

// The three notice files shipped beside the executable, in dialog order.
inline constexpr const char* termsFileNames[3] = {"TERMS.txt", "PRIVACY.txt", "THIRD_PARTY_NOTICES.txt"};
inline constexpr qint64 minimumNoticeBytes = 100;
inline constexpr qint64 maximumNoticeBytes = 2097152;

// Lowercase hex SHA-256 of the terms, one zero byte and the privacy notice: what
// "legal/distributionAccepted" holds once the user has accepted these texts.
QString termsDigest(const QByteArray& terms, const QByteArray& privacy);

// Start-up (review off): true when the stored digest matches or the user accepts now
// (the digest is then stored). Review on: shows the texts and returns false. A missing
// or out-of-bounds file is reported in a message box and gives false.
bool confirmTerms(QWidget* parent, bool review, const QString& folder);

} // namespace ruvo
