// Built into the executable and every test program under the sanitizers only.

// gRPC's worker threads are still running at exit, and OpenSSL keeps each one's error state
// under a thread key the leak check does not scan. OpenSSL has no frame pointers, so such a
// record ends at its allocator and cannot be told apart more narrowly. A test that makes a TLS
// call leaves such threads too (a failed handshake's error state was reported once in a while).
extern "C" const char* __lsan_default_suppressions() { return "leak:CRYPTO_zalloc\n"; }

// Quiet about it: the tests compare the tool's standard error whole.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
