// A DLL linked the ordinary way, with the C runtime's DLL start-up code: the
// control of the load heap test, showing that its count sees the blocks such
// start-up code takes at load.
extern "C" __declspec(dllexport) int startupControl() { return 1; }
