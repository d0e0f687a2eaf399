#include "geometry/brep_payload.h"

#include "geometry/exact_validation.h"
#include "occt_checks/ruvo_indexed_analyzer.h"
#include "model/performance_log.h"
#include "model/scoped_timer.h"

#include <BRepTools.hxx>
#include <BRepTools_ShapeSet.hxx>
#include <BRep_Builder.hxx>

#include <csetjmp>
#include <csignal>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>

namespace ruvo {
namespace {

// The toolkit's text reader dereferences null geometry when a nested record
// of damaged text fails to parse (an offset curve without its basis, ...).
// While a thread parses a payload, a memory fault on that thread jumps back
// to the reader's caller and is reported as unreadable text; faults on any
// other thread go to the handler that was installed before.
thread_local sigjmp_buf* parseGuard = nullptr;
struct sigaction previousSegv {};
struct sigaction previousBus {};

void forwardFault(int signal, siginfo_t* info, void* context)
{
    const struct sigaction& previous = signal == SIGSEGV ? previousSegv : previousBus;
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
        previous.sa_handler(signal);
        return;
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void onParseFault(int signal, siginfo_t* info, void* context)
{
    if (sigjmp_buf* guard = parseGuard)
        siglongjmp(*guard, signal);
    forwardFault(signal, info, context);
}

void installParseFaultHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = onParseFault;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, &previousSegv);
        sigaction(SIGBUS, &action, &previousBus);
    });
}

// Runs work on this thread; false when it faulted. What the work built up
// to then is abandoned (leaked), which is the price of not crashing.
template <typename Work>
bool runFaultGuarded(Work&& work)
{
    installParseFaultHandler();
    sigjmp_buf buffer;
    sigjmp_buf* const outer = parseGuard;
    if (sigsetjmp(buffer, 1) != 0) {
        parseGuard = outer;
        return false;
    }
    parseGuard = &buffer;
    try {
        work();
    } catch (...) {
        parseGuard = outer;
        throw;
    }
    parseGuard = outer;
    return true;
}

}  // namespace

QByteArray writeBrep(const TopoDS_Shape& shape)
{
    // Only the numbers of single vertices, edges and faces need the extra
    // digits to survive a round trip exactly; the rest keeps the toolkit's own.
    class PreciseShapeSet final : public BRepTools_ShapeSet {
    public:
        PreciseShapeSet() : BRepTools_ShapeSet(Standard_False, Standard_False) {}
        ~PreciseShapeSet() override = default;
        void WriteGeometry(const TopoDS_Shape& S, Standard_OStream& OS) const override
        {
            const std::streamsize saved = OS.precision(17);
            BRepTools_ShapeSet::WriteGeometry(S, OS);
            OS.precision(saved);
        }
        using BRepTools_ShapeSet::WriteGeometry;
    };

    validateExactShape(shape);
    ScopedTimer timer("brep_text_serialization");
    PreciseShapeSet set;
    set.SetFormatNb(3);
    set.Add(shape);
    std::ostringstream stream;
    set.Write(stream);
    set.Write(shape, stream);
    if (stream.fail())
        throw std::runtime_error("Cannot serialize exact geometry");
    const QByteArray result = QByteArray::fromStdString(stream.str());
    rememberValidatedShape(result, exactDigest(result));
    return result;
}

TopoDS_Shape readBrepPayload(const QByteArray& payload)
{
    ScopedTimer timer("brep_read");
    if (payload.isEmpty())
        throw std::runtime_error("Empty B-Rep payload");
    const QByteArray digest = exactDigest(payload);
    const bool validated = isValidatedShape(payload, digest);

    TopoDS_Shape shape;
    std::istringstream stream(std::string(payload.constData(), static_cast<std::size_t>(payload.size())));
    // The toolkit's reader keeps scanning for section names after a failed
    // read, so a truncated text would never end: a failed read throws instead.
    stream.exceptions(std::ios::failbit | std::ios::badbit);
    try {
        const bool finished = runFaultGuarded([&] {
            BRep_Builder builder;
            BRepTools::Read(shape, stream, builder);
        });
        if (!finished)
            throw std::runtime_error("Invalid B-Rep payload");
    } catch (const std::ios_base::failure&) {
        throw std::runtime_error("Invalid B-Rep payload");
    } catch (const Standard_Failure&) {
        // Damaged text trips the parser in many ways; all mean unreadable.
        throw std::runtime_error("Invalid B-Rep payload");
    }
    if (shape.IsNull())
        throw std::runtime_error("Invalid B-Rep payload");

    if (!validated) {
        ScopedTimer validationTimer("brep_read_validation");
        bool valid = false;
        // Text that parsed can still hold topology the checks trip over.
        const bool finished = runFaultGuarded([&] {
            RuvoIndexedAnalyzer analyzer(shape, Standard_True, Standard_False, {});
            valid = analyzer.IsValid();
        });
        if (!finished || !valid)
            throw std::runtime_error("Invalid B-Rep payload");
    }
    PerformanceLog::instance().add(
        validated ? QStringLiteral("brep_validation_cache_hits") : QStringLiteral("brep_validation_cache_misses"), 1.0);
    if (!validated)
        rememberValidatedShape(payload, digest);
    return shape;
}

}  // namespace ruvo
