#pragma once

// The library is built with hidden visibility; only what carries this macro
// is part of its binary interface.
#if defined(_WIN32)
#  if defined(VARNO_OCCT_CHECKS_BUILD)
#    define VARNO_OCCT_CHECKS_EXPORT __declspec(dllexport)
#  else
#    define VARNO_OCCT_CHECKS_EXPORT __declspec(dllimport)
#  endif
#else
#  define VARNO_OCCT_CHECKS_EXPORT __attribute__((visibility("default")))
#endif
