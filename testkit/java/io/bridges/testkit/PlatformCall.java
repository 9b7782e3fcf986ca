package io.bridges.testkit;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * One platform call as the platform saw it, from the journal: its function, which call of it it was,
 * its arguments, its text argument decoded, and its answer. Two are equal when all of these are, its
 * place in the journal aside, so that a test can compare a whole list with calls it builds with
 * {@link #of(String, int, int...)}.
 *
 * <p>Arguments come in the order that Windows documents for the function, each as a Java {@code
 * int}: a handle, a message number, a size or a flag as the bridges' methods take and give them (a
 * handle with its top bit set is negative). A pointer argument, such as a buffer, is {@code 0} when
 * it was null and {@link #POINTER} otherwise: its address means nothing to a test. The arguments
 * of each function, pointers marked {@code *}:
 *
 * <ul>
 *   <li>{@code OpenPrinterA(*name, *handle, *defaults)}, {@code ClosePrinter(handle)}
 *   <li>{@code GetPrinterA(handle, level, *block, size, *needed)}
 *   <li>{@code EnumJobsA(handle, firstJob, count, level, *block, size, *needed, *returned)}
 *   <li>{@code GetJobA(handle, jobId, level, *block, size, *needed)}, {@code SetJobA(handle, jobId,
 *       level, *record, command)}
 *   <li>{@code GetDefaultPrinterA(*buffer, *count, count)}: the last is the count that the buffer's
 *       size was given as
 *   <li>{@code LoadLibraryA(*name)}, {@code GetProcAddress(*module, *name)}, {@code
 *       FreeLibrary(*module)}: a module is a pointer, and so are the first two's answers
 *   <li>{@code FindWindowA(*className, *windowName)}, {@code GetWindowTextA(hwnd, *buffer,
 *       maxCount)}, {@code SendMessageA(hwnd, message, wParam, lParam)}, {@code PostMessageA(hwnd,
 *       message, wParam, lParam)}
 *   <li>{@code GetACP()}, {@code GetCPInfo(codePage, *info)}, {@code MultiByteToWideChar(codePage,
 *       flags, *bytes, byteCount, *units, unitCount)}, {@code WideCharToMultiByte(codePage, flags,
 *       *units, unitCount, *bytes, byteCount, *defaultChar, *usedDefaultChar)}
 * </ul>
 */
public final class PlatformCall {
  /** A pointer argument or answer that was not null. */
  public static final int POINTER = 1;

  private static final Map<String, Signature> SIGNATURES = new LinkedHashMap<String, Signature>();

  static {
    sign("OpenPrinterA", 3, true, false, 0, 1, 2);
    sign("ClosePrinter", 1, false, false);
    sign("GetPrinterA", 5, false, false, 2, 4);
    sign("EnumJobsA", 8, false, false, 4, 6, 7);
    sign("GetJobA", 6, false, false, 3, 5);
    sign("SetJobA", 5, false, false, 3);
    sign("GetDefaultPrinterA", 3, false, false, 0, 1);
    sign("LoadLibraryA", 1, true, true, 0);
    sign("GetProcAddress", 2, true, true, 0, 1);
    sign("FreeLibrary", 1, false, false, 0);
    sign("FindWindowA", 2, true, false, 0, 1);
    sign("GetWindowTextA", 3, false, false, 1);
    sign("SendMessageA", 4, false, false);
    sign("PostMessageA", 4, false, false);
    sign("GetACP", 0, false, false);
    sign("GetCPInfo", 2, false, false, 1);
    sign("MultiByteToWideChar", 6, false, false, 2, 4);
    sign("WideCharToMultiByte", 8, false, false, 2, 4, 6, 7);
  }

  private static final List<String> NAMES = Collections.unmodifiableList(new ArrayList<String>(SIGNATURES.keySet()));

  // What the journal gives of a function's calls: how many arguments, which are pointers, whether
  // it has a text argument and whether its answer is a pointer.
  private static final class Signature {
    final int arity;
    final boolean[] pointer;
    final boolean text;
    final boolean pointerAnswer;

    Signature(int arity, boolean text, boolean pointerAnswer, int... pointers) {
      this.arity = arity;
      this.pointer = new boolean[arity];
      for (int p : pointers) pointer[p] = true;
      this.text = text;
      this.pointerAnswer = pointerAnswer;
    }
  }

  private static void sign(String function, int arity, boolean text, boolean pointerAnswer, int... pointers) {
    SIGNATURES.put(function, new Signature(arity, text, pointerAnswer, pointers));
  }

  private final long sequence;
  private final String function;
  private final int number;
  private final int[] arguments;
  private final String text;
  private final Integer answer;

  private PlatformCall(long sequence, String function, int number, int[] arguments, String text, Integer answer) {
    this.sequence = sequence;
    this.function = function;
    this.number = number;
    this.arguments = arguments;
    this.text = text;
    this.answer = answer;
  }

  // A call as the platform saw it: values as it received them, each widened to 64 bits.
  static PlatformCall seen(long sequence, String function, int number, long[] values, String text, Long answer) {
    Signature s = signature(function);
    int[] arguments = new int[values.length];
    for (int i = 0; i < values.length; i++) {
      arguments[i] = i < s.arity && s.pointer[i] ? (values[i] != 0 ? POINTER : 0) : (int) values[i];
    }
    Integer answered = null;
    if (answer != null) answered = s.pointerAnswer ? (answer != 0 ? POINTER : 0) : (int) answer.longValue();
    return new PlatformCall(sequence, function, number, arguments, text, answered);
  }

  // {function, {number, answered, answer, arguments...}, text}
  static PlatformCall fromJournal(long sequence, Object[] entry) {
    long[] values = (long[]) entry[1];
    return seen(sequence, (String) entry[0], (int) values[0], Arrays.copyOfRange(values, 3, values.length),
        (String) entry[2], values[1] != 0 ? Long.valueOf(values[2]) : null);
  }

  /**
   * A call as a test expects it, with no text argument and no answer yet: add them with {@link
   * #withText(String)} and {@link #answering(int)}.
   *
   * @param function the function's name, as Windows spells it
   * @param number which call of the function it is, from 1
   * @param arguments every argument, in the order the class's list gives; a pointer as 0 or {@link
   *     #POINTER}
   * @return the call
   * @throws IllegalArgumentException for a name the platform lacks, a number below 1, the wrong
   *     count of arguments or a pointer that is neither 0 nor {@link #POINTER}
   */
  public static PlatformCall of(String function, int number, int... arguments) {
    Signature s = signature(function);
    check(number >= 1, "Calls are counted from 1");
    check(arguments.length == s.arity, function + " takes " + s.arity + " argument" + (s.arity == 1 ? "" : "s")
        + ", not " + arguments.length);
    for (int i = 0; i < arguments.length; i++) {
      check(!s.pointer[i] || arguments[i] == 0 || arguments[i] == POINTER,
          "Argument " + i + " of " + function + " is a pointer: 0 or PlatformCall.POINTER, not " + arguments[i]);
    }
    return new PlatformCall(0, function, number, arguments.clone(), null, null);
  }

  /**
   * The same call with a text argument.
   *
   * @param text the text, as {@link #text()} gives it
   * @return the call
   * @throws IllegalArgumentException for null, or a function without a text argument
   */
  public PlatformCall withText(String text) {
    check(text != null, "A text is needed: a call without one is built without withText");
    check(signature(function).text, function + " has no text argument; those that have: " + String.join(", ", textFunctions()));
    return new PlatformCall(sequence, function, number, arguments, text, answer);
  }

  /**
   * The same call with an answer.
   *
   * @param answer the answer, as {@link #answer()} gives it; for a pointer, 0 or {@link #POINTER}
   * @return the call
   * @throws IllegalArgumentException for a pointer answer that is neither 0 nor {@link #POINTER}
   */
  public PlatformCall answering(int answer) {
    check(!signature(function).pointerAnswer || answer == 0 || answer == POINTER,
        function + " answers a pointer: 0 or PlatformCall.POINTER, not " + answer);
    return new PlatformCall(sequence, function, number, arguments, text, answer);
  }

  private static Signature signature(String function) {
    return SIGNATURES.get(function(function));
  }

  // The name of a function the platform has, as Windows spells it; any other is refused, naming the nearest.
  static String function(String name) {
    check(name != null, "A platform function needs a name");
    if (!SIGNATURES.containsKey(name)) {
      throw new IllegalArgumentException("The platform has no function \"" + name + "\"; the nearest: "
          + String.join(", ", TestPlatform.nearest(name, functionNames())));
    }
    return name;
  }

  // Every function's name, as Windows spells it, in the order of the class's list.
  static List<String> functionNames() {
    return NAMES;
  }

  private static List<String> textFunctions() {
    List<String> names = new ArrayList<String>();
    for (Map.Entry<String, Signature> e : SIGNATURES.entrySet()) {
      if (e.getValue().text) names.add(e.getKey());
    }
    return names;
  }

  private static void check(boolean ok, String message) {
    if (!ok) throw new IllegalArgumentException(message);
  }

  /**
   * The function.
   *
   * @return its name, as Windows spells it
   */
  public String function() {
    return function;
  }

  /**
   * Which call of its function it was since the open or reset.
   *
   * @return the number, from 1
   */
  public int number() {
    return number;
  }

  /**
   * How many arguments it has.
   *
   * @return the count
   */
  public int argumentCount() {
    return arguments.length;
  }

  /**
   * An argument as a Java {@code int}: a handle, a message number, a size or a flag, as the bridges'
   * methods take and give them (a handle with its top bit set is negative); a pointer as 0 when it
   * was null and {@link #POINTER} otherwise.
   *
   * @param index the argument's position, from 0, as Windows documents the function
   * @return its low 32 bits, signed
   */
  public int argument(int index) {
    return arguments[index];
  }

  /**
   * An argument that is a pointer, such as a buffer.
   *
   * @param index the argument's position, from 0
   * @return true when it was null
   */
  public boolean isNull(int index) {
    return arguments[index] == 0;
  }

  /**
   * The text argument: the printer name of {@code OpenPrinterA}, the class name of {@code
   * FindWindowA}, the module name of {@code LoadLibraryA}, the entry name of {@code GetProcAddress},
   * decoded in the code page of the call's time.
   *
   * @return it, {@code ""} for an empty one, or null for none
   */
  public String text() {
    return text;
  }

  /**
   * The call's answer.
   *
   * @return it as a Java {@code int} ({@code BOOL}, count, handle or message answer); a pointer as 0
   *     when null and {@link #POINTER} otherwise
   * @throws IllegalStateException while the call runs
   */
  public int answer() {
    if (answer == null) throw new IllegalStateException("The journal has no answer of " + this);
    return answer;
  }

  /**
   * Whether the journal knows the call's answer.
   *
   * @return false while it runs
   */
  public boolean answered() {
    return answer != null;
  }

  /**
   * Whether this is a call of a function whose first arguments are these, as {@link #argument(int)}
   * gives them: a short form for a hook's condition or a filter.
   *
   * @param function the function's name
   * @param firstArguments the values of its first arguments, from position 0
   * @return true when all match
   */
  public boolean is(String function, int... firstArguments) {
    if (!this.function.equals(function) || firstArguments.length > arguments.length) return false;
    for (int i = 0; i < firstArguments.length; i++) {
      if (arguments[i] != firstArguments[i]) return false;
    }
    return true;
  }

  long sequence() {
    return sequence;
  }

  @Override
  public boolean equals(Object other) {
    if (!(other instanceof PlatformCall)) return false;
    PlatformCall c = (PlatformCall) other;
    return function.equals(c.function) && number == c.number && Arrays.equals(arguments, c.arguments)
        && (text == null ? c.text == null : text.equals(c.text)) && (answer == null ? c.answer == null : answer.equals(c.answer));
  }

  @Override
  public int hashCode() {
    return (function.hashCode() * 31 + number) * 31 + Arrays.hashCode(arguments);
  }

  @Override
  public String toString() {
    Signature s = signature(function);
    StringBuilder b = new StringBuilder(function).append('(');
    for (int i = 0; i < arguments.length; i++) {
      if (i > 0) b.append(", ");
      if (i < s.arity && s.pointer[i]) {
        b.append(arguments[i] == 0 ? "null" : "*");
      } else {
        b.append(arguments[i]);
      }
    }
    b.append(')');
    if (text != null) b.append(" \"").append(text).append('"');
    if (answer != null) b.append(" = ").append(s.pointerAnswer ? (answer == 0 ? "null" : "*") : answer.toString());
    return b.append(" #").append(number).toString();
  }
}
