package io.bridges.testkit;

import java.util.Arrays;

/**
 * One platform call as the platform saw it, from the journal: its function, its arguments, its text
 * argument decoded, and its answer. Two are equal when all of these are, its place in the journal
 * aside.
 */
public final class PlatformCall {
  private final long sequence;
  private final String function;
  private final int number;
  private final long[] arguments;
  private final String text;
  private final Long answer;

  PlatformCall(long sequence, String function, int number, long[] arguments, String text, Long answer) {
    this.sequence = sequence;
    this.function = function;
    this.number = number;
    this.arguments = arguments.clone();
    this.text = text;
    this.answer = answer;
  }

  // {function, {number, answered, answer, arguments...}, text}
  static PlatformCall fromJournal(long sequence, Object[] entry) {
    long[] values = (long[]) entry[1];
    return new PlatformCall(sequence, (String) entry[0], (int) values[0], Arrays.copyOfRange(values, 3, values.length),
        (String) entry[2], values[1] != 0 ? Long.valueOf(values[2]) : null);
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
   * methods take and give them (a handle with its top bit set is negative).
   *
   * @param index the argument's position, from 0, as Windows documents the function
   * @return its low 32 bits, signed
   */
  public int argument(int index) {
    return (int) arguments[index];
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
   * @return it as a Java {@code int} ({@code BOOL}, count, handle or message answer); 0 for a null
   *     pointer
   * @throws IllegalStateException while the call runs, or for a call whose answer the platform does
   *     not keep (the code page conversions)
   */
  public int answer() {
    if (answer == null) throw new IllegalStateException("The journal has no answer of " + this);
    return (int) answer.longValue();
  }

  /**
   * Whether the journal knows the call's answer.
   *
   * @return false while it runs, and for the code page conversions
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
      if (argument(i) != firstArguments[i]) return false;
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
    StringBuilder s = new StringBuilder(function).append('(');
    for (int i = 0; i < arguments.length; i++) {
      if (i > 0) s.append(", ");
      s.append(argument(i));
    }
    s.append(')');
    if (text != null) s.append(" \"").append(text).append('"');
    if (answer != null) s.append(" = ").append(answer.longValue());
    return s.append(" #").append(number).toString();
  }
}
