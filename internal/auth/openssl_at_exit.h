// OpenSSL at the process's exit.
#pragma once

namespace orvo::auth {

// Keeps OpenSSL from tearing itself down when the process exits: gRPC's threads still run then,
// and one that ends or sends while the exit handlers free OpenSSL's state frees it a second time
// or uses it after the free. The process's memory goes with it anyway. Must run before anything
// else initialises OpenSSL, whose first initialisation decides it.
void KeepOpenSslAtExit();

}  // namespace orvo::auth
