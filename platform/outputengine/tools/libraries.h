#pragma once
// Starts and stops the libraries a slideshow document draws with, and the
// format catalogue, as the programs do; shared by the front end and tests.
namespace outputjob {
bool StartLibraries();
void StopLibraries();
}  // namespace outputjob
