package bench;

/** Empty native methods, one of each shape that the bridges' methods have. */
final class Floor {
  static {
    System.loadLibrary("benchfloor");
  }

  private Floor() {}

  static native String string();

  static native int intOfString(String a);

  static native boolean booleanOfInt(int a);

  static native int intOfInt(int a);

  static native int intOfInts(int a, int b);

  static native String stringOfInt(int a);

  static native String stringOfInts(int a, int b);

  static native boolean booleanOfThreeInts(int a, int b, int c);

  static native long longOfFourInts(int a, int b, int c, int d);

  static native boolean booleanOfFourInts(int a, int b, int c, int d);

  /** Makes a Java string of that many ASCII bytes from C and does nothing else. */
  static native String newString(int length);

  /** Makes a Java string of the zero-terminated bytes at that native address and does nothing else. */
  static native String newStringAt(long address);

  /** Makes a Java string of that many UTF-16 units at that native address (NewString) and does nothing else. */
  static native String newStringOfUnits(long address, int count);
}
