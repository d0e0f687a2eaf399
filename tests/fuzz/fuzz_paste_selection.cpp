// The clipboard bytes another program put under the copied-geometry format:
// read, prepared for placement in a small scene and placed, as a paste does.
#include "tests/fuzz/fuzz_support.h"

#include "geometry/exact/exact_validation.h"
#include "model/document/clipboard_selection.h"
#include "model/document/scene_validation.h"
#include "model/records/entity.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ruvo::clearExactValidationCache(false);
    const QByteArray bytes = varno_fuzz::bytesOf(data, size);
    varno_fuzz::readOrRefuse([&] {
        ruvo::Entity group(ruvo::EntityKind::Group);
        group.position = {100, 0, 0};
        group.rotation = {0, 0, 30};
        const std::vector<ruvo::Entity> scene{group};
        const ruvo::PasteSet paste = ruvo::preparePaste(ruvo::readClipboardSelection(bytes), scene, group.id);
        std::vector<ruvo::Entity> placed = scene;
        gp_Trsf move;
        move.SetTranslation(gp_Vec(250, -40, 10));
        (void)ruvo::applyPaste(placed, paste.objects, paste.roots, move);
        ruvo::validatePreview(placed, scene);
    }, varno_fuzz::KernelFailure::Refusal);
    return 0;
}
