// A library in the place of data/app.so that lacks the application's entry.
extern "C" __attribute__((visibility("default"))) int velmora_something_else() { return 1; }
