#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;

namespace ruvo {

// Takes Page Up and Page Down away from the controls it filters while the walk
// is active and hands them on, so they move the walking eye instead.
class WalkPageKeys : public QObject {
public:
    WalkPageKeys(QObject* parent, std::function<bool()> active, std::function<void(QKeyEvent*)> forward);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> active;
    std::function<void(QKeyEvent*)> forward;
};

} // namespace ruvo
