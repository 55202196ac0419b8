// A loadable library that is no component server: it lacks DllGetClassObject.
extern "C" __attribute__((visibility("default"))) int zwTestNotAServer() {
    return 1;
}
