// The Java face of the stand-in's control API (io.bridges.testkit.Control).
// Texts cross as Java strings: the stand-in's own conversion puts them into
// its current code page and back, so that a test never handles bytes.
#include <io_bridges_testkit_Control.h>
#include <jni.h>
#include <standin_control.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A Java string in the stand-in's current code page; null stays null.
class Ansi {
 public:
  Ansi(JNIEnv* env, jstring text) : null_(text == nullptr) {
    if (null_) return;
    const jsize length = env->GetStringLength(text);
    std::vector<uint16_t> units(static_cast<size_t>(length));
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    std::vector<char> bytes(static_cast<size_t>(standin_to_ansi(units.data(), length, nullptr, 0)) + 1);
    standin_to_ansi(units.data(), length, bytes.data(), static_cast<int>(bytes.size()));
    text_.assign(bytes.data());
  }
  const char* get() const { return null_ ? nullptr : text_.c_str(); }

 private:
  bool null_;
  std::string text_;
};

// A platform function's name: ASCII, so modified UTF-8 is its bytes.
class Name {
 public:
  Name(JNIEnv* env, jstring name) : env_(env), name_(name), chars_(env->GetStringUTFChars(name, nullptr)) {}
  ~Name() {
    if (chars_ != nullptr) env_->ReleaseStringUTFChars(name_, chars_);
  }
  Name(const Name&) = delete;
  Name& operator=(const Name&) = delete;
  const char* get() const { return chars_ != nullptr ? chars_ : ""; }

 private:
  JNIEnv* env_;
  jstring name_;
  const char* chars_;
};

jstring javaText(JNIEnv* env, const char* text) {
  std::vector<uint16_t> units(static_cast<size_t>(standin_from_ansi(text, nullptr, 0)));
  standin_from_ansi(text, units.data(), static_cast<int>(units.size()));
  return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

// Text that a sized getter copies out (length first, -1 for none); null for none.
template <class Getter>
jstring fetchedText(JNIEnv* env, Getter get) {
  const int length = get(nullptr, 0);
  if (length < 0) return nullptr;
  std::vector<char> bytes(static_cast<size_t>(length) + 1);
  get(bytes.data(), static_cast<int>(bytes.size()));
  return javaText(env, bytes.data());
}

// What a stand-in callback needs to reach Java: the JVM and the object that
// Control's static dispatch methods take.
struct Upcall {
  JavaVM* vm;
  jobject target;
};

class UpcallEnv {
 public:
  explicit UpcallEnv(JavaVM* vm) : vm_(vm) {
    if (vm->GetEnv(reinterpret_cast<void**>(&env_), JNI_VERSION_1_6) == JNI_EDETACHED) {
      attached_ = vm->AttachCurrentThread(reinterpret_cast<void**>(&env_), nullptr) == JNI_OK;
      if (!attached_) env_ = nullptr;
    }
  }
  ~UpcallEnv() {
    if (attached_) vm_->DetachCurrentThread();
  }
  UpcallEnv(const UpcallEnv&) = delete;
  UpcallEnv& operator=(const UpcallEnv&) = delete;
  JNIEnv* get() const { return env_; }

 private:
  JavaVM* vm_;
  JNIEnv* env_ = nullptr;
  bool attached_ = false;
};

jclass controlClass(JNIEnv* env) { return env->FindClass("io/bridges/testkit/Control"); }

int32_t answerInJava(uint32_t hwnd, uint32_t msg, uint32_t wparam, int32_t lparam, void* context) {
  const Upcall* upcall = static_cast<const Upcall*>(context);
  UpcallEnv scope(upcall->vm);
  JNIEnv* env = scope.get();
  if (env == nullptr) return 0;
  jclass control = controlClass(env);
  jmethodID answer = env->GetStaticMethodID(control, "answer", "(Ljava/lang/Object;IIII)I");
  const jint result = env->CallStaticIntMethod(control, answer, upcall->target, static_cast<jint>(hwnd),
                                               static_cast<jint>(msg), static_cast<jint>(wparam), lparam);
  // The Java side catches what the test's function throws; anything left is the JVM's own.
  if (env->ExceptionCheck()) env->ExceptionClear();
  env->DeleteLocalRef(control);
  return result;
}

void runInJava(void* context) {
  const Upcall* upcall = static_cast<const Upcall*>(context);
  UpcallEnv scope(upcall->vm);
  JNIEnv* env = scope.get();
  if (env == nullptr) return;
  jclass control = controlClass(env);
  jmethodID run = env->GetStaticMethodID(control, "run", "(Ljava/lang/Object;)V");
  env->CallStaticVoidMethod(control, run, upcall->target);
  if (env->ExceptionCheck()) env->ExceptionClear();
  env->DeleteLocalRef(control);
}

jlong newUpcall(JNIEnv* env, jobject target) {
  JavaVM* vm = nullptr;
  if (env->GetJavaVM(&vm) != JNI_OK) return 0;
  auto* upcall = new Upcall{vm, env->NewGlobalRef(target)};
  return static_cast<jlong>(reinterpret_cast<uintptr_t>(upcall));
}

Upcall* upcallOf(jlong context) { return reinterpret_cast<Upcall*>(static_cast<uintptr_t>(context)); }

}  // namespace

