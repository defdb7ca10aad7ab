// Reports from inside Mesa's software renderer that are not ours to fix,
// for every test program that draws through the 3D device layer.
//
// ThreadSanitizer: llvmpipe destroys a fence's mutex as soon as the waiting
// thread sees the fence signalled, while the rasterizer thread that
// signalled it is still leaving its lock; the driver is not instrumented,
// so the hand-over looks like a race.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
  return "race:swrast_dri.so\n";
}
