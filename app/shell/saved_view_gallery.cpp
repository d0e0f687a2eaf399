/*
 * Fills a list with placeholder icons, then swaps them for rendered thumbnails one timer tick at a
 * time. Filling, showing, resizing and scrolling start the single-shot timer; a tick handles one
 * item in sight and starts it again, and the chain stops when a tick finds none. A flag on the
 * item records that its turn has passed, and the row number ties an item to its view.
 */
#include "app/shell/saved_view_gallery.h"

#include "app/icons/tool_icons.h"
#include "viewport/widget/viewport.h"

#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

namespace ruvo {

namespace {

constexpr int doneRole = Qt::UserRole;

} // namespace

SavedViewGallery::SavedViewGallery(Viewport* viewport, QWidget* parent)
    : QListWidget(parent), renderer(viewport)
{
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setIconSize(QSize(144, 90));
    setGridSize(QSize(166, 118));
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    timer.setSingleShot(true);
    timer.setInterval(tickMs);
    connect(&timer, &QTimer::timeout, this, [this] { loadNextThumbnail(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scheduleThumbnails(); });
}

SavedViewGallery::~SavedViewGallery() = default;

void SavedViewGallery::scheduleThumbnails()
{
    // A running timer is left alone, so a burst of scroll signals can't keep pushing the tick
    // back.
    if (isVisible() && !timer.isActive())
        timer.start();
}

void SavedViewGallery::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    scheduleThumbnails();
}

void SavedViewGallery::showEvent(QShowEvent* event)
{
    QListWidget::showEvent(event);
    scheduleThumbnails();
}

bool SavedViewGallery::thumbnailsPending() const
{
    for (int row = 0; row < count(); ++row)
        if (!item(row)->data(doneRole).toBool())
            return true;
    return false;
}

void SavedViewGallery::loadNextThumbnail()
{
    if (!isVisible())
        return;
    // viewport() is the list's own visible area here; the 3D view is `renderer`.
    const QRect sight(0, 0, viewport()->width(), viewport()->height());
    for (int row = 0; row < count() && row < int(shownViews.size()); ++row) {
        QListWidgetItem* entry = item(row);
        if (entry->data(doneRole).toBool() || !visualItemRect(entry).intersects(sight))
            continue;
        const QImage image = renderer ? renderer->renderToImage(shownViews[std::size_t(row)].pose) : QImage();
        if (!image.isNull()) {
            const QSize target = iconSize() * 2;
            // Fitted and centred: a 400 x 400 image in the 288 x 180 target becomes 180 x 180,
            // drawn at x = 54, y = 0, with clear margins.
            const QSize scaled = image.size().scaled(target, Qt::KeepAspectRatio);
            QPixmap thumbnail(target);
            thumbnail.fill(Qt::transparent);
            QPainter painter(&thumbnail);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(QPoint((target.width() - scaled.width()) / 2, (target.height() - scaled.height()) / 2),
                                  scaled),
                image);
            painter.end();
            entry->setIcon(QIcon(thumbnail));
        }
        entry->setData(doneRole, true); // a failed rendering is not tried again
        scheduleThumbnails();
        return;
    }
}

void fillSavedViewGallery(SavedViewGallery& gallery, const std::vector<SavedView>& views)
{
    // New items carry no done flag, so thumbnails are drawn afresh after a refill.
    gallery.clear();
    // views() hands out this very vector, so a refill from it needs no copy.
    if (&views != &gallery.shownViews)
        gallery.shownViews = views;
    const QIcon placeholder = toolIcon(QString(), QStringLiteral("viewIso"));
    for (const SavedView& view : gallery.shownViews) {
        auto* entry = new QListWidgetItem(placeholder, view.name, &gallery);
        entry->setToolTip(view.name);
    }
    gallery.scheduleThumbnails();
}

} // namespace ruvo
