/*
 * Passes shapes from a writer to a reader through a short queue keyed by the exact text. One mutex
 * guards each access to the queue, so the two functions may run on different threads.
 */
#include "geometry/exact/written_shape.h"

#include <deque>
#include <mutex>
#include <utility>

namespace ruvo {
namespace {

constexpr std::size_t kHeld = 4;

std::mutex heldMutex;
std::deque<std::pair<QByteArray, TopoDS_Shape>>& held()
{
    static std::deque<std::pair<QByteArray, TopoDS_Shape>> shapes;
    return shapes;
}

} // namespace

void keepWrittenShape(const QByteArray& text, const TopoDS_Shape& shape)
{
    if (text.isEmpty() || shape.IsNull())
        return;
    std::lock_guard lock(heldMutex);
    held().emplace_back(text, shape);
    // A fifth entry pushes out the oldest.
    while (held().size() > kHeld)
        held().pop_front();
}

std::optional<TopoDS_Shape> takeWrittenShape(const QByteArray& text)
{
    std::lock_guard lock(heldMutex);
    for (auto it = held().begin(); it != held().end(); ++it) {
        if (it->first == text) {
            // Moved out first, because erase destroys the entry.
            TopoDS_Shape shape = std::move(it->second);
            held().erase(it);
            return shape;
        }
    }
    return std::nullopt;
}

} // namespace ruvo
