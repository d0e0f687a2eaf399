// The walkthrough and still renderer: the engine loop around the game mode.
#include "unreal/VarnoUnreal/varno_render_game_mode.h"
#include "unreal/engine/engine_loop.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
    // Images are decoded and encoded through Qt; the window is the engine's own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int code = 1;
    {
        FEngineLoop engine(QGuiApplication::arguments().mid(1), MakePlatformWindowInput());
        code = engine.Run(std::make_shared<AVarnoRenderGameMode>());
    }
    return code;
}
