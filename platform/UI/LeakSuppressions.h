// Leaks of system libraries under the UI (fontconfig keeps its caches for the
// process's life), told to LeakSanitizer in sanitizer builds. A program or
// test that starts the UI includes this header once, in one source file.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
#endif
