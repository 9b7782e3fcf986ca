package bridges;

import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.List;

/** Calls every native method of a class once, as the JVM binds them: by their export names. */
public final class NativeBinding {
  private NativeBinding() {}

  /**
   * Calls each native method with zeros and empty strings; an unbound one throws
   * UnsatisfiedLinkError.
   *
   * @return the names of the methods called, sorted
   */
  public static List<String> callEach(Class<?> declaring) throws Exception {
    List<String> called = new ArrayList<>();
    for (Method m : declaring.getDeclaredMethods()) {
      if (!Modifier.isNative(m.getModifiers())) continue;
      Object[] arguments = new Object[m.getParameterCount()];
      for (int i = 0; i < arguments.length; i++) {
        arguments[i] = m.getParameterTypes()[i] == int.class ? (Object) 0 : "";
      }
      m.invoke(null, arguments);
      called.add(m.getName());
    }
    called.sort(null);
    return called;
  }
}
