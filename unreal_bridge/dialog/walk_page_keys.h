#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;

namespace ruvo {

// Keeps Page Up and Page Down away from the widgets it watches while a walk
// is active (a combo box would change its item) and tells the handler of
// presses and releases, so they move the walking eye instead.
class WalkPageKeys : public QObject {
public:
    WalkPageKeys(QObject* parent, std::function<bool()> active, std::function<void(QKeyEvent*)> handler);
    ~WalkPageKeys() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> active;
    std::function<void(QKeyEvent*)> handler;
};

} // namespace ruvo
