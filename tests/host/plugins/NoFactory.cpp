// A shared library that is no plug-in: it exports something else.
extern "C" __attribute__((visibility("default"))) int umbra_not_a_factory() { return 42; }
