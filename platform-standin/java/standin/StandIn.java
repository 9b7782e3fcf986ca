package standin;

import com.sun.jna.Callback;
import com.sun.jna.Library;
import com.sun.jna.Native;
import com.sun.jna.Memory;
import com.sun.jna.Pointer;
import java.nio.charset.Charset;
import com.sun.jna.ptr.IntByReference;

/** The host stand-in platform's control API, reached through JNA. */
public interface StandIn extends Library {
  StandIn INSTANCE = Native.load("win32standin", StandIn.class);

  /** The stand-in's ANSI code page. */
  Charset ANSI = Charset.forName("windows-1252");

  /** A byte that Windows-1252 leaves undefined: the platform maps it to the code point of its value. */
  static boolean undefinedInAnsi(int b) {
    return b == 0x81 || b == 0x8d || b == 0x8f || b == 0x90 || b == 0x9d;
  }

  /** A text as the stand-in holds it: its code page bytes and a zero, in native memory. */
  static Pointer ansi(String text) {
    byte[] bytes = new byte[text.length()];
    for (int i = 0; i < text.length(); i++) {
      char c = text.charAt(i);
      bytes[i] = undefinedInAnsi(c) ? (byte) c : String.valueOf(c).getBytes(ANSI)[0];
    }
    Memory memory = new Memory(bytes.length + 1);
    memory.write(0, bytes, 0, bytes.length);
    memory.setByte(bytes.length, (byte) 0);
    return memory;
  }

  int LOADER_NORMAL = 0;
  int LOADER_CANNOT_LOAD = 1;
  int LOADER_NO_DEFAULT_PRINTER_ENTRY = 2;

  /** Runs between the two calls of a sized query. */
  interface Hook extends Callback {
    void invoke(Pointer context);
  }

  void standin_reset();

  // spooler
  void standin_add_printer(String name, int status);
  int standin_remove_printer(String name);
  int standin_set_printer_status(String name, int status);
  int standin_set_printer_comment(String name, String comment);
  void standin_set_default_printer(String name);
  int standin_add_job(String printer, String document, int status);
  int standin_add_job_with_id(String printer, int id, String document, int status);
  int standin_remove_job(String printer, int id);
  int standin_set_job_document(String printer, int id, String document);
  int standin_job_status(String printer, int id, int[] found);
  int standin_job_count(String printer);
  int standin_job_at(String printer, int position);

  // loader and counters
  void standin_set_loader(int mode);
  int standin_module_references();
  int standin_open_printer_handles();

  // switches and call log
  void standin_set_success_flag(String function, int flag);
  void standin_set_between_calls_hook(Hook hook, Pointer context);
  int standin_call_count(String function);
  int standin_last_arguments(String function, long[] arguments);

  // window manager

  /**
   * Answers a message sent to a window. Keep a strong reference to it for as long as it is set:
   * JNA drops a callback that is no longer referenced.
   */
  interface WindowAnswer extends Callback {
    int invoke(int hwnd, int msg, int wParam, int lParam, Pointer context);
  }

  int standin_add_window(String className, String text);
  int standin_set_window_text(int hwnd, String text);
  int standin_destroy_window(int hwnd);
  int standin_set_window_answer(int hwnd, WindowAnswer answer, Pointer context);
  /** Out-parameters by reference, not arrays: JNA's array passing trips -Xcheck:jni. */
  int standin_take_posted(IntByReference hwnd, IntByReference msg, IntByReference wParam, IntByReference lParam);
  int standin_posted_count();

  // Text beyond ASCII in the stand-in's code page: a String would reach it as UTF-8. Each text is
  // its "windows-1252" bytes and a zero, in native memory, since byte arrays trip -Xcheck:jni too.
  void standin_add_printer(Pointer name, int status);
  void standin_set_default_printer(Pointer name);
  int standin_add_job(Pointer printer, Pointer document, int status);
  int standin_last_text(String function, Pointer buffer, int size);
  int standin_add_window(Pointer className, Pointer text);
}
