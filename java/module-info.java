/**
 * The bridges: {@code pallomet.Pallomet} over the print spooler, {@code korrin.Korrin} over the
 * window manager, and the loader that finds their native libraries. Compiled for Java 9 and later
 * into a multi-release jar whose other classes stay at Java 8.
 */
module io.bridges {
  exports io.bridges.loading;
  exports korrin;
  exports pallomet;
}
