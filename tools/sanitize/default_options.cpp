// Built into the app and the test programs of the sanitizer build only.
//
// AddressSanitizer follows every thread's dynamic TLS blocks (those of libraries
// loaded at run time, the GL driver's among them) so that LeakSanitizer can scan
// them at exit. Its guess at where such a block starts reads a header that
// glibc 2.19 wrote; when a newer glibc's block happens to sit at the offset that
// guess looks for, the range is garbage and the leak check's tracer crashes
// reading it ("Tracer caught signal 11"), failing a run that leaks nothing. The
// driver's allocations stay reachable from its globals, which are still scanned.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
