#pragma once

#include <stdexcept>
#include <string>

namespace varno_test {

// The text of the runtime error a call throws, empty when it returns.
template <class F>
std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

} // namespace varno_test
