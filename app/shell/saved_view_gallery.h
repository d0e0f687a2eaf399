#pragma once

#include "model/records/project_data.h"

#include <QListWidget>
#include <QTimer>

#include <vector>

namespace ruvo {

class Viewport;

// Saved camera views as a grid of thumbnails. Thumbnails are rendered lazily,
// at most one per timer tick and only for items in sight, so a long gallery
// never holds up the window. Item row i shows views()[i]. GUI thread only.
class SavedViewGallery : public QListWidget {
public:
    // Icon size 144 x 90; thumbnails are drawn at twice that.
    static constexpr int tickMs = 12;

    SavedViewGallery(Viewport* viewport, QWidget* parent);
    ~SavedViewGallery() override;

    const std::vector<SavedView>& views() const { return shownViews; }
    // Renders the first pending item in sight, then schedules the next tick.
    void loadNextThumbnail();
    // True while items remain whose thumbnail has not been drawn.
    bool thumbnailsPending() const;
    QTimer& thumbnailTimer() { return timer; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend void fillSavedViewGallery(SavedViewGallery& gallery, const std::vector<SavedView>& views);
    void scheduleThumbnails();

    Viewport* renderer; // draws the thumbnails, not owned
    std::vector<SavedView> shownViews;
    QTimer timer;
};

// Replaces the gallery's items by one placeholder item per view, in order.
void fillSavedViewGallery(SavedViewGallery& gallery, const std::vector<SavedView>& views);

} // namespace ruvo
