#pragma once

#include <QByteArray>

// The manifest reader is built on Qt Core alone, without the kernel.
#if __has_include(<Standard_Failure.hxx>)
#include <Standard_Failure.hxx>
#define VARNO_FUZZ_KERNEL 1
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <typeinfo>

namespace varno_fuzz {

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// What a kernel failure leaving a reader is. Readers of curve definitions
// let the B-spline constructor's own refusal of a knot vector pass with its
// message, as the entry points show it; for them it is a refusal too.
enum class KernelFailure { Finding, Refusal };

// A reader refuses bad bytes with a runtime error carrying its message; that
// is the normal outcome. Anything else that escapes (a kernel failure unless
// the reader passes the kernel's refusals, a bad allocation, a logic error) is
// a finding, reported and stopped on here so the fuzzer keeps the input.
template <typename Read>
void readOrRefuse(Read&& read, KernelFailure kernel = KernelFailure::Finding)
{
    // VARNO_FUZZ_SHOW=1 prints each outcome, to see what a corpus reaches.
    static const bool show = std::getenv("VARNO_FUZZ_SHOW") != nullptr;
    try {
        read();
        if (show)
            std::fprintf(stderr, "read\n");
    } catch (const std::runtime_error& error) {
        if (show)
            std::fprintf(stderr, "refused: %s\n", error.what());
        if (error.what()[0] == '\0') {
            std::fprintf(stderr, "reader refused without a message\n");
            std::abort();
        }
#ifdef VARNO_FUZZ_KERNEL
    } catch (const Standard_Failure& failure) {
        const char* message = failure.GetMessageString();
        if (kernel == KernelFailure::Refusal && message && message[0] != '\0') {
            if (show)
                std::fprintf(stderr, "kernel refused: %s\n", message);
            return;
        }
        std::fprintf(stderr, "kernel failure escaped the reader: %s: %s\n", failure.DynamicType()->Name(),
                     message ? message : "");
        std::abort();
#endif
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s escaped the reader: %s\n", typeid(error).name(), error.what());
        std::abort();
    }
}

} // namespace varno_fuzz
