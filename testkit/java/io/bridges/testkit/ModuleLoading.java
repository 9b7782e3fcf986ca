package io.bridges.testkit;

/** How the platform's module loader answers for the spooler's module, {@code winspool.drv}. */
public enum ModuleLoading {
  /** {@code LoadLibraryA} loads it, and {@code GetProcAddress} finds {@code GetDefaultPrinterA} in it. */
  NORMAL,
  /** {@code LoadLibraryA} cannot load it. */
  CANNOT_LOAD,
  /** It loads, but has no {@code GetDefaultPrinterA} entry, as on a spooler that predates it. */
  NO_DEFAULT_PRINTER_ENTRY;

  // The stand-in's own number for the mode, named rather than taken from the order of the constants.
  int code() {
    switch (this) {
      case CANNOT_LOAD:
        return 1;
      case NO_DEFAULT_PRINTER_ENTRY:
        return 2;
      default:
        return 0;
    }
  }
}
