/*
 * Shows the terms, the privacy notice and the licence notices, and records that the user accepted
 * them. The three files are read and checked first; a digest of the first two is then compared
 * with the stored one, and the dialog opens only when they differ or when a review is asked for.
 * Acceptance is stored as that digest, so a changed text asks the user again.
 */
#include "app/shell/terms_dialog.h"

#include "app/shell/window_title.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace ruvo {

namespace {

// Gives the whole file or nothing. The size is checked before reading, so an oversized file is
// never loaded; both limits are inclusive, so 100 bytes pass and 99 do not.
std::optional<QByteArray> readNotice(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    if (size < minimumNoticeBytes || size > maximumNoticeBytes)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // A read that fails part-way shows only as fewer bytes than the size promised.
    if (bytes.size() != size)
        return std::nullopt;
    return bytes;
}

// Fits the dialog to the free screen area with a margin of 32 across and 64 down, up to 740 x 580.
// An area of 640 x 480 gives 608 x 416. The inner max keeps both sides at 1 or more on a tiny
// area.
void sizeDialog(QDialog& dialog, QWidget* parent)
{
    QScreen* screen = parent ? parent->screen() : dialog.screen();
    if (!screen) {
        dialog.resize(740, 480);
        return;
    }
    const QRect area = screen->availableGeometry();
    const int width = std::min(740, std::max(1, area.width() - 32));
    const int height = std::min(580, std::max(1, area.height() - 64));
    dialog.resize(width, height);
}

// The title names the program already, and the platform would name it twice.
// Its window is given the title as it is when the dialog is shown: it exists
// by then and is not yet on screen. Asking for it earlier (winId) would make
// the parent's widgets native too, and their GL view would stop drawing.
class TermsDialog final : public QDialog {
public:
    using QDialog::QDialog;

protected:
    // The show event still goes on to QDialog, which needs it for its own work.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Show && windowHandle())
            showTitleAsIs(*windowHandle(), windowTitle());
        return QDialog::event(event);
    }
};

} // namespace

QString termsDigest(const QByteArray& terms, const QByteArray& privacy)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(terms);
    // The zero byte marks where one text ends. Without it, moving words from the end of the terms
    // to the start of the privacy notice would leave the digest unchanged.
    hash.addData(QByteArray(1, '\0'));
    hash.addData(privacy);
    return QString::fromLatin1(hash.result().toHex());
}

// The files are read before the stored acceptance is looked at, so a missing file stops even a
// user who has accepted earlier.
bool confirmTerms(QWidget* parent, bool review, const QString& folder)
{
    QByteArray texts[3];
    for (int i = 0; i < 3; ++i) {
        const QString name = QString::fromLatin1(termsFileNames[i]);
        std::optional<QByteArray> bytes = readNotice(folder + '/' + name);
        if (!bytes) {
            QMessageBox box(QMessageBox::Critical, QStringLiteral("varno"),
                            QString::fromUtf8("找不到完整條款，請重新安裝。\nMissing notices. Please reinstall.\n") + name,
                            QMessageBox::Ok, parent);
            box.exec();
            return false;
        }
        texts[i] = *bytes;
    }
    // The third text is left out: a change in the licence notices alone does not ask for
    // acceptance again.
    const QString digest = termsDigest(texts[0], texts[1]);
    if (!review) {
        QSettings settings;
        if (settings.value("legal/distributionAccepted").toString() == digest)
            return true;
    }

    TermsDialog dialog(parent);
    dialog.setModal(true);
    dialog.setWindowTitle(QString::fromUtf8("varno · 使用條款與私隱 / Terms and privacy"));
    dialog.setObjectName("varnoTerms");
    sizeDialog(dialog, parent);

    auto* layout = new QVBoxLayout(&dialog);
    auto* heading = new QLabel(QStringLiteral("varno   /   ") + QCoreApplication::applicationVersion());
    QFont font = heading->font();
    font.setWeight(QFont::Bold);
    font.setPointSize(16);
    heading->setFont(font);
    layout->addWidget(heading);

    const char* tabLabels[3] = {"使用條款 / Terms", "私隱與 AI / Privacy", "第三方授權 / Licences"};
    auto* tabs = new QTabWidget;
    for (int i = 0; i < 3; ++i) {
        auto* page = new QPlainTextEdit;
        page->setReadOnly(true);
        page->setPlainText(QString::fromUtf8(texts[i]));
        // The notices come laid out in lines of their own; wrapping them again
        // at the page's width would break each line in two.
        if (i == 2)
            page->setLineWrapMode(QPlainTextEdit::NoWrap);
        tabs->addTab(page, QString::fromUtf8(tabLabels[i]));
    }
    layout->addWidget(tabs);

    auto* buttons = new QDialogButtonBox;
    if (!review) {
        auto* agree = new QCheckBox(
            QString::fromUtf8("我同意使用條款並知悉私隱聲明 / I agree to the terms and acknowledge the privacy notice."));
        agree->setObjectName("termsAgree");
        layout->addWidget(agree);
        buttons->addButton(QDialogButtonBox::Cancel);
        QPushButton* proceed = buttons->addButton(QString::fromUtf8("繼續 / Continue"), QDialogButtonBox::AcceptRole);
        proceed->setObjectName("termsContinue");
        proceed->setEnabled(false);
        // Continue is the only button with the accept role and follows the tick box, so the dialog
        // cannot be accepted through it while the box is clear.
        QObject::connect(agree, &QCheckBox::toggled, proceed, &QPushButton::setEnabled);
    } else {
        // Close has the reject role, so it ends the dialog through the rejected signal connected
        // below.
        buttons->addButton(QDialogButtonBox::Close);
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Cancel, Escape and closing the window all arrive here as not accepted, and nothing is
    // stored.
    if (review || !accepted)
        return false;
    QSettings settings;
    settings.setValue("legal/distributionAccepted", digest);
    settings.sync();
    return true;
}

} // namespace ruvo
