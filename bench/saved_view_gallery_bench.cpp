// links: varno_shell varno_viewport varno_model varno_geometry Qt6::Widgets Qt6::OpenGLWidgets
// The saved-view gallery filling 50 thumbnails, one per timer tick, against
// rendering the same 50 views offscreen back to back. Runs on a display (xcb).
#include "bench/bench_viewport.h"
#include "bench/widget_bench_main.h"

#include "app/shell/main_window.h"
#include "app/shell/saved_view_gallery.h"

#include <QCoreApplication>

#include <memory>

namespace {

std::unique_ptr<ruvo::MainWindow> shared;
std::unique_ptr<ruvo::SavedViewGallery> gallery;
std::vector<ruvo::SavedView> views;

// A window showing 2,000 boards and 50 views around them; the gallery is
// large enough to have every item in sight.
void prepare()
{
    if (shared)
        return;
    shared = std::make_unique<ruvo::MainWindow>();
    std::vector<ruvo::Entity> boards;
    for (int i = 0; i < 2000; ++i) {
        ruvo::Entity board(ruvo::EntityKind::Rectangle);
        board.position = {double(i % 50) * 700.0, double(i / 50) * 500.0, 0.0};
        board.height = 18.0;
        boards.push_back(board);
    }
    shared->document.reset(boards);
    shared->refresh();
    showExposed(*shared);
    shared->viewport->fitAll();
    shared->viewport->grabFramebuffer();
    for (int i = 0; i < 50; ++i) {
        ruvo::CameraPose pose = shared->viewport->cameraPose();
        pose.yaw += 7.0 * i;
        views.push_back({QString::number(i), QStringLiteral("View %1").arg(i + 1), pose});
    }
    gallery = std::make_unique<ruvo::SavedViewGallery>(shared->viewport, nullptr);
    gallery->resize(1200, 1000);
    showExposed(*gallery);
}

void BM_RenderFiftyThumbnailsAlone(benchmark::State& state)
{
    prepare();
    for (auto _ : state)
        for (const ruvo::SavedView& view : views)
            benchmark::DoNotOptimize(shared->viewport->renderToImage(view.pose));
}
BENCHMARK(BM_RenderFiftyThumbnailsAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GalleryFillsFiftyViews(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        ruvo::fillSavedViewGallery(*gallery, views);
        while (gallery->thumbnailsPending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
BENCHMARK(BM_GalleryFillsFiftyViews)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, "xcb", [] {
        gallery.reset();
        if (shared)
            shared->document.markSaved();
        shared.reset();
    });
}