extern "C" {

#define CONTROL(ret, name) JNIEXPORT ret JNICALL Java_io_bridges_testkit_Control_##name

CONTROL(void, reset)(JNIEnv*, jclass) { standin_reset(); }

CONTROL(jboolean, switchCodePage)(JNIEnv*, jclass, jint codePage) {
  return standin_switch_code_page(static_cast<uint32_t>(codePage)) != 0;
}

CONTROL(jint, codePage)(JNIEnv*, jclass) { return static_cast<jint>(standin_code_page()); }

// Where a text stops fitting the current code page exactly, -1 when it fits.
CONTROL(jint, firstUnheld)(JNIEnv* env, jclass, jstring text) {
  const jsize length = env->GetStringLength(text);
  std::vector<uint16_t> units(static_cast<size_t>(length));
  env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
  return standin_first_unheld(units.data(), length);
}

// The text as the current code page shows it, look-alikes and default characters in.
CONTROL(jstring, asCodePageHolds)(JNIEnv* env, jclass, jstring text) { return javaText(env, Ansi(env, text).get()); }

CONTROL(void, addPrinter)(JNIEnv* env, jclass, jstring name, jint status) {
  standin_add_printer(Ansi(env, name).get(), static_cast<uint32_t>(status));
}

CONTROL(jboolean, removePrinter)(JNIEnv* env, jclass, jstring name) {
  return standin_remove_printer(Ansi(env, name).get()) != 0;
}

CONTROL(jboolean, setPrinterStatus)(JNIEnv* env, jclass, jstring name, jint status) {
  return standin_set_printer_status(Ansi(env, name).get(), static_cast<uint32_t>(status)) != 0;
}

CONTROL(jboolean, setPrinterComment)(JNIEnv* env, jclass, jstring name, jstring comment) {
  return standin_set_printer_comment(Ansi(env, name).get(), Ansi(env, comment).get()) != 0;
}

CONTROL(void, setDefaultPrinter)(JNIEnv* env, jclass, jstring name) {
  standin_set_default_printer(Ansi(env, name).get());
}

CONTROL(jint, addJob)(JNIEnv* env, jclass, jstring printer, jstring document, jint status) {
  return static_cast<jint>(
      standin_add_job(Ansi(env, printer).get(), Ansi(env, document).get(), static_cast<uint32_t>(status)));
}

CONTROL(jboolean, removeJob)(JNIEnv* env, jclass, jstring printer, jint id) {
  return standin_remove_job(Ansi(env, printer).get(), static_cast<uint32_t>(id)) != 0;
}

CONTROL(jboolean, setJobStatus)(JNIEnv* env, jclass, jstring printer, jint id, jint status) {
  return standin_set_job_status(Ansi(env, printer).get(), static_cast<uint32_t>(id), static_cast<uint32_t>(status)) !=
         0;
}

CONTROL(jboolean, setJobDocument)(JNIEnv* env, jclass, jstring printer, jint id, jstring document) {
  return standin_set_job_document(Ansi(env, printer).get(), static_cast<uint32_t>(id), Ansi(env, document).get()) !=
         0;
}

// The status word as a long: -1 when there is no such job.
CONTROL(jlong, jobStatus)(JNIEnv* env, jclass, jstring printer, jint id) {
  int found = 0;
  const uint32_t status = standin_job_status(Ansi(env, printer).get(), static_cast<uint32_t>(id), &found);
  return found ? static_cast<jlong>(status) : -1;
}

CONTROL(jstring, jobDocument)(JNIEnv* env, jclass, jstring printer, jint id) {
  const Ansi name(env, printer);
  return fetchedText(env, [&](char* buffer, int size) {
    return standin_job_document(name.get(), static_cast<uint32_t>(id), buffer, size);
  });
}

CONTROL(jint, jobCount)(JNIEnv* env, jclass, jstring printer) {
  return standin_job_count(Ansi(env, printer).get());
}

CONTROL(jint, jobAt)(JNIEnv* env, jclass, jstring printer, jint position) {
  return static_cast<jint>(standin_job_at(Ansi(env, printer).get(), position));
}

CONTROL(void, setModuleLoading)(JNIEnv*, jclass, jint mode) { standin_set_loader(mode); }

CONTROL(jint, moduleReferences)(JNIEnv*, jclass) { return standin_module_references(); }

CONTROL(jint, openPrinterHandles)(JNIEnv*, jclass) { return standin_open_printer_handles(); }

CONTROL(void, setSuccessFlag)(JNIEnv* env, jclass, jstring function, jint flag) {
  standin_set_success_flag(Name(env, function).get(), flag);
}

CONTROL(void, failNextCalls)(JNIEnv* env, jclass, jstring function, jint count) {
  standin_fail_next_calls(Name(env, function).get(), count);
}

CONTROL(jint, callCount)(JNIEnv* env, jclass, jstring function) {
  return standin_call_count(Name(env, function).get());
}

CONTROL(jlongArray, lastArguments)(JNIEnv* env, jclass, jstring function) {
  uint64_t arguments[8] = {};
  const int count = standin_last_arguments(Name(env, function).get(), arguments);
  jlong values[8];
  for (int i = 0; i < count; ++i) values[i] = static_cast<jlong>(arguments[i]);
  jlongArray array = env->NewLongArray(count);
  if (array != nullptr) env->SetLongArrayRegion(array, 0, count, values);
  return array;
}

CONTROL(jstring, lastText)(JNIEnv* env, jclass, jstring function) {
  const Name name(env, function);
  return fetchedText(env, [&](char* buffer, int size) { return standin_last_text(name.get(), buffer, size); });
}

CONTROL(jint, addWindow)(JNIEnv* env, jclass, jstring className, jstring text) {
  return static_cast<jint>(standin_add_window(Ansi(env, className).get(), Ansi(env, text).get()));
}

CONTROL(jboolean, setWindowText)(JNIEnv* env, jclass, jint hwnd, jstring text) {
  return standin_set_window_text(static_cast<uint32_t>(hwnd), Ansi(env, text).get()) != 0;
}

CONTROL(jboolean, setWindowInOtherProcess)(JNIEnv*, jclass, jint hwnd, jboolean other) {
  return standin_set_window_in_other_process(static_cast<uint32_t>(hwnd), other) != 0;
}

CONTROL(jboolean, destroyWindow)(JNIEnv*, jclass, jint hwnd) {
  return standin_destroy_window(static_cast<uint32_t>(hwnd)) != 0;
}

// Returns the context to free once the stand-in can no longer call it (0 for
// no answer), or -1 when the handle names no window.
CONTROL(jlong, setWindowAnswer)(JNIEnv* env, jclass, jint hwnd, jobject answer) {
  const jlong context = answer != nullptr ? newUpcall(env, answer) : 0;
  const int set = standin_set_window_answer(static_cast<uint32_t>(hwnd), context != 0 ? answerInJava : nullptr,
                                            upcallOf(context));
  if (set) return context;
  if (context != 0) {
    env->DeleteGlobalRef(upcallOf(context)->target);
    delete upcallOf(context);
  }
  return -1;
}

CONTROL(jlong, setBetweenCallsHook)(JNIEnv* env, jclass, jobject change) {
  const jlong context = change != nullptr ? newUpcall(env, change) : 0;
  standin_set_between_calls_hook(context != 0 ? runInJava : nullptr, upcallOf(context));
  return context;
}

CONTROL(void, freeUpcall)(JNIEnv* env, jclass, jlong context) {
  Upcall* upcall = upcallOf(context);
  if (upcall == nullptr) return;
  env->DeleteGlobalRef(upcall->target);
  delete upcall;
}

// Takes the oldest posted message into four ints; false when none is queued.
CONTROL(jboolean, takePosted)(JNIEnv* env, jclass, jintArray into) {
  uint32_t hwnd = 0, msg = 0, wparam = 0;
  int32_t lparam = 0;
  if (!standin_take_posted(&hwnd, &msg, &wparam, &lparam)) return JNI_FALSE;
  const jint values[4] = {static_cast<jint>(hwnd), static_cast<jint>(msg), static_cast<jint>(wparam), lparam};
  env->SetIntArrayRegion(into, 0, 4, values);
  return JNI_TRUE;
}

}  // extern "C"
